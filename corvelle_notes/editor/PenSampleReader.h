#pragma once

// How the chosen pen reads one sample of a pointer: its width pressure (through the
// pressure curve, the pen's sensitivity and, for the brush, the speed dynamics), its
// contact pressure and its nib. It owns the brush's dynamics: the page's contact and the
// writing zoom window both sample it.

#include "editor/Contact.h"
#include "ink/BrushDynamics.h"

#include "corvelle_ui/input/PointerEvent.h"

#include <QPointF>

namespace notes {

class EditorTools;

class PenSampleReader {
public:
    explicit PenSampleReader(const EditorTools& tools) : tools_(tools) {}

    // The width pressure without the brush's dynamics, and with them.
    double basePressure(const PointerSample& sample) const;
    double widthPressure(const PointerSample& sample);
    // The pressure of the tip on the glass (0..1), whatever the pen.
    double contactPressure(const PointerSample& sample) const;
    // The pen's nib (the pencil's lean).
    QPointF nib(const PointerSample& sample) const;
    // A brush stroke starts at this sample.
    void startBrush(const PointerSample& sample);

    // The same for a whole event (the writing zoom window and the canvas read events).
    double basePressure(const series::PointerEvent& event) const;
    double widthPressure(const series::PointerEvent& event);
    QPointF nib(const series::PointerEvent& event) const;

private:
    const EditorTools& tools_;
    BrushDynamics brush_;
};

}  // namespace notes
