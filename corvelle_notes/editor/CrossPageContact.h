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

#include "editor/EditorViewport.h"
#include "ink/InkHistory.h"
#include "model/Ink.h"

#include "corvelle_ui/input/PointerEvent.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class EditorScreenState;

// A page under a global position.
struct CrossHit {
    QRectF rect;    // the page's rectangle in the current page box's coordinates
    int index = 0;  // the page's index
    QPointF point;  // the position in the page box's coordinates
};

class CrossPageContact {
public:
    explicit CrossPageContact(EditorScreenState& editor);

    // The border point of the segment from a to b on the rectangle: where it enters the
    // rectangle (entering) or leaves it.
    static QPointF edgeOnSegment(QPointF a, QPointF b, const QRectF& rect, bool entering);

    // The page under a global position among the current page and the four before and
    // after it (left and top edges included); with `only`, that page's rectangle without a
    // hit test. None while the page box is not laid out or cannot be mapped back.
    std::optional<CrossHit> crossHit(QPointF global, std::optional<int> only = std::nullopt) const;
    // A global position in the page box's coordinates.
    std::optional<QPointF> toPageBox(QPointF global) const;

    // A pen-down beside the current page: on a neighbouring page it makes that page current
    // and starts the contact there.
    void beginVisiblePageContact(const series::PointerEvent& event);
    void moveVisiblePageContact(const series::PointerEvent& event);
    void endVisiblePageContact(const series::PointerEvent& event);

    // A move of the contact's pointer: true when the stroke is (or just became) one that
    // spans pages, and this call handled the move.
    bool routeAcrossPages(const series::PointerEvent& event);
    // Files the pieces as one undo step and forgets them.
    void finish();
    // The shape hold over the pieces: true when it handled the hold.
    bool snapCrossPageShape(const QList<QPointF>& shape);
    // The pieces' points joined in strip coordinates, then the live stroke's.
    QList<QPointF> joinedPoints() const;
    bool spansPages() const;

private:
    series::PointerEvent relocated(const series::PointerEvent& event, QPointF position,
                                   series::PointerPhase phase) const;
    int pageIndexOf(const QString& id) const;

    EditorScreenState& editor_;
};

}  // namespace notes
