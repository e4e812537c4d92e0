// Scenes of the pen dock: every nib in the dock's two slot sizes, the dock on the top and
// the left edge with its current pen raised, and its card open and opening.

#include "gallery/GalleryScene.h"

#include "editor/PenDock.h"
#include "editor/PenNib.h"
#include "editor/SavedPen.h"
#include "shell/NotesAppearance.h"

#include <QPainter>

namespace {

using namespace notes;

const quint32 kColors[] = {0xFF243C37, 0xFFD32F2F, 0xFF1565C0, 0x80FF9800};

// Every kind in a row per colour: first at 24 x 40, then at 24 x 58.
class NibSheet : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        QList<DockEntryKind> kinds = SavedPen::kinds();
        kinds << DockEntryKind::eraserStroke << DockEntryKind::eraserPartial << DockEntryKind::laser;
        QStringList labels;
        for (const DockEntryKind kind : kinds)
            labels << dockEntryName(kind);
        // A stroke of a kind no pen writes with stands for itself with the pen's nib.
        kinds << DockEntryKind::pen;
        labels << QStringLiteral("unknown");
        p.setPen(palette().color(QPalette::WindowText));
        QFont font = p.font();
        font.setPixelSize(10);
        p.setFont(font);
        const double step = 64;
        for (qsizetype k = 0; k < kinds.size(); ++k)
            p.drawText(QRectF(40 + k * step - 12, 16, step, 16), Qt::AlignLeft, labels[k]);
        double y = 44;
        for (double length : {40.0, 58.0}) {
            for (quint32 color : kColors) {
                for (qsizetype k = 0; k < kinds.size(); ++k)
                    paintPenNib(p, QRectF(40 + k * step, y, 24, length), kinds[k], color);
                y += length + 16;
            }
            y += 12;
        }
    }
};

// A dock over a plain page backdrop, on the given edge, with the fountain pen current.
// With a card open, `settleMs` after the tap (the card grows for 220 ms).
QWidget* dockScene(gallery::SceneContext& scene, const QString& edge, bool openCard, int settleMs = 600) {
    NotesAppearance& settings = NotesAppearance::instance();
    settings.resetForTesting();
    settings.penDock = edge;
    settings.penDockAlong = 0.5;
    auto* host = new QWidget;
    host->setAutoFillBackground(true);
    PenDockFields fields;
    fields.penKind = PenKind::fountain;
    fields.penColor = 0xFF1565C0;
    auto* dock = new PenDock(fields, host);
    dock->setGeometry(QRect(QPoint(), scene.size));
    scene.settle = [&scene, dock, host, openCard, settleMs] {
        dock->setGeometry(host->rect());
        if (openCard)
            dock->select(dock->currentId());
        scene.driver->advanceBy(settleMs);
    };
    return host;
}

}  // namespace

GALLERY_SCENE("pen-nibs") { return new NibSheet; }
GALLERY_SCENE("pen-dock-top") { return dockScene(scene, QStringLiteral("top"), false); }
GALLERY_SCENE("pen-dock-left") { return dockScene(scene, QStringLiteral("left"), false); }
GALLERY_SCENE("pen-dock-card") { return dockScene(scene, QStringLiteral("top"), true); }
// Half-way through its opening the card is drawn smaller, about its slot, and paler.
GALLERY_SCENE("pen-dock-card-opening") { return dockScene(scene, QStringLiteral("top"), true, 60); }
