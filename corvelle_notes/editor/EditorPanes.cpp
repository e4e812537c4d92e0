// The editor as one pane of the workspace: the page rail in a split, and the contact that
// keeps its page while another pane of the same notebook changes the pages.

#include "editor/EditorScreenState.h"

#include <QMetaObject>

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
    const QPointer<QWidget> rail =
        railGridKey ? railGridKey : chromeKeys.value(QStringLiteral("page-rail"));
    if (!rail || !rail->isVisible() || rail->width() <= 0 || rail->height() <= 0)
        return std::nullopt;
    return QRectF(rail->mapToGlobal(QPoint(0, 0)), QSizeF(rail->size()));
}

void EditorScreenState::setHostedChrome(bool hosted) {
    if (screen_.hostedChrome == hosted)
        return;
    setState([&] { screen_.hostedChrome = hosted; });
}

void EditorScreenState::holdContactPage() {
    contactPage = page();
    contactIndex = index;
}

NotePagePtr EditorScreenState::heldContactPage() const {
    for (const NotePagePtr& each : std::as_const(screen_.notebook->pages))
        if (each->id == contactPage->id)
            return each;
    // Deleted elsewhere: the contact goes on over a page nobody shows, and its end drops it.
    return contactPage;
}

void EditorScreenState::settleAfterContact() {
    if (!router_.contactPointer())
        contactPage.reset();
    if (!sharedRefreshPending || sharedRefreshPosted || router_.contactPointer() || zoomPanePointer)
        return;
    // After the current event: the contact's end still saves what it wrote first.
    sharedRefreshPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            sharedRefreshPosted = false;
            if (sharedRefreshPending)
                refreshSharedPage();
        },
        Qt::QueuedConnection);
}

}  // namespace notes
