// Scenes of opening notes side by side: the split picker in its centred popover (the top
// level with the open coach card, inside a folder, and on a screen lower than 500), and
// the workspace's search chrome with a stand-in search card under the search button and
// the drop preview of a page dragged out of a rail. Every library lies in a temporary
// folder.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/NavigatorScene.h"
#include "gallery/scenes/SceneKit.h"

#include "engine/Futures.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "tests/library/LibrarySamples.h"
#include "workspace/EditorWorkspace.h"
#include "workspace/SplitNotePicker.h"
#include "workspace/WorkspacePane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace {

using namespace gallery;
using namespace notes;

// A library of twelve sample notebooks and a folder "数学" holding three of them and two
// subfolders.
struct SeededLibrary {
    std::shared_ptr<Library> library;
    QString math;
};

SeededLibrary seededLibrary(SceneData* data) {
    const QString support = data->dir.filePath(QStringLiteral("support"));
    LocalStoreOptions storeOptions;
    storeOptions.supportFolder = [support] { return support; };
    SeededLibrary seeded;
    seeded.library = std::make_shared<Library>(LibraryOptions{.store = std::make_shared<LocalStore>(storeOptions)});
    Library& library = *seeded.library;
    settleFuture(library.load());
    QFuture<std::optional<QString>> math = library.createFolderWithId(QStringLiteral("数学"), 0xFF5B8DEF, QString());
    settleFuture(math);
    seeded.math = math.result().value_or(QString());
    settleFuture(library.createFolderWithId(QStringLiteral("演習"), 0xFFB07CC6, seeded.math));
    settleFuture(library.createFolderWithId(QStringLiteral("小テスト"), 0xFFE57373, seeded.math));
    settleFuture(library.createFolderWithId(QStringLiteral("英語"), 0xFFE3A33B, QString()));
    const QList<NotebookPtr> notebooks = library_samples::notebooks({.count = 12});
    for (int i = 0; i < notebooks.size(); ++i) {
        if (i % 4 == 0)
            notebooks[i]->folder = seeded.math;
        settleFuture(library.createNotebook(notebooks[i]));
    }
    settleFuture(library.whenIdle());
    return seeded;
}

// Lets the page covers of the picker's tiles come in.
void settleCovers(QWidget* root) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    settleGlass();
    (void)root;
}

QWidget* pickerScene(SceneContext& scene, std::optional<QSize> frame, bool coachOpen, bool inFolder) {
    NavigatorScene s = navigatorScene(scene, frame);
    auto* data = new SceneData;
    data->setParent(s.host);
    const SeededLibrary seeded = seededLibrary(data);
    SplitNotePicker::setCreateNotebookHook(
        [](QWidget*, std::shared_ptr<Library>, QString) { return engine::readyFuture(NotebookPtr()); });
    const QString current = seeded.library->orderedNotes().value(1) ? seeded.library->orderedNotes()[1]->id() : QString();
    scene.settle = [&scene, s, seeded, current, coachOpen, inFolder] {
        s.navigator->setGeometry(s.frame->rect());
        QApplication::processEvents();
        (void)SplitNotePicker::open(s.navigator->top()->content(),
                                    SplitNotePickerInputs{.library = seeded.library,
                                                          .currentNotebookId = current,
                                                          .webAddress = std::nullopt,
                                                          .coachOpen = coachOpen});
        scene.driver->advanceBy(300);
        QApplication::processEvents();
        if (inFolder)
            for (SplitNotePicker* picker : s.host->findChildren<SplitNotePicker*>())
                picker->openFolder(seeded.math);
        settleCovers(s.host);
        SplitNotePicker::setCreateNotebookHook({});
    };
    return s.host;
}

// A pane standing in for an editor: a ruled page with the pane's id, and the selected
// pane's chrome as a bar along the top with its search button.
class RuledPane : public QWidget, public WorkspacePane {
public:
    RuledPane(QWidget* parent, WorkspacePaneOptions options) : QWidget(parent), options_(std::move(options)) {}

