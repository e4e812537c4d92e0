#pragma once

#include "model/NotePage.h"
#include "model/ObjectComment.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

namespace notes {

// Where the cards of a page's comments stand beside the page. Everything is in page
// units with the origin at the page's top-left corner; nothing here keeps state.

enum class CommentSide { left, right };

struct PlacedComment {
    const ObjectComment* comment = nullptr;  // not owned; lives in the page's list
    QRectF target;                           // the anchor (zero size) or the targets' union
    QRectF card;
    CommentSide side = CommentSide::right;
    bool operator==(const PlacedComment&) const = default;
};

namespace comment_layout {
inline constexpr double kMarginGap = 36;
inline constexpr double kMinWidth = 200;
inline constexpr double kMaxWidth = 600;
inline constexpr double kMinHeight = 140;
inline constexpr double kMaxHeight = 700;
inline constexpr double kStackGap = 12;
inline constexpr double kOverlapReach = 6;
}  // namespace comment_layout

// The stored card size as every use lays it out (width 200..600, height 140..700).
QSizeF commentCardSize(const ObjectComment& comment);

// The rectangles of the strokes ("ink:" + comment id) and page objects ("text:" + id)
// that the page's comments name, leaving out hidden and empty ones.
QHash<QString, QRectF> commentObjectBounds(const NotePage& page);

// The cards of the comments in their order, each against the cards placed before it;
// comments without an anchor whose targets are all missing are left out.
QList<PlacedComment> placeObjectComments(const QList<ObjectCommentPtr>& comments,
                                         const QHash<QString, QRectF>& targets, double pageWidth,
                                         double pageHeight);

// Both of the above for one page.
QList<PlacedComment> placePageComments(const NotePage& page);

}  // namespace notes
