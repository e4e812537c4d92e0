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

std::optional<StickyTapContact> StickyTapContact::at(const NotePage& page, const PointerSample& sample) {
    const QPointF point = sample.point;
    NoteTextPtr top;
    for (const NoteTextPtr& object : page.texts)
        if (page.isVisible(*object) && rotatedBoxContains(*object, point) && (!top || object->z() >= top->z()))
            top = object;
    if (!top || !top->isStickyNote() || !page.canEdit(*top))
        return std::nullopt;
    return StickyTapContact(top, sample.pointer, sample.screenPosition, sample.time);
}

void StickyTapContact::move(const PointerSample& sample) {
    if (!travelled_ && sample.pointer == pointer_ && QLineF(sample.screenPosition, globalPosition_).length() > kSlop)
        travelled_ = true;
}

bool StickyTapContact::tappedBy(const PointerSample& sample, const NotePage& page) const {
    return !travelled_ && sample.isUp() && sample.pointer == pointer_ &&
           QLineF(sample.screenPosition, globalPosition_).length() <= kSlop &&
           sample.time - time_ < std::chrono::milliseconds(kTapMs) && page.texts.contains(note_) &&
           page.canEdit(*note_);
}

}  // namespace notes
