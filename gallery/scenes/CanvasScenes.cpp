// Scenes of the kit's canvas host: a written page at the fitted size with a stroke being
// written, and the same page zoomed with an anchored toolbar held inside the viewport.

#include "gallery/GalleryScene.h"

#include "corvelle_ui/canvas/CanvasAnchoredWidget.h"
#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "ink/InkPainter.h"
#include "model/NotePage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <cmath>
#include <memory>

namespace {

using namespace notes;

constexpr double kPageWidth = 800;
constexpr double kPageHeight = 1132;

std::shared_ptr<NotePage> writtenPage() {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = "grid", .width = kPageWidth, .height = kPageHeight});
    for (int i = 0; i < 1800; ++i) {
        const int line = i / 60;
        const double x = 60 + (i % 60) * 11.5;
        const double y = 80 + line * 32;
        QList<QPointF> points;
        for (int k = 0; k < 10; ++k) {
            const double t = k / 9.0;
            points.append(QPointF(x + 8 * t + 2 * std::sin(t * 6 + i), y + 9 * std::sin(t * 4 + i * 0.37)));
        }
        page->ink.append(std::make_shared<Ink>(points, 0xFF1B2631, 1.6, InkOptions{.z = i + 1, .smooth = true}));
    }
    return page;
}

class InkPageNode : public series::CanvasNode {
public:
    InkPageNode(std::shared_ptr<const NotePage> page, InkPainterOptions options)
        : paper_(options.drawPaper), painter_(std::move(page), std::move(options)) {
        setBounds(QRectF(0, 0, kPageWidth, kPageHeight));
        setRetained(true);
    }
    void paint(QPainter& painter, const series::CanvasPaintContext&) override {
        if (paper_)
            painter.fillRect(bounds(), Qt::white);
        painter_.paint(painter, QSizeF(kPageWidth, kPageHeight));
    }

private:
    bool paper_;
    InkPainter painter_;
};

class LiveStrokeNode : public series::CanvasNode {
public:
    LiveStrokeNode() {
        setBounds(QRectF(0, 0, kPageWidth, kPageHeight));
        setLive(true);
        setPointerPolicy(series::PointerPolicy::Ignore);
    }
    void paint(QPainter& painter, const series::CanvasPaintContext&) override {
        QPainterPath path(QPointF(120, 700));
        for (int i = 1; i <= 60; ++i)
            path.lineTo(120 + i * 9, 700 + 40 * std::sin(i / 6.0));
        painter.setPen(QPen(QColor(0xFF1F5FBF), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
};

series::CanvasHost* pageCanvas(gallery::SceneContext& scene) {
    auto* host = new series::CanvasHost;
    // The theme is known once the host sits in the gallery's themed host.
    scene.settle = [host] { host->setBackground(QColor::fromRgba(series::SeriesTheme::of(host).colorScheme.surface)); };
    const double fit = std::clamp((scene.size.height() - 8) / kPageHeight, 0.01, 10.0);
    const double left = (scene.size.width() - kPageWidth * fit) / 2;
    host->root()->setTransform(QTransform::fromScale(fit, fit) * QTransform::fromTranslate(left, 4));
    const auto page = writtenPage();
    auto* paper = host->root()->addChild(std::make_unique<InkPageNode>(page, InkPainterOptions{.drawInk = false}));
    paper->setPointerPolicy(series::PointerPolicy::Opaque);
    auto* ink = host->root()->addChild(std::make_unique<InkPageNode>(page, InkPainterOptions{.drawPaper = false}));
    ink->setPointerPolicy(series::PointerPolicy::Ignore);
    host->root()->addChild(std::make_unique<LiveStrokeNode>());
    return host;
}

}  // namespace

GALLERY_SCENE("canvas page with a stroke being written") {
    return pageCanvas(scene);
}

GALLERY_SCENE("canvas page at zoom 5 with a clamped toolbar") {
    series::CanvasHost* host = pageCanvas(scene);
    auto* toolbar = new QWidget;
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(6, 6, 6, 6);
    for (const char* label : {"切り取り", "コピー", "削除"})
        row->addWidget(new QPushButton(QString::fromUtf8(label)));
    toolbar->setAutoFillBackground(true);
    toolbar->adjustSize();
    auto* anchored = new series::CanvasAnchoredWidget(host, toolbar);
    // Anchored near the page's bottom right corner: far off screen at zoom 5.
    anchored->setAnchor(QPointF(760, 1100), host->root()->children().front().get());
    anchored->setScreenOffset(QPointF(-toolbar->width() / 2.0, -toolbar->height() - 12));
    const QPointF center(scene.size.width() / 2.0, scene.size.height() / 2.0);
    host->setViewTransform(QTransform::fromTranslate(-center.x(), -center.y()) * QTransform::fromScale(5, 5) *
                           QTransform::fromTranslate(center.x(), center.y()));
    return host;
}
