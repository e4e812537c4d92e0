// Scenes of the editor's header over the welcome notebook's first page: the tablet action
// bar at the top right (with the save button of a notebook that does not save on its own),
// the same bar narrowed to its leave-reading-mode button, and the phone's collapsible
// action bar with its full row of buttons beneath for comparison.

#include "gallery/GalleryScene.h"

#include "design/GlassForeground.h"
#include "editor/CollapsibleActionBar.h"
#include "editor/EditorScreenState.h"
#include "editor/TabletEditorActionBar.h"
#include "editor/ToolbarScrollHints.h"
#include "model/WelcomeNotebook.h"

#include <QLabel>
#include <QScrollArea>

namespace {

using namespace notes;

// Puts a bar in a glass foreground at a place of the host.
QWidget* placeOnGlass(QWidget* host, QWidget* bar, QRect where) {
    auto* foreground = new GlassForeground(bar, host);
    foreground->setGeometry(where);
    foreground->show();
    return foreground;
}

QLabel* caption(QWidget* host, const QString& text, QPoint at) {
    auto* label = new QLabel(text, host);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    label->move(at);
    label->adjustSize();
    return label;
}

}  // namespace

GALLERY_SCENE("editor-header-bars") {
    auto* host = new QWidget;
    host->resize(scene.size);
    const NotebookPtr note = welcomeNotebook();
    note->autoSave = false;
    auto* editor = new EditorScreenState(EditorScreen{.notebook = note}, host);
    editor->setGeometry(QRect(QPoint(), scene.size));

    series::SeriesMedia media;
    media.size = QSizeF(scene.size);
    // The tablet bar: 12 buttons and the save button in a bar 592 wide (scrolls).
    QWidget* tablet = editor->tabletActionBar(host, media);
    const QRect tabletPlace = tablet->geometry();
    placeOnGlass(host, tablet, tabletPlace);
    caption(host, QStringLiteral("タブレット: 幅 %1").arg(editor->headerWidth(media)),
            QPoint(tabletPlace.left(), tabletPlace.bottom() + 6));

    // Reading mode: the 52-wide capsule with only "閲覧モードを終了".
    TabletEditorActionBar::Values reading;
    reading.readingMode = true;
    reading.width = editor->headerWidth(media);
    auto* readingBar = new TabletEditorActionBar(std::move(reading));
    placeOnGlass(host, readingBar, QRect(scene.size.width() - 1 - 52, 120, 52, 52));
    caption(host, QStringLiteral("閲覧モード"), QPoint(scene.size.width() - 90, 178));

    // The phone header: the collapsible bar 168 wide over the phone row, which scrolls.
    series::SeriesMedia phone;
    phone.size = QSizeF(390, 844);
    QWidget* phoneBar = editor->phoneActionBar(nullptr, phone);
    placeOnGlass(host, phoneBar, QRect(scene.size.width() - 8 - 168, 240, 168, 52));
    caption(host, QStringLiteral("スマートフォン: 幅 168"), QPoint(scene.size.width() - 176, 298));

    QWidget* fullRow = editor->phoneActions(nullptr);
    placeOnGlass(host, fullRow, QRect(scene.size.width() - 8 - fullRow->width(), 330, fullRow->width(), 48));
    caption(host, QStringLiteral("スマートフォンの列 (全体)"), QPoint(scene.size.width() - 8 - fullRow->width(), 384));
    return host;
}
