// The editor as one pane of the workspace: the page rail in a split.

#include "editor/EditorScreenState.h"

namespace notes {

void EditorScreenState::closeRailForSplit() {
    setState([this] {
        railOpen = false;
        railInitialised = true;
    });
}

std::optional<QRectF> EditorScreenState::openPageRailBounds() const {
    if (!railOpen)
        return std::nullopt;
    const QPointer<QWidget> rail = chromeKeys.value(QStringLiteral("page-rail"));
    if (!rail || !rail->isVisible() || rail->width() <= 0 || rail->height() <= 0)
        return std::nullopt;
    return QRectF(rail->mapToGlobal(QPoint(0, 0)), QSizeF(rail->size()));
}

void EditorScreenState::setHostedChrome(bool hosted) {
    if (screen_.hostedChrome == hosted)
        return;
    setState([&] { screen_.hostedChrome = hosted; });
}

}  // namespace notes
