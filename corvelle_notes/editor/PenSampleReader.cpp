/*
 * Turns pointer samples into pressures and a nib by passing their fields and the current tool
 * settings to the ink functions. The settings are read anew on each call. Only the brush keeps
 * state between samples, so startBrush must come before a stroke's first widthPressure.
 */
#include "editor/PenSampleReader.h"

#include "editor/EditorTools.h"
#include "ink/EventNib.h"
#include "ink/PenPressure.h"
#include "shell/NotesAppearance.h"

namespace notes {

namespace {

PenPressureReading pressureReading(const PointerSample& sample) {
    return {.pressure = sample.pressure,
            .minimum = sample.pressureMin,
            .maximum = sample.pressureMax,
            .stylus = sample.isStylus()};
}

}  // namespace

double PenSampleReader::basePressure(const PointerSample& sample) const {
    const double raw =
        penWidthPressure(tools_.penKind(), pressureReading(sample), NotesAppearance::instance().pressureCurve, 1.0);
    // Sensitivity scales the distance from the neutral 1.0: a raw 1.4 at sensitivity 0.5 gives
    // 1.2, and sensitivity 0 gives 1.0 for any pressure.
    return (raw - 1.0) * tools_.penSensitivity() + 1.0;
}

double PenSampleReader::widthPressure(const PointerSample& sample) {
    const double base = basePressure(sample);
    if (tools_.penKind() == PenKind::brush)
        return brush_.sample(sample.screenPosition, sample.time, base);
    return base;
}

double PenSampleReader::contactPressure(const PointerSample& sample) const {
    // The qualifier is needed: the member of the same name hides the free function.
    return notes::contactPressure(pressureReading(sample));
}

QPointF PenSampleReader::nib(const PointerSample& sample) const {
    return notes::eventNib(tools_.penKind(), {.stylus = sample.isStylus(), .tilt = sample.tilt, .orientation = sample.orientation});
}

void PenSampleReader::startBrush(const PointerSample& sample) {
    if (tools_.penKind() == PenKind::brush)
        brush_.reset(sample.screenPosition, sample.time);
}

double PenSampleReader::basePressure(const series::PointerEvent& event) const {
    // The page point stays empty because none of these readings uses it.
    return basePressure(PointerSample::of(event, {}));
}

double PenSampleReader::widthPressure(const series::PointerEvent& event) {
    return widthPressure(PointerSample::of(event, {}));
}

QPointF PenSampleReader::nib(const series::PointerEvent& event) const {
    return nib(PointerSample::of(event, {}));
}

}  // namespace notes
