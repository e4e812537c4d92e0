/*
 * Attaches a tap recogniser to the box's pointer area, adds one to `taps` for each tap it reports,
 * and paints the box red.
 */
#include "corvelle_ui/support/TappableBox.h"

#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"

#include <QPainter>

namespace testing_support {

TappableBox::TappableBox() {
    auto* tap = new series::TapRecognizer;
    series::PointerArea::attach(this)->addRecognizer(tap);
    QObject::connect(tap, &series::TapRecognizer::tap, [this] { ++taps; });
}

void TappableBox::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::red); }

}  // namespace testing_support
