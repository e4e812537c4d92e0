#pragma once

#include "editor/PointerClaim.h"
#include "editor/CommentPlacement.h"

#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"
#include "model/ObjectComment.h"

#include <QPointF>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace notes {

// What the comment editor reaches of the rest of the editor.
struct EditorCommentsPort {
    std::function<NotePagePtr()> page;
    // One state change (the editor rebuilds after it).
    std::function<void(const std::function<void()>&)> setState;
    // One undo step holding the page as it is now.
    std::function<void()> checkpoint;
    // The current page is saved once the pen is lifted.
    std::function<void()> persist;
    // Inside a state change: ends text editing, chooses the hand tool, clears the lasso's
    // selection of the page.
    std::function<void()> finishText;
    std::function<void()> chooseHand;
    std::function<void()> clearPageSelection;
    // A long operation runs, or a page contact is active: placing does not start.
    std::function<bool()> busy;
    std::function<bool()> contactActive;
    // The focused control loses the keyboard focus.
    std::function<void()> clearFocus;
    // After the next frame: brings the edited comment's card into view.
    std::function<void()> reveal;
};

// The comments of the current page as the editor edits them: the placing mode that makes a
// new comment at a tapped point, the selected comment, the one whose text is open for
// typing, and the pointers that comment views took. Modes: idle, placing, selected, and
// editing (edited and selected are then the same comment); placing and editing never hold
// together. Pointers that go down on a comment view (anchor, card, edit actions, resize
// handle) are kept in commentPointers until they lift: the canvas input hands them nowhere
// else. Every change ends in a deferred save; creating, opening, selecting by drag,
// moving an anchor, resizing, recolouring, deleting and drawing take one undo step each,
// typing none.
class EditorComments {
public:
    static constexpr quint32 kDefaultColor = 0xFF3E5D83;

    explicit EditorComments(EditorCommentsPort port);

    bool placingComment() const { return placing_; }
    const std::optional<QString>& selectedCommentId() const { return selected_; }
    const std::optional<QString>& editingCommentId() const { return editing_; }

    // The comment of the current page with this id (none when it is gone).
    ObjectCommentPtr find(const std::optional<QString>& id) const;

    // The toolbar cell: toggles placing (the edited comment ends, an empty one goes).
    void addObjectComment();
    // The placing tap: a new comment anchored at the page point.
    void pickCommentObject(QPointF point);
    // Makes, selects and opens a new comment with these targets and anchor.
    ObjectCommentPtr createInlineComment(const QList<NoteTextPtr>& objects, const QList<InkPtr>& strokes,
                                         std::optional<QPointF> anchor);
    void editObjectComment(const ObjectComment& comment);
    void selectComment(const ObjectComment& comment);
    // With clearFocus the focused control then loses the keyboard focus (not when the focus
    // already went elsewhere).
    void completeObjectComment(bool clearFocus = true);
    // Ends typing; with discardEmpty an empty edited comment is removed. Keeps the selection.
    void finishInlineComment(bool discardEmpty = true);
    void deleteObjectComment(const ObjectComment& comment);
    // A new colour for a comment still on the page (one undo step, saved).
    void recolor(const ObjectComment& comment, quint32 color);
    void persistComment();
    // One undo step before a drawing, an erase or a resize on a card.
    void checkpointForCard() { port_.checkpoint(); }
    // Removes image i of a comment (one undo step, saved).
    void removeImage(const ObjectComment& comment, int index);

    // Placing off and no comment selected (inside the caller's state change).
    void leavePlacement();
    void setPlacing(bool placing) { placing_ = placing; }
    // Editing and selection cleared without removing anything.
    void clear();

    // The card's text changed (kept to 2,000 characters); saves.
    void setText(const ObjectComment& comment, const QString& text);
    static constexpr qsizetype kMaxText = 2000;

    // A card dragged by a page-box vector (page units already).
    void moveCard(const ObjectComment& comment, QPointF delta);
    // A resize handle of the direction (dx, dy) dragged by d page units: the new size is
    // clamped and the offset keeps the opposite edges in place.
    void resize(const ObjectComment& comment, QPointF direction, QPointF delta, CommentSide side);
    // The start of an anchor drag: one undo step and every placed card of the page pinned where it is.
    void pinCards(const QList<PlacedComment>& placed);
    // The anchor moved to a page point, clamped inside the page.
    void moveAnchor(const ObjectComment& comment, QPointF point);

    // The pointers that went down on a comment view; each goes when its pointer lifts, and
    // all of them when the application leaves the front.
    const QSet<qint64>& commentPointers() const { return commentPointers_; }
    void claimPointer(qint64 pointer);
    bool ownsPointer(qint64 pointer) const { return commentPointers_.contains(pointer); }
    bool releasePointer(qint64 pointer);
    void forgetPointers();
    // Told whether comment views hold pointers, at once and whenever that changes: while
    // they do, the comments claim the pointers' events.
    void setClaimWatch(std::function<void(bool held)> watch);

private:
    ObjectComment* mutableComment(const ObjectComment& comment) const;
    void pointersChanged(bool wereHeld);

    EditorCommentsPort port_;
    bool placing_ = false;
    std::optional<QString> selected_;
    std::optional<QString> editing_;
    QSet<qint64> commentPointers_;
    ClaimWatch claimWatch_;
};

}  // namespace notes
