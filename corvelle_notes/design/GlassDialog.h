#pragma once

// The one dialog view of the application: a titled card with a body and a column of
// actions that adapts to where it is shown.
//
//   phone, in a form sheet (or full screen on phone): it fills the space, square corners,
//       no shadow; in a sheet on the sheet colour, elsewhere on the settings canvas;
//   wide, in a form sheet: a card of the settings-sheet height, at most maxWidth wide;
//   elsewhere: a floating card sized by the window (at least 80 high), centred with
//       insets of 24 and 12.
//
// Inside a form sheet with sheetScroll the whole dialog scrolls as one page under a
// pinned header, so the sheet's scroll fraction frosts the header. The widget fills
// what its parent gives it and places the card itself; a press outside the card acts as
// a press on the barrier of its route.

#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <limits>
#include <optional>

#include <QScrollArea>

namespace notes {

class NotesCardTheme;

struct GlassDialogOptions {
    QString title;                      // empty: no title
    QWidget* content = nullptr;         // the body
    QWidget* trailing = nullptr;        // the right end of the header
    QWidget* leading = nullptr;         // the left end of the header (a close button)
    QWidget* headerAccessory = nullptr; // directly under the header row
    bool showHeader = true;
    bool showHandle = false;            // a handle above a card header without a leading control
    QList<QWidget*> actions;
    bool sheetScroll = true;            // in a form sheet: one scrolling page, pinned header
    bool scrollable = true;             // the body scrolls when it is too tall
    bool fullScreenOnPhone = false;
    bool centerOnPhone = false;         // the body centred in the available height
    bool expand = false;                // take the full allowed height
    bool plainBackground = false;       // a flat sheet-coloured fill instead of glass
    double maxWidth = 440;
    double maxHeight = std::numeric_limits<double>::infinity();
    QMarginsF padding{22, 22, 22, 22};  // around body and actions; the top is never applied
};

class GlassDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 16;
    static constexpr qreal kElevation = 6;
    static constexpr int kFloatingInsetX = 24;
    static constexpr int kFloatingInsetY = 12;
    static constexpr int kHeaderRowHeight = 72;
    static constexpr double kMinFloatingHeight = 80;
    // Below this window height a scrollable column dialog scrolls as a whole.
    static constexpr double kShortWindow = 500;

    // Takes every widget of the options.
    explicit GlassDialog(GlassDialogOptions options, QWidget* parent = nullptr);
    ~GlassDialog() override;

    const GlassDialogOptions& options() const { return options_; }

    // Where the dialog is and what it is there (decided when shown and when the window
    // or the surroundings change).
    struct Placement {
        bool inSheet = false;
        bool phone = false;
        bool fullScreen = false;
        bool inFlow = false;
        bool shortWindow = false;
        bool operator==(const Placement&) const = default;
    };
    Placement placement() const { return placement_; }

    // The card and what it holds, for tests and screens.
    QWidget* card() const { return card_; }
    QWidget* header() const { return header_; }
    QWidget* body() const { return body_; }
    QWidget* actionsArea() const { return actionsArea_; }
    // The scroll area of the body, of the whole column, or of the sheet page, if any.
    QScrollArea* scrollArea() const { return scroll_; }
    bool wholeColumnScrolls() const { return columnScrolls_; }
    // The card's corner radius and whether it casts a shadow now.
    qreal cornerRadius() const;
    bool hasShadow() const;

    // The floating card's height limit for a window height, keyboard inset and vertical
    // view padding: the rest less 32, at least 80, at most maxHeight.
    static double floatingMaxHeight(double windowHeight, double keyboardInset, double viewPaddingVertical,
                                    double maxHeight);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Placement decide() const;
    void rebuild();
    void releaseGivenWidgets();
    void buildColumn();
    void buildSheetPage();
    QWidget* buildHeader(bool pinned);
    QWidget* paddedContent(bool centred, bool fill);
    QWidget* actionsWidget();
    void placeCard();
    void mediaChanged();
    QRect cardRect() const;

    GlassDialogOptions options_;
    Placement placement_;
    bool built_ = false;
    NotesCardTheme* theme_ = nullptr;
    QWidget* canvas_ = nullptr;   // the full-screen glass behind a phone dialog outside sheets
    QWidget* card_ = nullptr;
    QWidget* background_ = nullptr;
    QPointer<QWidget> header_;
    QPointer<QWidget> body_;
    QPointer<QWidget> actionsArea_;
    QPointer<QScrollArea> scroll_;
    bool columnScrolls_ = false;
    bool barrierPressed_ = false;
    QPointer<QObject> mediaSource_;
};

// The adaptive shell for content that brings its own layout: in a form sheet on a phone
// the content in the safe area on the sheet colour; in a form sheet on a wide window a
// card of the settings-sheet height (insets 40 and 24, radius 16 unless given); on a phone
// elsewhere a full-screen glass card; else a floating glass card of radius 16.
struct NotesAdaptiveDialogOptions {
    bool clip = false;
    double elevation = 0;
    bool safeBottom = true;
    std::optional<double> radius;  // the shape: a rounded rectangle of this radius
};

QWidget* notesAdaptiveDialog(QWidget* child, NotesAdaptiveDialogOptions options = {});

// The glass card behind dialog content: NotesCardSurface of the radius, not neutral,
// filling the area behind the child.
class GlassDialogContent : public QWidget {
    Q_OBJECT
public:
    GlassDialogContent(qreal radius, QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    qreal radius() const { return radius_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal radius_;
    QWidget* surface_;
    QPointer<QWidget> child_;
};

}  // namespace notes
