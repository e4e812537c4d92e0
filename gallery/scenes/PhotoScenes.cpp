// Scenes of PDF pages and photos on the editor's canvas: a PDF page under ink, the same page
// while only its preview is at hand, photo objects, and a photo just dropped (selected).

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "documents/ImageHandle.h"
#include "documents/PdfEngine.h"
#include "documents/PdfPageWarmup.h"
#include "documents/PdfRasterCache.h"
#include "editor/EditorObservables.h"
#include "editor/EditorSelection.h"
#include "editor/NoteImageNode.h"
#include "editor/NoteObjectNode.h"
#include "editor/PageCanvas.h"
#include "editor/PdfPageSurfaceNode.h"
#include "engine/Futures.h"
#include "ink/CommittedInkLayer.h"
#include "ink/LiveInkCache.h"
#include "model/Ink.h"
#include "model/NoteText.h"
#include "model/Notebook.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace {

using namespace notes;

// A one-page A4 handout with a title, ruled boxes and a chart-like figure.
QByteArray handoutPdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.setPen(QPen(QColor(0x24, 0x3c, 0x37), 2));
    QFont title = painter.font();
    title.setPixelSize(28);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRectF(48, 48, 500, 40), QStringLiteral("Cell biology — handout 3"));
    QFont body = title;
    body.setPixelSize(13);
    body.setBold(false);
    painter.setFont(body);
    for (int i = 0; i < 8; ++i)
        painter.drawText(QRectF(48, 110 + i * 22, 500, 20),
                         QStringLiteral("%1. Membrane transport, osmosis and the sodium pump").arg(i + 1));
    painter.setPen(QPen(QColor(0x6c, 0x94, 0xb4), 1.5));
    painter.drawRect(QRectF(48, 310, 500, 220));
    for (int i = 0; i < 10; ++i)
        painter.fillRect(QRectF(70 + i * 47, 520 - (i * 37 % 180) - 20, 30, (i * 37 % 180) + 20),
                         QColor(0x85, 0xa9, 0x9c));
    painter.setPen(QPen(QColor(0x99, 0x99, 0x99), 1));
    for (int i = 0; i < 10; ++i)
        painter.drawLine(QPointF(48, 580 + i * 24), QPointF(548, 580 + i * 24));
    painter.end();
    return bytes;
}

// A photo-like picture: a sky, a hill and a sun.
QByteArray photoBytes(QSize size, QColor sky, const char* format = "JPEG") {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, sky);
    gradient.setColorAt(1, sky.lighter(170));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(0x4f, 0x8a, 0x5b));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(-size.width() * 0.2, size.height() * 0.6, size.width() * 1.4, size.height()));
    painter.setBrush(QColor(0xff, 0xd0, 0x5a));
    painter.drawEllipse(QPointF(size.width() * 0.75, size.height() * 0.28), size.height() * 0.12,
                        size.height() * 0.12);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

InkPtr handwriting(QPointF from, double width, quint32 color) {
    QList<QPointF> points;
    for (int i = 0; i <= 60; ++i) {
        const double t = i / 60.0;
        points << from + QPointF(t * width, 14 * std::sin(t * 18) + 6 * std::sin(t * 5));
    }
    return std::make_shared<Ink>(points, color, 3.0);
}

// A canvas with what the editor would hand it.
class SceneCanvas : public PageCanvas {
public:
    SceneCanvas(NotebookPtr notebook, PdfDocumentPtr pdf) : notebook_(std::move(notebook)) {
        input_.pages = notebook_->pages;
        input_.tool = Tool::hand;
        input_.penKind = PenKind::pen;
        input_.liveRepaint = &liveRepaint_;
        input_.liveCache = &liveCache_;
        input_.committedInk = &committedInk_;
        input_.pdfDocument = std::move(pdf);
        build(input_);
    }
    ~SceneCanvas() override { root()->clearChildren(); }

    void selectLastPhoto() {
        const NotePagePtr page = notebook_->pages.first();
        const NoteTextPtr photo = page->texts.last();
        selection_.select({}, {photo});
        selection_.setSelectionRect(QRectF(photo->x, photo->y, photo->width, photo->height));
        input_.selection = &selection_;
        build(input_);
    }

private:
    NotebookPtr notebook_;
    PageCanvasInput input_;
    RepaintCounter liveRepaint_;
    LiveInkCache liveCache_;
    CommittedInkRetainer committedInk_;
    EditorSelection selection_;
};

// Lets the event loop run until `done` holds (at most five seconds).
void runUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

// Lets the event loop run for a while (frames, posted repaints).
void runFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

