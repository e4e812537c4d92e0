#pragma once

#include "editor/Contact.h"
#include "ink/PenTime.h"
#include "model/NoteText.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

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

// A pen-down on a sticky note that may become a tap opening it for typing. It follows its
// pointer from the pointer-down to the lift and decides itself: once the pointer travels
// more than 6 pixels it is no tap, and its lift is a tap within 6 pixels and 300 ms of the
// pointer-down, while the page still holds the note and lets the user edit it. (The redo
// list of its pointer-down is the history's sticky-tap mark.)
class StickyTapContact {
public:
    static constexpr double kSlop = 6;
    static constexpr int kTapMs = 300;

    // The tap of a pointer-down at its sample's page point: when the topmost visible object there
    // is a sticky note that the page lets the user edit; none otherwise.
    static std::optional<StickyTapContact> at(const NotePage& page, const PointerSample& sample);

    qint64 pointer() const { return pointer_; }
    const std::shared_ptr<NoteText>& note() const { return note_; }
    // A move of any pointer: its own pointer travelling more than 6 pixels makes it no tap.
    void move(const PointerSample& sample);
    bool travelled() const { return travelled_; }
    // Whether the lift of its pointer on the page makes it a tap.
    bool tappedBy(const PointerSample& sample, const NotePage& page) const;

private:
    StickyTapContact(std::shared_ptr<NoteText> note, qint64 pointer, QPointF globalPosition, PenTime time)
        : note_(std::move(note)), pointer_(pointer), globalPosition_(globalPosition), time_(time) {}

    std::shared_ptr<NoteText> note_;
    qint64 pointer_ = 0;
    QPointF globalPosition_;
    PenTime time_{0};
    bool travelled_ = false;
};

}  // namespace notes