    QWidget* widget() const override { return const_cast<RuledPane*>(this); }
    NotebookPtr notebook() const override { return options_.notebook; }
    int index() const override { return options_.initialPage; }
    QFuture<bool> prepareToClose(bool) override { return engine::readyFuture(true); }
    void useToolsFrom(WorkspacePane&) override {}
    void makeLastActive() override {}
    void refreshSharedPage() override {}
    void closeRailForSplit() override {}
    bool pageRailOpen() const override { return false; }
    std::optional<QRectF> openPageRailBounds() const override { return std::nullopt; }
    bool writing() const override { return true; }
    QWidget* chrome(QWidget* parent, const series::SeriesMedia&) override { return new QWidget(parent); }
    void setHostedChrome(bool) override {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), role(this, &series::ColorScheme::surfaceContainerLowest));
        const QRectF page = QRectF(rect()).adjusted(24, 24, -24, -24);
        p.fillRect(page, QColor(Qt::white));
        p.setPen(QPen(QColor(0xD8, 0xE2, 0xEC), 1));
        for (qreal y = page.top() + 48; y < page.bottom() - 16; y += 28)
            p.drawLine(QPointF(page.left() + 20, y), QPointF(page.right() - 20, y));
        p.setPen(QColor(0x44, 0x4C, 0x56));
        p.drawText(page.adjusted(20, 12, 0, 0), Qt::AlignLeft | Qt::AlignTop, options_.id);
    }

private:
    WorkspacePaneOptions options_;
};

// The page search card's stand-in: a title, a field and a grid of empty tiles.
class StandInSearchCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(role(this, &series::ColorScheme::onSurface));
        QFont f = font();
        f.setPixelSize(17);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 12, width(), 28), Qt::AlignCenter, QStringLiteral("ページを検索"));
        p.setPen(Qt::NoPen);
        p.setBrush(role(this, &series::ColorScheme::surfaceContainerHigh));
        p.drawRoundedRect(QRectF(20, 52, width() - 40, 44), 14, 14);
        const double tile = (width() - 40 - 16) / 2.0;
        for (int i = 0; i < 4; ++i) {
            const QRectF r(20 + (i % 2) * (tile + 16), 112 + (i / 2) * (tile / 0.82 * 0.6 + 16), tile,
                           tile / 0.82 * 0.6);
            p.drawRoundedRect(r, 12, 12);
        }
    }
};

}  // namespace

// The picker at the top level: the open coach card's row, "すべてのノート", the create
// tile, the folders and every notebook, the asking pane's notebook marked "表示中".
GALLERY_SCENE("split-note-picker") { return pickerScene(scene, std::nullopt, true, false); }

// Inside the folder "数学": the up-folder button, its two subfolders and its notebooks.
GALLERY_SCENE("split-note-picker-folder") { return pickerScene(scene, std::nullopt, false, true); }

// On a screen lower than 500 the tiles are wider than high.
GALLERY_SCENE("split-note-picker-short") { return pickerScene(scene, QSize(1000, 460), false, false); }

// Two panes; the page search open under the search button of the selected pane's chrome,
// with a stand-in card, while a page dragged out of a rail proposes the lower half of the
// right pane.
GALLERY_SCENE("workspace-search-chrome") {
    EditorWorkspace::setPaneFactory([](QWidget* parent, const WorkspacePaneOptions& options) -> WorkspacePane* {
        return new RuledPane(parent, options);
    });
    EditorWorkspace::setPageSearchCardFactory(
        [](QWidget* parent, const PageSearchCardOptions&) -> QWidget* { return new StandInSearchCard(parent); });
    QList<NotePagePtr> pages;
    for (int i = 0; i < 3; ++i)
        pages << std::make_shared<NotePage>();
    auto note = std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = pages});
    auto* workspace = new EditorWorkspace(note, nullptr, 0);
    workspace->resize(scene.size);
    workspace->attach(note, 1, {QString::fromLatin1(EditorWorkspace::kFirstPane), DockAxis::Horizontal, false, {}});
    EditorWorkspace::setPaneFactory({});
    scene.settle = [workspace, note] {
        workspace->setState();
        QApplication::processEvents();
        const QPointF origin = workspace->dock().bounds().topLeft();
        workspace->setSearchAnchor(QRectF(origin + QPointF(workspace->width() / 2.0 - 160, 16), QSizeF(48, 48)));
        workspace->toggleSearch();
        workspace->pageDragged(QStringLiteral("note-1"), note->pages[2]->id,
                               origin + QPointF(workspace->width() * 0.75, workspace->height() - 30.0));
        QApplication::processEvents();
        workspace->buildChrome();
        settleGlass();
        EditorWorkspace::setPageSearchCardFactory({});
    };
    return workspace;
}
