// Scenes of the kit's canvas host: a written page at the fitted size with a stroke being
// written, and the same page zoomed with an anchored toolbar held inside the viewport.

#include "gallery/GalleryScene.h"

#include "corvelle_ui/canvas/CanvasAnchoredWidget.h"
#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "ink/InkPainter.h"
#include "model/NotePage.h"
#include "tests/support/InkPageNode.h"
#include "tests/support/SampleInkPage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <cmath>
#include <memory>

namespace {

using namespace notes;

// Page size in page units, shared by the sample page, the live stroke's bounds and the fit
// computation, which have to agree for the layers to cover each other.
constexpr double kPageWidth = 800;
constexpr double kPageHeight = 1132;

// Makes a new page on each call. pageCanvas calls it once and hands the same page to both layers,
// so paper and ink match.
std::shared_ptr<NotePage> writtenPage() {
    return testing_support::sampleInkPage({
        .pageWidth = kPageWidth,
        .pageHeight = kPageHeight,
        .count = 1800,
        .perLine = 60,
        .step = 11.5,
        .lineHeight = 32,
        .origin = QPointF(60, 80),
        .pointsPerStroke = 10,
        .strokeWidth = 8,
        .swing = 9,
        .across = 6,
        .along = 4,
        .phase = 0.37,
    });
}

// The page's paper (on a white sheet) or its ink, kept as a raster.
std::unique_ptr<testing_support::InkPageNode> pageLayer(std::shared_ptr<const NotePage> page, InkPainterOptions options) {
    auto layer = std::make_unique<testing_support::InkPageNode>(std::move(page), std::move(options), true);
    layer->setRetained(true);
    return layer;
}

// Plays the part of the stroke under the pen: a node of its own above the paper and ink, marked
// live, so it can be repainted without touching their kept rasters.
class LiveStrokeNode : public series::CanvasNode {
public:
    LiveStrokeNode() {
        setBounds(QRectF(0, 0, kPageWidth, kPageHeight));
        setLive(true);
        setPointerPolicy(series::PointerPolicy::Ignore);
    }
    void paint(QPainter& painter, const series::CanvasPaintContext&) override {
        // Sixty segments of 9 units lead from x 120 to 660, swinging 40 units around y 700. The
        // wave stays inside the bounds set in the constructor, which must grow with it if it is
        // made larger.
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
    // Fits the height with 4 px free above and below: a scene 800 high gives 792 / 1132, about
    // 0.70. The lower limit keeps the scale positive when the height is 8 or less.
    const double fit = std::clamp((scene.size.height() - 8) / kPageHeight, 0.01, 10.0);
    const double left = (scene.size.width() - kPageWidth * fit) / 2;
    // Qt applies the left factor first, so the page is scaled and then moved; `left` and 4 are
    // therefore scene pixels, not page units.
    host->root()->setTransform(QTransform::fromScale(fit, fit) * QTransform::fromTranslate(left, 4));
    const auto page = writtenPage();
    // Children are added from bottom to top: paper, ink, live stroke. The zoom scene takes the
    // first child as its anchor node, so the paper has to stay first.
    auto* paper = host->root()->addChild(pageLayer(page, InkPainterOptions{.drawInk = false}));
    // The paper is the layer meant to receive the pointer; the two above it are set to ignore it.
    paper->setPointerPolicy(series::PointerPolicy::Opaque);
    auto* ink = host->root()->addChild(pageLayer(page, InkPainterOptions{.drawPaper = false}));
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
    // The offset below uses the toolbar's width and height, so its size must be settled first.
    toolbar->adjustSize();
    auto* anchored = new series::CanvasAnchoredWidget(host, toolbar);
    // Anchored near the page's bottom right corner: far off screen at zoom 5.
    anchored->setAnchor(QPointF(760, 1100), host->root()->children().front().get());
    // Centres the toolbar on the anchor and leaves 12 px between them: a 200 by 40 toolbar is
    // shifted by -100, -52.
    anchored->setScreenOffset(QPointF(-toolbar->width() / 2.0, -toolbar->height() - 12));
    const QPointF center(scene.size.width() / 2.0, scene.size.height() / 2.0);
    // Moves the centre to the origin, scales, and moves it back, so the middle of the view stays
    // put. In a 1280 by 800 scene the anchor goes from about 892, 774 to 1899, 2268, well outside,
    // and the toolbar has to be held at the edge.
    host->setViewTransform(QTransform::fromTranslate(-center.x(), -center.y()) * QTransform::fromScale(5, 5) *
                           QTransform::fromTranslate(center.x(), center.y()));
    return host;
}
