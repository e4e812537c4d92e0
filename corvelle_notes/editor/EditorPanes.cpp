// The editor as one pane of the workspace: the page rail in a split, and the contact that
// keeps its page while another pane of the same notebook changes the pages.

#include "editor/EditorScreenState.h"

#include "editor/EditorDocument.h"

namespace notes {

void EditorScreenState::closeRailForSplit() {
    setState([this] {
        chromeState_.setRailOpen(false);
        chromeState_.setRailInitialised(true);
    });
}

std::optional<QRectF> EditorScreenState::openPageRailBounds() const {
    if (!chromeState_.railOpen())
        return std::nullopt;
    const QPointer<QWidget> rail = chromeState_.railGridKey() ? chromeState_.railGridKey()
                                                              : chromeState_.chromeKeys().value(QStringLiteral("page-rail")).data();
    if (!rail || !rail->isVisible() || rail->width() <= 0 || rail->height() <= 0)
        return std::nullopt;
    return QRectF(rail->mapToGlobal(QPoint(0, 0)), QSizeF(rail->size()));
}

void EditorScreenState::setHostedChrome(bool hosted) {
    if (screen_.hostedChrome == hosted)
        return;
    setState([&] { screen_.hostedChrome = hosted; });
}


NotePagePtr EditorScreenState::heldContactPage() const { return document_.heldContactPage(); }

}  // namespace notes
