#pragma once

#include "editor/Tool.h"
#include "model/PenKind.h"

#include <QString>
#include <optional>

namespace notes {

// The editor tool a pen of the kind writes with: marker, cover, else pen.
Tool penKindTool(PenKind kind);

// What the eraser takes: whole strokes, or the parts of strokes it passes over.
enum class EraserMode { stroke, partial };

// The mode a stored name chooses: whole strokes for "stroke", parts of strokes for
// anything else.
EraserMode erasingMode(const QString& name);

}  // namespace notes
