#include "editor/StickyContact.h"

#include "editor/EditorHistory.h"

#include <QLineF>

#include <cmath>

namespace notes {

namespace {

// Whether the page point lies in the object's rotated box: -w/2 <= u < w/2 and
// -h/2 <= v < h/2 in the box's own axes about its centre.
bool rotatedBoxContains(const NoteText& object, QPointF point) {
    const QPointF centre(object.x + object.width / 2, object.y + object.height / 2);
    const QPointF d = point - centre;
    const double c = std::cos(object.angle);
    const double s = std::sin(object.angle);
    const double u = d.x() * c + d.y() * s;
    const double v = -d.x() * s + d.y() * c;
    return -object.width / 2 <= u && u < object.width / 2 && -object.height / 2 <= v && v < object.height / 2;
}

}  // namespace

std::optional<StickyTap> StickyTap::at(const NotePage& page, const PointerSample& sample) {
    const QPointF point = sample.point;
    NoteTextPtr top;
    for (const NoteTextPtr& object : page.texts)
        if (page.isVisible(*object) && rotatedBoxContains(*object, point) && (!top || object->z() >= top->z()))
            top = object;
    if (!top || !top->isStickyNote() || !page.canEdit(*top))
        return std::nullopt;
    return StickyTap(top, sample.pointer, sample.screenPosition, sample.time);
}

void StickyTap::move(const PointerSample& sample) {
    if (!travelled_ && sample.pointer == pointer_ && QLineF(sample.screenPosition, globalPosition_).length() > kSlop)
        travelled_ = true;
}

bool StickyTap::tappedBy(const PointerSample& sample, const NotePage& page) const {
    return !travelled_ && sample.isUp() && sample.pointer == pointer_ &&
           QLineF(sample.screenPosition, globalPosition_).length() <= kSlop &&
           sample.time - time_ < std::chrono::milliseconds(kTapMs) && page.texts.contains(note_) &&
           page.canEdit(*note_);
}

void StickyTapContact::move(const PointerSample& sample) {
    tap_.move(sample);
    if (inner_)
        inner_->move(sample);
}

bool StickyTapContact::liftsAlone(const PointerSample& sample) {
    // The first end of its pointer decides (a cancel that the editor turns into a lift is no tap).
    if (decided_)
        return false;
    decided_ = true;
    const NotePagePtr page = view_.page();
    tapped_ = !view_.joined(tap_.pointer()) && view_.penChosen() && page && tap_.tappedBy(sample, *page);
    return tapped_;
}

void StickyTapContact::up(const PointerSample& sample) {
    if (!tapped_) {
        view_.history.clearMark(EditorHistory::Mark::stickyTap);
        if (inner_)
            inner_->up(sample);
        return;
    }
    // The tap opens the note; the dot, the ink record and the pan its pointer-down started go,
    // and the redo list is as it was before the pointer-down.
    if (inner_)
        inner_->cancel();
    view_.takeBack();
    view_.history.restoreRedo(EditorHistory::Mark::stickyTap);
    view_.history.clearMark(EditorHistory::Mark::stickyTap);
    view_.open(tap_.note());
    view_.resume();
}

void StickyTapContact::cancel() {
    // The lists held for the tap go with it.
    view_.history.clearMark(EditorHistory::Mark::stickyTap);
    if (inner_)
        inner_->cancel();
}

void StickyTapContact::ended(const PointerSample& sample) {
    if (inner_)
        inner_->ended(sample);
}

}  // namespace notes
