// Scenes of the workspace dock: three panes and their dividers while a page is dragged
// toward a pane, with the drop preview showing the half it would take.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "workspace/DockPreview.h"
#include "workspace/WorkspaceDock.h"

#include <QPainter>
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

}  // namespace

// A page held over the middle of the left pane proposes its right half.
GALLERY_SCENE("workspace-dock-page-drop") { return new DockedPanes(QPointF(450, 400)); }

// A page held near the bottom edge of the coach pane proposes docking below it.
GALLERY_SCENE("workspace-dock-edge-drop") { return new DockedPanes(QPointF(1000, 780)); }
