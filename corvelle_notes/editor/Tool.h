#pragma once

#include <QString>
#include <optional>

namespace notes {

// The editor's tools. The pen, marker and cover tools write strokes; the others erase,
// select, pan, place sticky notes and text boxes, or fill regions.
enum class Tool { pen, marker, cover, line, eraser, select, hand, sticky, text, fill };

// The tool's name as the preferences and the pen dock store it ("pen", "marker", ...).
QString toolName(Tool tool);
// The tool's text form: "Tool." followed by its name ("Tool.pen").
QString toolText(Tool tool);
// The tool of a stored name; none for an unknown name.
std::optional<Tool> toolFromName(const QString& name);

}  // namespace notes
