/*
 * Reads width pressure, contact pressure and nib from a pointer sample. Only the brush keeps
 * state, so startBrush has to come before a stroke's first widthPressure call.
 */
#include "ink/PenSampleReader.h"

namespace notes {

double PenSampleReader::basePressure(const PenReadingSettings& pen, const PenInput& sample) {
    // Sensitivity 1 leaves the value unscaled for the next line; passing the pen's own would apply
    // it twice.
    const double raw = penWidthPressure(pen.kind, sample.pressure, pen.pressureCurve, 1.0);
    return (raw - 1.0) * pen.sensitivity + 1.0;
}

double PenSampleReader::widthPressure(const PenReadingSettings& pen, const PenInput& sample) {
    const double base = basePressure(pen, sample);
    if (pen.kind == PenKind::brush)
        return brush_.sample(sample.screenPosition, sample.time, base);
    return base;
}

double PenSampleReader::contactPressure(const PenInput& sample) { return notes::contactPressure(sample.pressure); }

QPointF PenSampleReader::nib(const PenReadingSettings& pen, const PenInput& sample) {
    return eventNib(pen.kind, sample.lean);
}

void PenSampleReader::startBrush(const PenReadingSettings& pen, const PenInput& sample) {
    if (pen.kind == PenKind::brush)
        brush_.reset(sample.screenPosition, sample.time);
}

}  // namespace notes
