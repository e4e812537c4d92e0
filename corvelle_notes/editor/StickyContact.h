#pragma once

#include "editor/Contact.h"
#include "ink/PenTime.h"
#include "model/NoteText.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class EditorHistory;

// The sticky-note tool: a pointer-down places a new sticky note there and opens it for
// typing (through `openNote`, the editor's new note at a page point).
class StickyContact : public Contact {
public:
    // The box opens at the pointer-down's point; the contact has nothing more to do.
    StickyContact(const std::function<void(QPointF)>& openNote, const ContactStart& start) { openNote(start.point); }
    void move(const PointerSample&) override {}
    void up(const PointerSample&) override {}
    void cancel() override {}
};

// Whether a pen-down on a sticky note is a tap: it follows its pointer from the pointer-down
// to the lift. Once the pointer travels more than 6 pixels it is no tap, and its lift is a
// tap within 6 pixels and 300 ms of the pointer-down, while the page still holds the note and
// lets the user edit it.
class StickyTap {
public:
    static constexpr double kSlop = 6;
    static constexpr int kTapMs = 300;

    // The tap of a pointer-down at its sample's page point: when the topmost visible object there
    // is a sticky note that the page lets the user edit; none otherwise.
    static std::optional<StickyTap> at(const NotePage& page, const PointerSample& sample);

    qint64 pointer() const { return pointer_; }
    const std::shared_ptr<NoteText>& note() const { return note_; }
    // A move of any pointer: its own pointer travelling more than 6 pixels makes it no tap.
    void move(const PointerSample& sample);
    bool travelled() const { return travelled_; }
    // Whether the lift of its pointer on the page makes it a tap.
    bool tappedBy(const PointerSample& sample, const NotePage& page) const;

private:
    StickyTap(std::shared_ptr<NoteText> note, qint64 pointer, QPointF globalPosition, PenTime time)
        : note_(std::move(note)), pointer_(pointer), globalPosition_(globalPosition), time_(time) {}

    std::shared_ptr<NoteText> note_;
    qint64 pointer_ = 0;
    QPointF globalPosition_;
    PenTime time_{0};
    bool travelled_ = false;
};

// What a sticky-note tap reaches.
struct StickyTapContactView {
    // The redo list as it was at the pointer-down (its sticky-tap mark).
    EditorHistory& history;
    // The current page, which must still hold the note at the lift.
    std::function<NotePagePtr()> page;
    // Whether the lift may still open the note: the notebook is open for editing and a pen
    // tool is chosen (reading mode or another tool chosen while the pointer was down make it
    // no tap).
    std::function<bool()> penChosen;
    // Whether the pointer is no longer the page's only contact: two other pointers are down,
    // or a pinch is under way.
    std::function<bool(qint64 pointer)> joined;
    // What the pointer-down started around the contact goes: the double tap's anchor, the aid
    // trace, the shape hold's resting point, the pan (the view gestures') and the ink record,
    // which is closed and taken off the undo list.
    std::function<void()> takeBack;
    // Opens the note for typing (a change of the editor).
    std::function<void(const NoteTextPtr&)> open;
    // The editor takes up what waited for the contact: the writing flag, at once, and the
    // handwriting conversion.
    std::function<void()> resume;
};

// A pen-down on a sticky note that may be a tap opening the note for typing, around the
// contact its pointer-down started: the ink contact of a pen tool, or none while the pointer
// pans the view (a finger while only the stylus writes: the view gestures own the pan, and
// the view's take-back drops it). It follows its pointer and decides at the first end of its
// pointer, a lift or a cancel. A tap opens the note and takes back what the pointer-down
// started: no dot, no undo entry, and the redo list as it was before the pointer-down.
// Anything else is the inner contact's, which moves, lifts, commits and cancels as it would
// on its own.
class StickyTapContact : public Contact {
public:
    // The history's sticky-tap mark holds the lists of the tap's pointer-down.
    StickyTapContact(StickyTapContactView view, StickyTap tap, std::unique_ptr<Contact> inner)
        : view_(std::move(view)), tap_(std::move(tap)), inner_(std::move(inner)) {}

    void move(const PointerSample& sample) override;
    bool liftsAlone(const PointerSample& sample) override;
    void up(const PointerSample& sample) override;
    void cancel() override;
    void ended(const PointerSample& sample) override;

    bool writesWithoutInk() const override { return inner_ && inner_->writesWithoutInk(); }
    bool movesLive() const override { return inner_ && inner_->movesLive(); }
    bool savesOnUp() const override { return !inner_ || inner_->savesOnUp(); }
    InkContact* ink() override { return inner_ ? inner_->ink() : nullptr; }

private:
    StickyTapContactView view_;
    StickyTap tap_;
    std::unique_ptr<Contact> inner_;
    bool decided_ = false;
    bool tapped_ = false;
};

}  // namespace notes
