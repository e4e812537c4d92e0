#include "editor/Tool.h"

#include <array>
#include <utility>

namespace notes {

namespace {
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

QString toolText(Tool tool) { return QStringLiteral("Tool.") + toolName(tool); }

std::optional<Tool> toolFromName(const QString& name) {
    for (const auto& [value, text] : kNames)
        if (name == QLatin1String(text))
            return value;
    return std::nullopt;
}

}  // namespace notes
