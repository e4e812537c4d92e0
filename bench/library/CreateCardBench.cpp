// Making pages in the create card: a scanner handle drag (the move and the repaint of the
// image area) over a 12-megapixel photo against a 1-megapixel one, whose costs should
// stay within a fifth of each other, as the screen only ever holds a bounded decode; and
// importing a 300-page PDF against a 30-page one, which should grow no faster than the
// pages (at most 11 times).

#include "BenchAwait.h"
#include "design/CornerScanner.h"
#include "library/CreateLibraryCard.h"
#include "tests/documents/PdfCraft.h"

#include "engine/Futures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using bench_support::await;

QByteArray photoOfMegapixels(int megapixels) {
    const int width = int(std::sqrt(megapixels * 1'000'000.0 * 4 / 3));
    QImage image(width, width * 3 / 4, QImage::Format_RGB32);
    image.fill(QColor(0x6b, 0x55, 0x44));
    QPainter(&image).fillRect(image.rect().adjusted(width / 8, width / 8, -width / 8, -width / 8), Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

void scannerHandleDrag(benchmark::State& state) {
    notes::CornerScanner scanner(photoOfMegapixels(int(state.range(0))));
    scanner.resize(1000, 800);
    while (scanner.decoding())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QImage canvas(scanner.area()->size(), QImage::Format_ARGB32_Premultiplied);
    double step = 3;
    for (auto _ : state) {
        scanner.dragCorner(0, QPointF(step, step));
        step = -step;
        QPainter painter(&canvas);
        scanner.area()->render(&painter);
    }
}
BENCHMARK(scannerHandleDrag)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

void importPdfIntoCard(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(doctest::craftPdf(
            QList<doctest::CraftedPdfPage>(int(state.range(0)), doctest::CraftedPdfPage{QSizeF(595.28, 841.89)})));
    }
    notes::CreateLibraryCardPorts ports = notes::CreateLibraryCardPorts::platform();
    ports.pickFiles = [path](QWidget*, const QString&) { return engine::readyFuture(QStringList{path}); };
    for (auto _ : state) {
        notes::CreateLibraryCard card({}, ports);
        await(card.importMedia(QStringLiteral("pdf")));
        if (card.imported().pages.size() != state.range(0))
            state.SkipWithError("the pages were not imported");
    }
}
BENCHMARK(importPdfIntoCard)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
