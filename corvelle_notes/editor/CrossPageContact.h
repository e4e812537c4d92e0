#pragma once

// Contacts over the strip of pages: a pen that goes down on a neighbouring page makes that
// page current and writes there at once, and a stroke that runs over a page border is cut
// at the border and goes on on the next page, so that one hand movement leaves one piece
// of ink on each page it passes and one undo step. Only the current page is live; the
// other pages are previews until the pen reaches them.
//
// CrossPageContact holds that routing for the editor: the page hit test around the current
// page, the border point of a segment, the pieces committed so far (by page id: a page that
// another pane deletes or moves meanwhile is dropped when the contact closes) and the close,
// which files the contact's records as one multi-page entry through the editor's history.
// The shape hold over several pages joins the pieces in the strip and cuts the shape again
// per page.
//
// It owns the state of that routing: the pointer of an open cross-page contact and its last
// global position, the flags of a routed move, the records and pieces of the contact, and
// the pointer of a contact begun on a neighbouring page with that page's laid-out width.
// It reaches the editor only through CrossPageContactView.

#include "editor/EditorViewport.h"
#include "ink/InkHistory.h"
#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/Notebook.h"

#include "corvelle_ui/input/PointerEvent.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class EditorHistory;

// What the cross-page routing reads of the editor and asks of it.
struct CrossPageContactView {
    // A global position in the page box's coordinates; none while the page box is not laid
    // out or cannot be mapped back.
    std::function<std::optional<QPointF>(QPointF global)> toPageBox{};
    // The strip of pages at the last canvas build, and the pages near the current one.
    std::function<PageStrip()> strip{};
    // The current page's rectangle in the page box's coordinates, as the strip gives it,
    // while the strip's current page is the editor's; none otherwise (or without a layout).
    // Read at every move of a contact, so it costs nothing like the whole strip.
    std::function<std::optional<QRectF>()> currentPageRect{};
    std::function<QList<int>()> nearbyPages{};
    // The open notebook, the current page and its index.
    std::function<NotebookPtr()> notebook{};
    std::function<NotePagePtr()> page{};
    std::function<int()> currentIndex{};
    // Makes the page at the index current (keepHistory: its undo lists stay).
    std::function<void(int index, bool keepHistory)> activatePage{};
    // Whether a pen-down beside the current page may start a contact on a neighbouring one
    // (writing mode, a tool that crosses pages, no other contact, nothing edited or busy).
    std::function<bool(const series::PointerEvent&)> takesNeighbourDown{};
    // Whether the moves of a contact are routed over page borders now (a tool that writes
    // ink, no laser, no aid trace).
    std::function<bool()> routes{};
    // The pointer of the contact on the current page, or none.
    std::function<std::optional<qint64>()> contactPointer{};
    // The page-level steps of a contact on the current page (laid-out width of the page).
    std::function<void(series::PointerEvent&, double width)> down{};
    std::function<void(series::PointerEvent&, double width)> move{};
    std::function<void(series::PointerEvent&)> up{};
    // A routed stroke starts afresh: no stroke end time counts against it.
    std::function<void()> forgetStrokeEndTime{};
    // A routed stroke stays a stroke: no pan or pinch takes it, no conversion queues it.
    std::function<void()> holdStroke{};
    // The live stroke on the current page, or none.
    std::function<InkPtr()> liveInk{};
    // The undo lists (never none).
    EditorHistory* history = nullptr;
    // A change as a rebuild, and a changed page to be saved.
    std::function<void(const std::function<void()>&)> change{};
    std::function<void(const QString& pageId)> markDirty{};
    // Inside a change: the held shape's live piece takes the stroke's place (a new ink
    // record for it, the stroke marked held, its filter restarted).
    std::function<void(const InkPtr& live)> holdLive{};
    // The contact closed: the tap anchor goes and the writing flag is published again.
    std::function<void()> closed{};
};

// A page under a global position.
struct CrossHit {
    QRectF rect;    // the page's rectangle in the current page box's coordinates
    int index = 0;  // the page's index
    QPointF point;  // the position in the page box's coordinates
};

