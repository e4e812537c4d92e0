// Scenes of the workspace dock: three panes and their dividers while a page is dragged
// toward a pane, with the drop preview showing the half it would take; and the floating
// coach card over a workspace, floating and docked (a guest chat read from a file in a
// temporary folder; nothing is sent).

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "engine/Futures.h"
#include "coach/NotesCoachPanel.h"
#include "model/LocalStore.h"
#include "workspace/DockPreview.h"
#include "workspace/FloatingNotesCards.h"
#include "workspace/EditorWorkspace.h"
#include "workspace/WorkspaceDock.h"
#include "workspace/WorkspacePane.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QResizeEvent>

namespace {

using namespace gallery;

// Paints the dock's panes as ruled pages and its dividers as grips; lays the dock out on
// every resize and keeps the preview over its whole area.
class DockedPanes : public QWidget {
public:
    explicit DockedPanes(QPointF dragPoint) : dragPoint_(dragPoint) {
        dock_ = new notes::WorkspaceDock(this);
        dock_->layout(QRectF(0, 0, 1280, 800));
        dock_->attach(QStringLiteral("note-1"), {QStringLiteral("note-0"), notes::DockAxis::Horizontal, false, {}});
        dock_->attach(QStringLiteral("coach"), {QStringLiteral("note-1"), notes::DockAxis::Vertical, false, {}});
        preview_ = new notes::DockPreview(dock_, QStringLiteral("page"), QPointF(0, 0), this);
        connect(dock_, &notes::WorkspaceDock::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        dock_->layout(QRectF(QPointF(0, 0), QSizeF(event->size())));
        preview_->setGeometry(rect());
        dock_->drag(QStringLiteral("page"), dragPoint_);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), role(this, &series::ColorScheme::surfaceContainerLow));
        for (const auto& [id, pane] : dock_->paneRects()) {
            const QRectF page = pane.adjusted(16, 16, -16, -16);
            p.fillRect(page, id == QLatin1String("coach") ? role(this, &series::ColorScheme::surfaceContainerHigh)
                                                          : QColor(Qt::white));
            p.setPen(QPen(QColor(0xD8, 0xE2, 0xEC), 1));
            for (qreal y = page.top() + 48; y < page.bottom() - 16; y += 28)
                p.drawLine(QPointF(page.left() + 20, y), QPointF(page.right() - 20, y));
            p.setPen(role(this, &series::ColorScheme::onSurfaceVariant));
            p.drawText(page.adjusted(20, 12, 0, 0), Qt::AlignLeft | Qt::AlignTop, id);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(role(this, &series::ColorScheme::outlineVariant));
        for (const notes::DockDivider& divider : dock_->dividers()) {
            const QPointF c = divider.rect.center();
            const bool across = divider.branch->axis == notes::DockAxis::Horizontal;
            p.drawRoundedRect(across ? QRectF(c.x() - 2, c.y() - 24, 4, 48) : QRectF(c.x() - 24, c.y() - 2, 48, 4), 2, 2);
        }
    }

private:
    QPointF dragPoint_;
    notes::WorkspaceDock* dock_ = nullptr;
    notes::DockPreview* preview_ = nullptr;
};

// A pane standing in for an editor: a ruled page with the pane's id; the selected pane's
// chrome is one pill at the top centre of the workspace.
class RuledPane : public QWidget, public notes::WorkspacePane {
public:
    RuledPane(QWidget* parent, notes::WorkspacePaneOptions options) : QWidget(parent), options_(std::move(options)) {}

    QWidget* widget() const override { return const_cast<RuledPane*>(this); }
    notes::NotebookPtr notebook() const override { return options_.notebook; }
    QFuture<bool> prepareToClose(bool) override { return engine::readyFuture(true); }
    void useToolsFrom(notes::WorkspacePane&) override {}
    void makeLastActive() override {}
    void refreshSharedPage() override {}
    void closeRailForSplit() override {}
    bool pageRailOpen() const override { return false; }
    std::optional<QRectF> openPageRailBounds() const override { return std::nullopt; }
    bool writing() const override { return true; }
    QWidget* chrome(QWidget* parent, const series::SeriesMedia& media) override {
        auto* container = new QWidget(parent);
        auto* pill = new ChromePill(container, options_.id);
        pill->setGeometry(int(media.size.width() / 2 - 120), 16, 240, 48);
        return container;
    }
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
    class ChromePill : public QWidget {
    public:
        ChromePill(QWidget* parent, QString id) : QWidget(parent), id_(std::move(id)) {}

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(role(this, &series::ColorScheme::surfaceContainerHigh));
            p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            p.setPen(role(this, &series::ColorScheme::onSurface));
            p.drawText(rect(), Qt::AlignCenter, id_);
        }

