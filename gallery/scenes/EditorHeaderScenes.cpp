// Scenes of the editor's header over the welcome notebook's first page: the tablet action
// bar at the top right (with the save button of a notebook that does not save on its own),
// the same bar narrowed to its leave-reading-mode button, and the phone's collapsible
// action bar with its full row of buttons beneath for comparison.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesMedia.h"

#include "design/GlassForeground.h"
#include "editor/CollapsibleActionBar.h"
#include "editor/EditorScreenState.h"
#include "editor/TabletEditorActionBar.h"
#include "editor/ToolbarScrollHints.h"
#include "model/WelcomeNotebook.h"

#include <QPainter>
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

// A caption on a chip of the theme's surface, readable over the page and beside it.
class Caption : public QWidget {
public:
    Caption(QWidget* host, const QString& text, QPoint at) : QWidget(host), text_(text) {
        QFont font = this->font();
        font.setPixelSize(13);
        setFont(font);
        setGeometry(QRect(at, QSize(fontMetrics().horizontalAdvance(text) + 12, fontMetrics().height() + 6)));
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gallery::role(this, &series::ColorScheme::surface));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        gallery::paintText(painter, QRectF(rect()), text_, 13, QFont::Normal,
                           gallery::role(this, &series::ColorScheme::onSurface), Qt::AlignCenter);
    }

private:
    QString text_;
};

void caption(QWidget* host, const QString& text, QPoint at) { new Caption(host, text, at); }

}  // namespace

GALLERY_SCENE("editor-header-bars") {
    auto* host = new QWidget;
    host->resize(scene.size);
    const NotebookPtr note = welcomeNotebook();
    note->autoSave = false;
    // Hosted, as a pane of a split: the editor draws no chrome of its own, only its page;
    // the bars below are the scene's.
    auto* editor = new EditorScreenState(EditorScreen{.notebook = note, .hostedChrome = true}, host);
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

    // The phone header: the collapsible bar 168 wide (48 high on a phone screen) over the
    // phone row, which scrolls.
    series::SeriesMedia phone;
    phone.size = QSizeF(390, 844);
    auto* phoneScreen = new QWidget(host);
    phoneScreen->setGeometry(QRect(scene.size.width() - 8 - 168, 240, 168, 52));
    series::SeriesScope<series::SeriesMedia>::provide(phoneScreen, phone);
    QWidget* phoneBar = editor->phoneActionBar(nullptr, phone);
    placeOnGlass(phoneScreen, phoneBar, QRect(0, 0, 168, 48));
    caption(host, QStringLiteral("スマートフォン: 幅 168"), QPoint(scene.size.width() - 176, 298));

    // The whole phone row on a capsule of its own width.
    QWidget* fullRow = editor->phoneActions(nullptr);
    const int rowWidth = fullRow->width();
    auto* fullBar = new CollapsibleActionBar(rowWidth, rowWidth, fullRow);
    placeOnGlass(host, fullBar, QRect(scene.size.width() - 8 - rowWidth, 330, rowWidth, 52));
    caption(host, QStringLiteral("スマートフォンの列 (全体)"), QPoint(scene.size.width() - 8 - rowWidth, 388));
    scene.settle = [] {
        gallery::settleGlass();
        gallery::settleGlass();
    };
    return host;
}