class CrossPageContact {
public:
    explicit CrossPageContact(CrossPageContactView view);

    // The border point of the segment from a to b on the rectangle: where it enters the
    // rectangle (entering) or leaves it.
    static QPointF edgeOnSegment(QPointF a, QPointF b, const QRectF& rect, bool entering);

    // The page under a point of the page box among the strip's current page and the four
    // before and after it (left and top edges included); with `only`, that page's rectangle
    // without a hit test.
    static std::optional<CrossHit> crossHit(QPointF point, const PageStrip& strip, std::optional<int> only = std::nullopt);
    // A global position in the page box's coordinates.
    std::optional<QPointF> toPageBox(QPointF global) const;

    // A pen-down beside the current page: on a neighbouring page it makes that page current
    // and starts the contact there.
    void beginVisiblePageContact(const series::PointerEvent& event);
    void moveVisiblePageContact(const series::PointerEvent& event);
    void endVisiblePageContact(const series::PointerEvent& event);

    // A move of the contact's pointer: true when the stroke is (or just became) one that
    // spans pages, and this call handled the move. While a stroke on the current page stays
    // inside that page, only its position is kept: the strip is not looked at.
    bool routeAcrossPages(const series::PointerEvent& event);
    // Files the pieces as one undo step and forgets them.
    void finish();
    // The shape hold over the pieces: true when it handled the hold.
    bool snapCrossPageShape(const QList<QPointF>& shape);
    // The pieces' points joined in strip coordinates, then the live stroke's.
    QList<QPointF> joinedPoints() const;
    bool spansPages() const;

    // The current page's rectangle in the page box's coordinates, as the strip gives it (none
    // without a layout, or while the strip's current page is another).
    std::optional<QRectF> currentPageRect() const {
        return view_.currentPageRect ? view_.currentPageRect() : std::nullopt;
    }

    // The pointer of the open cross-page contact, or none.
    std::optional<qint64> crossPagePointer() const { return crossPagePointer_; }
    // The last global position of the contact's pointer, kept by every move outside the
    // routing.
    std::optional<QPointF> crossPageLastPosition() const { return crossPageLastPosition_; }
    void setCrossPageLastPosition(QPointF global) { crossPageLastPosition_ = global; }
    // A routed move is running (the page steps it calls must not route again).
    bool routingGuard() const { return routingGuard_; }
    bool crossRouting() const { return crossRouting_; }
    // The ink records the contact made on its pages, and the pieces committed so far.
    const QList<std::shared_ptr<InkHistory>>& crossPageRecords() const { return crossPageRecords_; }
    void addCrossPageRecord(const std::shared_ptr<InkHistory>& record) { crossPageRecords_.append(record); }
    const QList<std::pair<NotePagePtr, InkPtr>>& crossPagePieces() const { return crossPagePieces_; }
    // A contact is open: it has its pointer or records to file.
    bool open() const { return crossPagePointer_.has_value() || !crossPageRecords_.isEmpty(); }
    // The pointer of a contact begun on a neighbouring page and that page's laid-out width.
    std::optional<qint64> neighbourPointer() const { return neighbourPointer_; }
    double neighbourWidth() const { return neighbourWidth_; }
    // Tests: a cross-page contact held open by this pointer (none closes it without filing).
    void setCrossPagePointerForTesting(std::optional<qint64> pointer) { crossPagePointer_ = pointer; }

private:
    series::PointerEvent relocated(const series::PointerEvent& event, QPointF position,
                                   series::PointerPhase phase) const;
    int pageIndexOf(const QString& id) const;

    CrossPageContactView view_;
    std::optional<qint64> crossPagePointer_;
    std::optional<QPointF> crossPageLastPosition_;
    bool routingGuard_ = false;
    bool crossRouting_ = false;
    QList<std::shared_ptr<InkHistory>> crossPageRecords_;
    QList<std::pair<NotePagePtr, InkPtr>> crossPagePieces_;
    std::optional<qint64> neighbourPointer_;
    double neighbourWidth_ = 0.0;
};

}  // namespace notes
