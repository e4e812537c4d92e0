#pragma once

// The note peek: a quick look at a notebook's pages above everything on screen, opened on
// a long press. A large page preview on a blurred backdrop (one capture, blurred once and
// drawn at the visibility's opacity), swipeable through the pages when asked, with an
// actions panel under it. It closes by a tap outside, a downward fling of the preview,
// the back action (a local history entry of the page it was opened on), or an action.
//
// While it opens, closes or is dragged, the card is drawn from a picture of itself at
// rest (moved, scaled and faded); at rest its live widgets show. Pointers on the preview
// go to an input layer over it that stays while the card is a picture.
//
//   auto remove = notes::showNotePeek(this, library, notebook, [](int page) { ... },
//                                     {.pageIndex = 2});

#include "design/NotesGlassChoices.h"
#include "model/Notebook.h"

#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace series {
class LocalHistoryEntry;
class SeriesOverlayEntry;
class SeriesRoute;
template <class T>
class AnimatedValue;
}  // namespace series

namespace notes {

class Library;
class PageCover;

// Takes a follow-up action, closes the peek with its animation, then runs the follow-up.
using NotePeekDismissThen = std::function<void(std::function<void()> followUp)>;

struct NotePeekOptions {
    // The actions panel's content for the current page; none: the default actions.
    std::function<QWidget*(int page, NotePeekDismissThen dismissThen)> actionsBuilder{};
    bool canOpen = true;
    int pageIndex = 0;
    bool showActions = true;
    bool swipePages = true;
};

// Where the parts of a peek lie at rest on a screen (logical pixels).
struct NotePeekLayout {
    double available = 0;      // A: the height inside the safe area
    double base = 0;
    double actionsHeight = 0;  // the most the actions panel may take (0 without actions)
    double side = 0;           // the preview square's side
    double actionsWidth = 0;

    static NotePeekLayout compute(QSizeF screen, QMarginsF safe, bool showActions);
    // The card's move and scale for a drag offset d (positive downward).
    static double dragShift(double d);
    static double dragScale(double d);
};

class NotePeek : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 230;
    static constexpr int kHideMs = 180;
    static constexpr int kSpringMs = 340;
    static constexpr int kSlideMs = 260;
    static constexpr double kBlurSigma = 14;
    static constexpr double kRadius = 24;
    static constexpr double kDismissDistance = 90;
    static constexpr double kFlingDistance = 20;
    static constexpr double kFlingSpeed = 650;
    static constexpr int kRowHeight = 50;

    NotePeek(QWidget* host, Library* library, NotebookPtr notebook, std::function<void(int)> open,
             NotePeekOptions options);
    ~NotePeek() override;

    // The peek that is shown now (the newest), or null.
    static NotePeek* current();

    // State.
    double visibility() const;          // 0..1, before easing
    int currentPage() const { return current_; }
    int pageCount() const { return int(notebook_->pages.size()); }
    double dragOffset() const { return dragOffset_; }
    bool dragging() const { return dragging_; }
    bool dismissing() const { return dismissing_; }
    bool removed() const { return removed_; }
    bool loadFailed() const { return loadFailed_; }
    const NotePeekOptions& options() const { return options_; }
    // The pill's text: "3 / 3ページ".
    QString pillText() const;
    // Where the preview and the actions panel lie at rest (in the peek).
    QRectF previewRect() const;
    QRectF actionsRect() const;
    // The content of the actions panel (the builder's or the default row).
    QWidget* actionsContent() const { return actionsContent_; }
    QWidget* inputLayer() const;
    PageCover* cover() const { return cover_; }

    // Closes with the animation, then runs the follow-up (once; later calls do nothing).
    void dismiss(std::function<void()> followUp = {});
    // Takes the peek away at once (once; later calls do nothing).
    void remove();
    // Shows another page (with swiping on).
    void showPage(int index);

    // A horizontal swipe of the preview: the pages follow it, and at its end the next or
    // the previous page (step 1 or -1) slides in, or the current one slides back (0).
    void followSwipe(double dx);
    void endSwipe(int step);
    bool sliding() const { return slideTarget_ >= 0; }
    // The preview's vertical drag.
    void beginDrag();
    void updateDrag(double delta);
    void endDrag(double downwardSpeed);
    void cancelDrag();

    // Set by showNotePeek: the overlay entry and the history entry of the page.
    void attach(series::SeriesOverlayEntry* entry, series::SeriesRoute* route, series::LocalHistoryEntry* history);
    // The back action took the history entry off the page.
    void historyRemoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class InputLayer;
    friend class InputLayer;

    void captureBackdrop();
    void layOut();
    void placeCard();
    bool atRest() const;
    void syncPicture();
    void tapPreview();
    void buildActions();
    // The current page at x in the preview, with its neighbour on the side it leaves.
    void placeSlide(double x);
    void loadContent();

    NotebookPtr notebook_;
    QPointer<Library> library_;
    std::function<void(int)> open_;
    NotePeekOptions options_;
    int current_ = 0;
    double dragOffset_ = 0;
    bool dragging_ = false;
    bool dismissing_ = false;
    bool removed_ = false;
    bool loadFailed_ = false;
    bool pressedOutside_ = false;
    bool placing_ = false;

    series::AnimatedValue<double>* visibility_ = nullptr;
    series::AnimatedValue<double>* shownOffset_ = nullptr;
    QImage backdrop_;
    QPixmap cardPicture_;
    QWidget* card_ = nullptr;
    QWidget* preview_ = nullptr;
    PageCover* cover_ = nullptr;
    PageCover* neighbour_ = nullptr;
    series::AnimatedValue<double>* slide_ = nullptr;
    double slideX_ = 0;
    int slideTarget_ = -1;
    QWidget* failed_ = nullptr;
    QWidget* pill_ = nullptr;
    QWidget* actions_ = nullptr;
    QWidget* actionsContent_ = nullptr;
    InputLayer* input_ = nullptr;

    QPointer<series::SeriesOverlayEntry> entry_;
    QPointer<series::SeriesRoute> route_;
    series::LocalHistoryEntry* history_ = nullptr;
    std::function<void()> followUp_;
    // The widgets beneath that accessibility does not see while the peek is shown.
    QList<QPointer<QWidget>> hiddenBeneath_;
};

// An actions panel of glass choices for the peek's actionsBuilder: `choices` gives the rows
// for the current page; choosing one closes the peek with its animation and then calls
// `chosen` with that page and the row's value. The library and the split-note picker
// build their panels this way.
std::function<QWidget*(int page, NotePeekDismissThen dismissThen)> notePeekChoiceActions(
    std::function<QList<series::SeriesChoiceOption>(int page)> choices,
    std::function<void(int page, const QVariant& value)> chosen, QList<QVariant> destructive = {},
    NotesSubOptions subOptions = {});

// Opens the peek over everything (the root overlay of `context`), with the themes of
// `context`, and adds a history entry to the page of `context` so that the back action
// closes it. Returns the remove action: it takes the peek away at once; calling it again
// does nothing.
std::function<void()> showNotePeek(QWidget* context, Library* library, NotebookPtr notebook,
                                   std::function<void(int)> open, NotePeekOptions options = {});

}  // namespace notes