    private:
        QString id_;
    };

    notes::WorkspacePaneOptions options_;
};

// A workspace of `count` ruled panes: two columns, each stacked when there are more.
QWidget* ruledWorkspace(int count) {
    notes::EditorWorkspace::setPaneFactory(
        [](QWidget* parent, const notes::WorkspacePaneOptions& options) -> notes::WorkspacePane* {
            return new RuledPane(parent, options);
        });
    auto note = std::make_shared<notes::Notebook>(QStringLiteral("ノート"),
                                                  notes::NotebookOptions{.pages = {std::make_shared<notes::NotePage>()}});
    auto* workspace = new notes::EditorWorkspace(note, nullptr, 0);
    workspace->resize(1280, 800);
    const QString first = QString::fromLatin1(notes::EditorWorkspace::kFirstPane);
    const notes::DockProposal places[] = {
        {first, notes::DockAxis::Horizontal, false, {}},
        {first, notes::DockAxis::Vertical, false, {}},
        {QStringLiteral("note-1"), notes::DockAxis::Vertical, false, {}},
    };
    for (int i = 0; i + 1 < count; ++i)
        workspace->attach(note, 0, places[i]);
    workspace->selectPane(first);
    workspace->buildChrome();
    notes::EditorWorkspace::setPaneFactory({});
    return workspace;
}

// Opens the coach card over the workspace's first pane with a short guest chat; `docked`
// docks it to the right of the first pane.
QWidget* coachCardOver(SceneContext& scene, int panes, bool docked) {
    notes::FloatingNotesCards::closeAll();
    auto* workspace = static_cast<notes::EditorWorkspace*>(ruledWorkspace(panes));
    static QTemporaryDir folders;
    static int count = 0;
    const QString folder = folders.path() + QStringLiteral("/card-%1").arg(++count);
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/notes_guest_coach.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(R"json([
          {"role":"user","content":"三角形の面積の公式を教えて","created_at":"2025-01-04T15:30:00Z"},
          {"role":"assistant","content":"底辺を \\(a\\)、高さを \\(h\\) とすると面積は \\(\\frac{1}{2}ah\\) です。","created_at":"2025-01-04T15:30:01Z"}
        ])json");
    file.close();
    QPointer<notes::NotesCoachPanel> panel;
    // As after the workspace's first frame: the card goes beneath the chrome.
    workspace->dock().setOverlay(workspace->ownOverlay());
    const QString first = QString::fromLatin1(notes::EditorWorkspace::kFirstPane);
    (void)notes::showFloatingNotesCard(
        workspace->pane(first) ? workspace->pane(first) : workspace,
        [&panel, folder](notes::FloatingCardClose close, notes::FloatingCardMove move) -> QWidget* {
            notes::NotesCoachPanelSteps steps;
            steps.onClose = std::move(close);
            steps.onMove = std::move(move);
            auto* chat = new notes::NotesCoachPanel(steps);
            notes::LocalStoreOptions options;
            options.supportFolder = [folder] { return folder; };
            chat->setGuestStore(std::make_shared<notes::LocalStore>(options));
            panel = chat;
            return chat;
        });
    if (docked) {
        // The dock reads the screen as it is now, as a drop would.
        workspace->dock().setScreenSize(QSizeF(workspace->size()));
        workspace->dock().attach(QStringLiteral("coach"), {first, notes::DockAxis::Horizontal, false, {}});
    }
    scene.settle = [panel] {
        QElapsedTimer waited;
        waited.start();
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        } while (panel && (panel->loading() || !panel->status()) && waited.elapsed() < 5000);
        QApplication::processEvents();
    };
    return workspace;
}

}  // namespace

// The coach card floating near the top right over two panes, with its shadow and corner.
GALLERY_SCENE("floating coach card") { return coachCardOver(scene, 2, false); }

// The coach card docked as the right pane beside a note: square, no shadow, no corner.
GALLERY_SCENE("coach card docked") { return coachCardOver(scene, 1, true); }

// Two panes side by side, the first selected: its chrome over both, one divider between.
GALLERY_SCENE("workspace-two-panes") { return ruledWorkspace(2); }

// Four panes in two stacked columns, with three dividers.
GALLERY_SCENE("workspace-four-panes") { return ruledWorkspace(4); }

// A page held over the middle of the left pane proposes its right half.
GALLERY_SCENE("workspace-dock-page-drop") { return new DockedPanes(QPointF(450, 400)); }

// A page held near the bottom edge of the coach pane proposes docking below it.
GALLERY_SCENE("workspace-dock-edge-drop") { return new DockedPanes(QPointF(1000, 780)); }
