#include "editor/PenKind.h"

namespace notes {

std::optional<PenKind> penKindFromName(const QString& name) {
    const PenKind kind = penKindOf(name);
    if (kind > PenKind::cover)
        return std::nullopt;
    return kind;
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
