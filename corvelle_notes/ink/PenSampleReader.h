#pragma once

// How a pen reads one sample of a pointer: its width pressure (through the pressure curve,
// the pen's sensitivity and, for the brush, the speed dynamics), its contact pressure and
// its nib. The reader owns the brush's dynamics: every stroke an editor writes samples the
// same one in turn (the page's strokes, the writing zoom window's and the comment cards'),
// each starting it afresh at its pointer-down (startBrush).

#include "ink/BrushDynamics.h"
#include "ink/EventNib.h"
#include "ink/PenPressure.h"
#include "ink/PenTime.h"
#include "model/PenKind.h"

#include <QPointF>

namespace notes {

// What a reading depends on of the pen: its kind, its sensitivity (0 flattens the width
// pressure to 1) and the user's pressure curve.
struct PenReadingSettings {
    PenKind kind = PenKind::ballpoint;
    double sensitivity = 1.0;
    double pressureCurve = 1.0;
};

// What a pen reads of one pointer sample: the pressure within the device's range, the
// pen's lean, and where (screen logical pixels) and when it was.
struct PenInput {
    PenPressureReading pressure{};
    NibReading lean{};
    QPointF screenPosition{};
    PenTime time{0};
};

class PenSampleReader {
public:
    // The width pressure without the brush's dynamics, and with them.
    static double basePressure(const PenReadingSettings& pen, const PenInput& sample);
    double widthPressure(const PenReadingSettings& pen, const PenInput& sample);
    // The pressure of the tip on the glass (0..1), whatever the pen.
    static double contactPressure(const PenInput& sample);
    // The pen's nib (the pencil's lean).
    static QPointF nib(const PenReadingSettings& pen, const PenInput& sample);
    // A brush stroke starts at this sample.
    void startBrush(const PenReadingSettings& pen, const PenInput& sample);

private:
    BrushDynamics brush_;
};

}  // namespace notes
