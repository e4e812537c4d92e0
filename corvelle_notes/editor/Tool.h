#pragma once

#include <QString>

namespace notes {

// The editor's tools. The pen, marker and cover tools write strokes; the others erase,
// select, pan, place sticky notes and text boxes, or fill regions.
enum class Tool { pen, marker, cover, line, eraser, select, hand, sticky, text, fill };

// The tool's name ("pen", "marker", ...), for messages and traces: no file or preference
// stores a tool (the pen dock stores its entries' kinds).
QString toolName(Tool tool);

}  // namespace notes
