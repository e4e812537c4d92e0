#pragma once

#include "editor/Tool.h"

#include <QString>
#include <optional>

namespace notes {

// The pen kinds the editor writes with, in the dock's order. Their names ("pen",
// "ballpoint", ...) exist only where pens and strokes are read and written.
enum class PenKind { pen, ballpoint, fountain, brush, pencil, crayon, permanent, marker, cover };

// The kind's stored name.
QString penKindName(PenKind kind);
// The kind of a stored name; none for anything else.
std::optional<PenKind> penKindFromName(const QString& name);
// The editor tool a pen of the kind writes with: marker, cover, else pen.
Tool penKindTool(PenKind kind);

// What the eraser takes: whole strokes, or the parts of strokes it passes over.
enum class EraserMode { stroke, partial };

// The mode a stored name chooses: whole strokes for "stroke", parts of strokes for
// anything else.
EraserMode erasingMode(const QString& name);

}  // namespace notes
