#include "editor/StickyContact.h"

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

std::optional<StickyTapContact> StickyTapContact::at(const NotePage& page, QPointF point,
                                                     const series::PointerEvent& event) {
    NoteTextPtr top;
    for (const NoteTextPtr& object : page.texts)
        if (page.isVisible(*object) && rotatedBoxContains(*object, point) && (!top || object->z() >= top->z()))
            top = object;
    if (!top || !top->isStickyNote() || !page.canEdit(*top))
        return std::nullopt;
    return StickyTapContact(top, event.pointer, event.screenPosition, PenTime(event.timestamp));
}

void StickyTapContact::move(const series::PointerEvent& event) {
    if (event.pointer == pointer_ && QLineF(event.screenPosition, globalPosition_).length() > kSlop)
        travelled_ = true;
}

bool StickyTapContact::tappedBy(const series::PointerEvent& event, const NotePage& page) const {
    return !travelled_ && event.isUp() && event.pointer == pointer_ && QLineF(event.screenPosition, globalPosition_).length() <= kSlop &&
           PenTime(event.timestamp) - time_ < std::chrono::milliseconds(kTapMs) && page.texts.contains(note_) &&
           page.canEdit(*note_);
}

}  // namespace notes
