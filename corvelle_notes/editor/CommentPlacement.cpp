/*
 * Works out where comment cards stand in the margins beside a page. First the objects that
 * comments name are measured into a map of rectangles, then the comments are walked in order, each
 * getting a target, a side, a position and, if needed, a push downwards past cards already placed.
 * Order therefore matters: an earlier comment keeps its place and a later one gives way. The
 * results point at the page's own comments, so they are valid only as long as those live.
 */
#include "editor/CommentPlacement.h"

#include "model/NoteText.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace notes {

using namespace comment_layout;

QSizeF commentCardSize(const ObjectComment& comment) {
    return {std::clamp(comment.width, kMinWidth, kMaxWidth), std::clamp(comment.height, kMinHeight, kMaxHeight)};
}

QHash<QString, QRectF> commentObjectBounds(const NotePage& page) {
    // Collecting the named keys first means that the strokes and texts no comment refers to are
    // not measured.
    QSet<QString> wanted;
    for (const ObjectCommentPtr& comment : page.comments) {
        for (const QString& target : comment->targets)
            wanted.insert(target);
    }
    QHash<QString, QRectF> bounds;
    if (wanted.isEmpty())
        return bounds;
    for (const InkPtr& stroke : page.ink) {
        if (!stroke->commentId || stroke->points.isEmpty() || !page.isVisible(*stroke))
            continue;
        const QString key = QStringLiteral("ink:") + *stroke->commentId;
        if (!wanted.contains(key))
            continue;
        double left = stroke->points[0].x(), right = left;
        double top = stroke->points[0].y(), bottom = top;
        for (const QPointF& point : stroke->points) {
            left = std::min(left, point.x());
            right = std::max(right, point.x());
            top = std::min(top, point.y());
            bottom = std::max(bottom, point.y());
        }
        // The points describe the middle of the stroke, so half its width is added around them: a
        // stroke 4 wide reaches 2 beyond its outermost points.
        const double half = stroke->width() / 2;
        bounds.insert(key, QRectF(QPointF(left - half, top - half), QPointF(right + half, bottom + half)));
    }
    for (const NoteTextPtr& object : page.texts) {
        const QString key = QStringLiteral("text:") + object->id();
        if (!wanted.contains(key) || !page.isVisible(*object))
            continue;
        const QPointF centre(object->x + object->width / 2, object->y + object->height / 2);
        // The angle is in radians and turns the box about its centre. The four turned corners give
        // the upright rectangle around it, so a 100 x 40 box at a quarter turn measures 40 x 100.
        const double c = std::cos(object->angle), s = std::sin(object->angle);
        double left = 0, right = 0, top = 0, bottom = 0;
        bool first = true;
        for (const QPointF& corner : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)}) {
            const double dx = corner.x() * object->width / 2, dy = corner.y() * object->height / 2;
            const QPointF turned = centre + QPointF(dx * c - dy * s, dx * s + dy * c);
            left = first ? turned.x() : std::min(left, turned.x());
            right = first ? turned.x() : std::max(right, turned.x());
            top = first ? turned.y() : std::min(top, turned.y());
            bottom = first ? turned.y() : std::max(bottom, turned.y());
            first = false;
        }
        bounds.insert(key, QRectF(QPointF(left, top), QPointF(right, bottom)));
    }
    return bounds;
}

namespace {

// Strict overlap of a placed card widened by the reach with the candidate.
bool near(const QRectF& placed, const QRectF& candidate) {
    const QRectF wide = placed.adjusted(-kOverlapReach, -kOverlapReach, kOverlapReach, kOverlapReach);
    return wide.right() > candidate.left() && candidate.right() > wide.left() &&
           wide.bottom() > candidate.top() && candidate.bottom() > wide.top();
}

}  // namespace

QList<PlacedComment> placeObjectComments(const QList<ObjectCommentPtr>& comments,
                                         const QHash<QString, QRectF>& targets, double pageWidth,
                                         double pageHeight) {
    QList<PlacedComment> placed;
    placed.reserve(comments.size());
    for (const ObjectCommentPtr& pointer : comments) {
        const ObjectComment& comment = *pointer;
        std::optional<QRectF> found;
        for (const QString& key : comment.targets) {
            const auto it = targets.constFind(key);
            if (it != targets.constEnd())
                found = found ? found->united(*it) : *it;
        }
        if (!found && !comment.anchor)
            continue;
        // An anchor wins over the named objects even when those were found. Without one, the
        // target is the union of the objects that were found, and missing ones are ignored.
        const QRectF target = comment.anchor ? QRectF(*comment.anchor, QSizeF(0, 0)) : *found;
        const QPointF offset = comment.offset;
        const std::optional<QPointF>& pinned = comment.cardPosition;
        // A pinned card picks its side by its own centre, others by the target's centre. Pinned at
        // x = 500 with no offset and width 200, the centre is 600, which on a page 800 wide is
        // right of the middle at 400. A centre exactly on the middle goes right.
        const double reference = pinned ? pinned->x() + offset.x() + comment.width / 2 : target.center().x();
        const CommentSide side = reference < pageWidth / 2 ? CommentSide::left : CommentSide::right;
        const QSizeF size = commentCardSize(comment);
        const double w = size.width(), h = size.height();
        double x;
        double y;
        if (!pinned) {
            // Only the outward part of the offset counts: on a page 800 wide, a right-hand card
            // stands at 836, an offset of 20 moves it to 856, and one of -20 leaves it at 836.
            x = side == CommentSide::right ? pageWidth + kMarginGap + std::max(offset.x(), 0.0)
                                           : -kMarginGap - w + std::min(offset.x(), 0.0);
            // The card is centred on the target and kept within the page height before the offset
            // is added, so the offset may still carry it past the edge. On a page 1000 high, a
            // card 140 high for a target at 980 moves from 910 to 860. The inner max keeps the
            // clamp's bounds in order when the card is taller than the page.
            y = std::clamp(target.center().y() - h / 2, 0.0, std::max(pageHeight - h, 0.0)) + offset.y();
        } else {
            // A pinned position is honoured only as far as the card stays at least the margin gap
            // away from the page edge.
            x = side == CommentSide::right ? std::max(pageWidth + kMarginGap, pinned->x() + offset.x())
                                           : std::min(-kMarginGap - w, pinned->x() + offset.x());
            y = pinned->y() + offset.y();
        }
        QRectF card(x, y, w, h);
        // Moving down can bring the card against other placed cards, so the check repeats until
        // none is near. Each pass puts it 12 below the lowest card it hit, more than the reach of
        // 6, so no card is hit twice and the loop ends. A card starting at 250 near one ending at
        // 300 moves to 312.
        for (;;) {
            std::optional<double> lowest;
            for (const PlacedComment& other : placed) {
                if (near(other.card, card))
                    lowest = lowest ? std::max(*lowest, other.card.bottom()) : other.card.bottom();
            }
            if (!lowest)
                break;
            card.moveTop(*lowest + kStackGap);
        }
        placed.append(PlacedComment{&comment, target, card, side});
    }
    return placed;
}

QList<PlacedComment> placePageComments(const NotePage& page) {
    if (page.comments.isEmpty())
        return {};
    return placeObjectComments(page.comments, commentObjectBounds(page), page.width, page.height);
}

}  // namespace notes