PdfDocumentPtr openHandout() {
    static QByteArray bytes = handoutPdf();
    QFuture<PdfDocumentPtr> opening = openPdfDocumentWhenReady(bytes);
    runUntil([&] { return opening.isFinished(); });
    try {
        return opening.result();
    } catch (...) {
        return nullptr;
    }
}

NotebookPtr pdfNotebook() {
    auto page = std::make_shared<NotePage>(NotePageOptions{.width = 595, .height = 842, .pdfPage = 1});
    page->ink.append(handwriting({80, 268}, 300, 0xFFD0342C));
    page->ink.append(handwriting({330, 640}, 200, 0xFF243C37));
    return std::make_shared<Notebook>(QStringLiteral("PDF"), NotebookOptions{.pages = {page}});
}

NotebookPtr photoNotebook(bool dropped) {
    auto page = std::make_shared<NotePage>();
    page->ink.append(handwriting({80, 120}, 420, 0xFF243C37));
    page->texts.append(std::make_shared<NoteText>(
        QString(), 0xFF243C37, 80, 200,
        NoteTextOptions{.z = page->nextZ(), .width = 360, .height = 270,
                        .photo = photoBytes({1600, 1200}, QColor(0x6c, 0x94, 0xb4))}));
    auto turned = std::make_shared<NoteText>(
        QString(), 0xFF243C37, 420, 560,
        NoteTextOptions{.z = page->nextZ(), .width = 240, .height = 320,
                        .photo = photoBytes({900, 1200}, QColor(0xbc, 0x8d, 0x61), "PNG")});
    turned->angle = 0.12;
    page->texts.append(turned);
    if (dropped)
        page->texts.append(std::make_shared<NoteText>(
            QString(), 0xFF243C37, 120, 820,
            NoteTextOptions{.z = page->nextZ(), .width = 300, .height = 200,
                            .photo = photoBytes({600, 400}, QColor(0x89, 0x63, 0xa1), "PNG")}));
    return std::make_shared<Notebook>(QStringLiteral("写真"), NotebookOptions{.pages = {page}});
}

bool photosDecoded(PageCanvas* canvas) {
    for (series::CanvasNode* node : canvas->pageLayerNodes())
        if (auto* object = dynamic_cast<NoteObjectNode*>(node); object && object->photo())
            if (!object->photo()->model() || object->photo()->picture().isNull())
                return false;
    return true;
}

}  // namespace

GALLERY_SCENE("editor-pdf-page") {
    PdfDocumentPtr pdf = openHandout();
    auto* canvas = new SceneCanvas(pdfNotebook(), pdf);
    scene.settle = [canvas] {
        runUntil([canvas] {
            PdfPageSurfaceNode* node = canvas->pdfNode();
            return node && !node->model().image().isNull() && node->model().lastRequestedSize() &&
                   node->model().image().width() >= node->model().lastRequestedSize()->width();
        });
        canvas->update();
        runFor(200);
    };
    return canvas;
}

GALLERY_SCENE("editor-pdf-preview") {
    PdfDocumentPtr pdf = openHandout();
    // Only the warm-up's small preview is at hand: the sharp render is not there yet.
    PdfRasterCache::shared().clear();
    auto warmup = std::make_shared<PdfPageWarmup>(pdf);
    QFuture<void> warmed = warmup->done();
    runUntil([&] { return warmed.isFinished(); });
    PdfPageSurfaceInputs inputs;
    inputs.document = pdf;
    inputs.pageNumber = 1;
    PdfPageSurfaceServices services;
    services.renderer = [](const PdfDocumentPtr&, int, QSize) { return engine::readyFuture(ImageHandle()); };
    auto* host = new series::CanvasHost;
    auto* node = host->root()->addChild(std::make_unique<PdfPageSurfaceNode>(inputs, services));
    node->setBox(QSizeF(595, 842) * 0.85);
    node->setTransform(QTransform::fromTranslate(1280 / 2.0 - 595 * 0.85 / 2, 24));
    scene.settle = [host] {
        // A ground of the scene's theme that sets the page apart.
        host->setBackground(QColor::fromRgba(series::SeriesTheme::of(host).colorScheme.surfaceContainer));
        host->update();
        runFor(300);
    };
    return host;
}

GALLERY_SCENE("editor-photo-objects") {
    auto* canvas = new SceneCanvas(photoNotebook(false), nullptr);
    scene.settle = [canvas] {
        runUntil([canvas] { return photosDecoded(canvas); });
        canvas->update();
        runFor(200);
    };
    return canvas;
}

GALLERY_SCENE("editor-photo-dropped") {
    auto* canvas = new SceneCanvas(photoNotebook(true), nullptr);
    canvas->selectLastPhoto();
    scene.settle = [canvas] {
        runUntil([canvas] { return photosDecoded(canvas); });
        canvas->update();
        runFor(200);
    };
    return canvas;
}
