/*
 * Decides the contest by counting pointers: a pointer that ends before a second one has joined
 * gives up its claim, and the second one claims the contest. The flag then holds until the last
 * tracked pointer stops, so a finger put down again while another rests is claimed at once.
 */
#include "library/LibraryPinchRecognizer.h"

namespace notes {

LibraryPinchRecognizer::LibraryPinchRecognizer(QObject* parent) : series::GestureRecognizer(parent) {}

bool LibraryPinchRecognizer::isPointerAllowed(const series::PointerEvent& event) const {
    return (!m_active || m_active()) && series::GestureRecognizer::isPointerAllowed(event);
}

void LibraryPinchRecognizer::addAllowedPointer(const series::PointerEvent& event) {
    startTrackingPointer(event.pointer);
    m_pointers.insert(event.pointer);
    if (m_pointers.size() > 1)
        m_sawTwo = true;
    if (m_sawTwo)
        resolve(series::GestureDisposition::Accepted);
}

void LibraryPinchRecognizer::handleEvent(const series::PointerEvent& event) {
    if (event.phase != series::PointerPhase::Up && event.phase != series::PointerPhase::Cancel)
        return;
    if (!m_sawTwo)
        resolvePointer(event.pointer, series::GestureDisposition::Rejected);
    release(event.pointer);
}

void LibraryPinchRecognizer::acceptGesture(qint64) {}

void LibraryPinchRecognizer::rejectGesture(qint64 pointer) { release(pointer); }

void LibraryPinchRecognizer::release(qint64 pointer) {
    m_pointers.remove(pointer);
    // A pointer can be released both by a rejection and by its own end, so the second call must
    // find nothing left to stop.
    if (isTracking(pointer))
        stopTrackingPointer(pointer);
}

void LibraryPinchRecognizer::didStopTrackingLastPointer(qint64 pointer) {
    m_sawTwo = false;
    series::GestureRecognizer::didStopTrackingLastPointer(pointer);
}

}  // namespace notes
