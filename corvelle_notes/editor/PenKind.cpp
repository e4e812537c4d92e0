/*
 * Turns a pen kind or a stored eraser name into the editor's own value, with a fallback for
 * unlisted input.
 */
#include "editor/PenKind.h"

namespace notes {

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
