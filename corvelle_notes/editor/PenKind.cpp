#include "editor/PenKind.h"

#include <array>
#include <utility>

namespace notes {

namespace {

constexpr std::array<std::pair<PenKind, const char*>, 9> kKinds{{
    {PenKind::pen, "pen"},
    {PenKind::ballpoint, "ballpoint"},
    {PenKind::fountain, "fountain"},
    {PenKind::brush, "brush"},
    {PenKind::pencil, "pencil"},
    {PenKind::crayon, "crayon"},
    {PenKind::permanent, "permanent"},
    {PenKind::marker, "marker"},
    {PenKind::cover, "cover"},
}};

}  // namespace

QString penKindName(PenKind kind) {
    // The names are made once: a stroke's pen style shares them.
    static const std::array<QString, kKinds.size()> names = [] {
        std::array<QString, kKinds.size()> made;
        for (size_t i = 0; i < kKinds.size(); ++i)
            made[size_t(kKinds[i].first)] = QString::fromLatin1(kKinds[i].second);
        return made;
    }();
    return names[size_t(kind)];
}

std::optional<PenKind> penKindFromName(const QString& name) {
    for (const auto& [kind, text] : kKinds)
        if (name == QLatin1String(text))
            return kind;
    return std::nullopt;
}

Tool penKindTool(PenKind kind) {
    switch (kind) {
    case PenKind::marker:
        return Tool::marker;
    case PenKind::cover:
        return Tool::cover;
    default:
        return Tool::pen;
    }
}

EraserMode erasingMode(const QString& name) {
    return name == u"stroke" ? EraserMode::stroke : EraserMode::partial;
}

}  // namespace notes
