/*
 * Maps a tool to its name by a linear search of a fixed table.
 */
#include "editor/Tool.h"

#include <array>
#include <utility>

namespace notes {

namespace {
// The count must match the rows: a spare entry would be value-initialised to Tool::pen with a null
// name.
constexpr std::array<std::pair<Tool, const char*>, 10> kNames{{
    {Tool::pen, "pen"},
    {Tool::marker, "marker"},
    {Tool::cover, "cover"},
    {Tool::line, "line"},
    {Tool::eraser, "eraser"},
    {Tool::select, "select"},
    {Tool::hand, "hand"},
    {Tool::sticky, "sticky"},
    {Tool::text, "text"},
    {Tool::fill, "fill"},
}};
}  // namespace

QString toolName(Tool tool) {
    for (const auto& [value, name] : kNames)
        if (value == tool)
            return QString::fromLatin1(name);
    return {};
}

}  // namespace notes
