/*
 * Edits the current page's comments through the port's callbacks. Selection and editing are kept
 * as ids and looked up on the page when needed, so an id whose comment is gone finds nothing.
 * Undoable edits take their checkpoint before the state change, so the undo step holds the page as
 * it was. Moving a card, resizing it and moving an anchor run once per drag step and neither
 * checkpoint nor save; the caller does both around the drag, with pinCards serving as the
 * checkpoint for an anchor.
 */
#include "editor/EditorComments.h"

#include <QDateTime>
#include <algorithm>

namespace notes {

using namespace comment_layout;

EditorComments::EditorComments(EditorCommentsPort port) : port_(std::move(port)) {}

ObjectCommentPtr EditorComments::find(const std::optional<QString>& id) const {
    if (!id)
        return {};
    const NotePagePtr page = port_.page ? port_.page() : NotePagePtr();
    if (!page)
        return {};
    for (const ObjectCommentPtr& comment : page->comments) {
        if (comment->id() == *id)
            return comment;
    }
    return {};
}

// Turns a read-only reference into an editable pointer only when the page still holds that very
// object. Another object with the same id gives null, and the callers then change nothing.
ObjectComment* EditorComments::mutableComment(const ObjectComment& comment) const {
    const ObjectCommentPtr found = find(comment.id());
    return found.get() == &comment ? found.get() : nullptr;
}

void EditorComments::addObjectComment() {
    if (port_.busy() || port_.contactActive())
        return;
    // Runs before the toggle and outside its state change, because it makes its own and saves.
    // With editing ended, placing can go on without both modes holding together.
    finishInlineComment();
    port_.setState([&] {
        port_.finishText();
        port_.chooseHand();
        selected_.reset();
        placing_ = !placing_;
    });
}

void EditorComments::pickCommentObject(QPointF point) {
    if (!placing_ || port_.busy())
        return;
    createInlineComment({}, {}, point);
}

ObjectCommentPtr EditorComments::createInlineComment(const QList<NoteTextPtr>& objects, const QList<InkPtr>& strokes,
                                                     std::optional<QPointF> anchor) {
    const NotePagePtr page = port_.page();
    port_.checkpoint();
    ObjectCommentPtr created;
    port_.setState([&] {
        // One stamp serves the whole call and the index tells its strokes apart: at 5 ms, the
        // second stroke without an id gets "5000-1" and the target "ink:5000-1". A stroke that
        // already has an id keeps it, so targets of earlier comments still match.
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
        QStringList targets;
        for (const NoteTextPtr& object : objects)
            targets << QStringLiteral("text:") + object->id();
        for (qsizetype i = 0; i < strokes.size(); ++i) {
            if (!strokes[i]->commentId)
                strokes[i]->commentId = stamp + QLatin1Char('-') + QString::number(i);
            targets << QStringLiteral("ink:") + *strokes[i]->commentId;
        }
        created = std::make_shared<ObjectComment>(anchor, std::move(targets), QString());
        page->comments.append(created);
        selected_ = editing_ = created->id();
        placing_ = false;
        port_.clearPageSelection();
        port_.finishText();
        port_.chooseHand();
    });
    if (port_.reveal)
        port_.reveal();
    return created;
}

void EditorComments::editObjectComment(const ObjectComment& comment) {
    if (editing_ == comment.id())
        return;
    // The id is copied because finishInlineComment runs a state change and a save, after which the
    // reference is no longer relied on; find then confirms that the comment is still there.
    const QString id = comment.id();
    finishInlineComment();
    if (!find(id))
        return;
    port_.checkpoint();
    port_.setState([&] {
        selected_ = editing_ = id;
        placing_ = false;
        port_.chooseHand();
        port_.clearPageSelection();
    });
}

void EditorComments::selectComment(const ObjectComment& comment) {
    const QString id = comment.id();
    // Empty comments are kept here: the one being selected may be the one being edited, and
    // discarding it would leave the selection pointing at nothing.
    finishInlineComment(false);
    port_.checkpoint();
    port_.setState([&] { selected_ = id; });
}

void EditorComments::completeObjectComment(bool clearFocus) {
    finishInlineComment(false);
    port_.setState([&] {
        editing_.reset();
        selected_.reset();
        placing_ = false;
        port_.chooseHand();
    });
    if (clearFocus && port_.clearFocus)
        port_.clearFocus();
}

void EditorComments::finishInlineComment(bool discardEmpty) {
    // With nothing being edited there is no state change and no save, so callers can call this
    // freely.
    if (!editing_)
        return;
    port_.setState([&] {
        const QString id = *editing_;
        editing_.reset();
        if (discardEmpty) {
            if (const NotePagePtr page = port_.page()) {
                page->comments.removeIf(
                    [&](const ObjectCommentPtr& comment) { return comment->id() == id && comment->isEmpty(); });
            }
        }
    });
    persistComment();
}

void EditorComments::deleteObjectComment(const ObjectComment& comment) {
    // Copied first, since removing the comment from the page may destroy the object the reference
    // names.
    const QString id = comment.id();
    port_.checkpoint();
    port_.setState([&] {
        if (editing_ == id)
            editing_.reset();
        if (selected_ == id)
            selected_.reset();
        port_.page()->comments.removeIf([&](const ObjectCommentPtr& each) { return each->id() == id; });
    });
    persistComment();
}

void EditorComments::recolor(const ObjectComment& comment, quint32 color) {
    ObjectComment* target = mutableComment(comment);
    if (!target)
        return;
    port_.checkpoint();
    port_.setState([&] { target->color = color; });
    persistComment();
}

void EditorComments::removeImage(const ObjectComment& comment, int index) {
    ObjectComment* target = mutableComment(comment);
    if (!target || index < 0 || index >= target->images.size())
        return;
    port_.checkpoint();
    port_.setState([&] { target->images.removeAt(index); });
    persistComment();
}

void EditorComments::persistComment() {
    port_.persist();
}

void EditorComments::leavePlacement() {
    placing_ = false;
    selected_.reset();
}

void EditorComments::clear() {
    editing_.reset();
    selected_.reset();
}

void EditorComments::setText(const ObjectComment& comment, const QString& text) {
    ObjectComment* target = mutableComment(comment);
    if (!target)
        return;
    // Runs for each text change, so it saves but takes no undo step. A text of 2,005 QChars keeps
    // its first 2,000.
    port_.setState([&] { target->text = text.left(kMaxText); });
    persistComment();
}

void EditorComments::moveCard(const ObjectComment& comment, QPointF delta) {
    if (ObjectComment* target = mutableComment(comment))
        port_.setState([&] { target->offset += delta; });
}

void EditorComments::resize(const ObjectComment& comment, QPointF direction, QPointF delta, CommentSide side) {
    ObjectComment* target = mutableComment(comment);
    if (!target)
        return;
    port_.setState([&] {
        // The old size is kept because the offset below needs the growth after clamping; using the
        // raw delta would slide the card once a limit is reached. Multiplying by the direction
        // makes an outward drag positive: -10 on a left handle (-1) widens by 10.
        const double w = target->width, h = target->height;
        const double width = std::clamp(w + delta.x() * direction.x(), kMinWidth, kMaxWidth);
        const double height = std::clamp(h + delta.y() * direction.y(), kMinHeight, kMaxHeight);
        target->width = width;
        target->height = height;
        // Only the handle on the edge facing the anchor shifts the offset sideways: a card on the
        // left widened by 30 from its right edge moves 30 right. Height shifts it by half
        // whichever side the card is on, so 20 more from the bottom handle moves it 10 down.
        if ((side == CommentSide::left && direction.x() > 0) || (side == CommentSide::right && direction.x() < 0))
            target->offset.rx() += direction.x() * (width - w);
        target->offset.ry() += direction.y() * (height - h) / 2;
    });
}

void EditorComments::pinCards(const QList<PlacedComment>& placed) {
    port_.checkpoint();
    port_.setState([&] {
        for (const PlacedComment& each : placed) {
            // The offset is taken out so that adding it back gives the same place: a card at (300,
            // 100) with offset (20, -10) is pinned at (280, 110). Cards whose comment has left the
            // page are skipped.
            if (ObjectComment* target = mutableComment(*each.comment))
                target->cardPosition = each.card.topLeft() - target->offset;
        }
    });
}

void EditorComments::moveAnchor(const ObjectComment& comment, QPointF point) {
    ObjectComment* target = mutableComment(comment);
    const NotePagePtr page = port_.page();
    if (!target || !page)
        return;
    port_.setState([&] {
        // A drag beyond the page stops at its edge: on a page 600 wide, x = 640 becomes 600 and x
        // = -5 becomes 0.
        target->anchor = QPointF(std::clamp(point.x(), 0.0, page->width), std::clamp(point.y(), 0.0, page->height));
    });
}

void EditorComments::claimPointer(qint64 pointer) {
    // Read before the set changes, so the watch can compare both states. It is about holding any
    // pointer, not how many: a second pointer passes true and true.
    const bool wereHeld = !commentPointers_.isEmpty();
    commentPointers_.insert(pointer);
    pointersChanged(wereHeld);
}

bool EditorComments::releasePointer(qint64 pointer) {
    const bool wereHeld = !commentPointers_.isEmpty();
    // False means the pointer was not held by a comment view; the set is then unchanged.
    const bool released = commentPointers_.remove(pointer);
    pointersChanged(wereHeld);
    return released;
}

void EditorComments::forgetPointers() {
    const bool wereHeld = !commentPointers_.isEmpty();
    commentPointers_.clear();
    pointersChanged(wereHeld);
}

void EditorComments::setClaimWatch(std::function<void(bool held)> watch) {
    claimWatch_.set(std::move(watch), !commentPointers_.isEmpty());
}

void EditorComments::pointersChanged(bool wereHeld) {
    claimWatch_.changed(wereHeld, !commentPointers_.isEmpty());
}

}  // namespace notes
