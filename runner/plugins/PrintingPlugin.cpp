/*
 * Prints a PDF that arrives over the printing channel. The handler first opens the bytes as a
 * trial, then shows the dialog, then gives the printer set up there to PrintPdfPages, which opens
 * the bytes anew and paints them page by page. Thanks to that order nobody is asked for a printer
 * for a document that cannot be opened. Each path through the handler replies exactly once.
 */
#include "runner/plugins/PdfPrinting.h"
#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QBuffer>
#include <QCborArray>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace quillvane {

namespace {

// Opens the bytes as a PDF document; false when they are not one.
bool openPdf(QPdfDocument& document, QBuffer& buffer, QString* error) {
    buffer.open(QIODevice::ReadOnly);
    document.load(&buffer);
    // Refusing a document without pages lets PrintPdfPages rely on count - 1 being at least 0.
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
        if (error)
            *error = QStringLiteral("The document is not a readable PDF");
        return false;
    }
    return true;
}

}  // namespace

bool PrintPdfPages(QPrinter& printer, const QByteArray& pdf, QString* error) {
    // The document reads from the buffer, and the buffer from these bytes, so they are declared in
    // this order: destruction runs backwards and the document goes first.
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    QPdfDocument document;
    if (!openPdf(document, buffer, error))
        return false;

    const int count = document.pageCount();
    int first = 0;
    int last = count - 1;
    // Printer pages count from 1, with 0 for "not set"; indices count from 0. Of 10 pages, the
    // range 3 to 5 gives indices 2 to 4, and 8 to 20 gives 7 to 9.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, count - 1);
        // With `first` as the lower bound the range is never empty: from 5 to 2 prints page 5
        // alone.
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : count - 1, first, count - 1);
    }

    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("The printer cannot be painted on");
        return false;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int deviceDpi = std::max(1, printer.resolution());
    // A 1200 dpi printer gets a 300 dpi raster, which is enlarged when painted; this bounds the
    // memory for a page.
    const int dpi = std::min(deviceDpi, kPrintMaxDpi);
    for (int index = first; index <= last; ++index) {
        // begin() has already opened the first sheet, so a new one is asked for only between
        // pages. The test is against `first`, as a range need not start at 0.
        if (index > first && !printer.newPage()) {
            if (error)
                *error = QStringLiteral("The printer refused a new page");
            painter.end();
            return false;
        }
        const QSizeF points = document.pagePointSize(index);
        // The sheet is already open at this point, so a page without a size comes out blank.
        if (points.isEmpty())
            continue;
        // A point is 1/72 inch: 595 x 842 points at 300 dpi become 2479 x 3508 pixels. The lower
        // bound of 1 keeps tiny pages from rounding to nothing.
        const QSize pixels(std::max(1, int(std::lround(points.width() / 72.0 * dpi))),
                           std::max(1, int(std::lround(points.height() / 72.0 * dpi))));
        const QImage image = document.render(index, pixels);
        if (image.isNull()) {
            if (error)
                *error = QStringLiteral("A page could not be rendered");
            painter.end();
            return false;
        }
        // Fitted into the printable area (the painter's origin is its top left) with the
        // page's aspect ratio, centred there.
        const QRectF target(QPointF(), printer.pageLayout().paintRectPixels(deviceDpi).size());
        // The points serve only as a ratio here; the target is in device pixels, hence deviceDpi
        // above and not the capped dpi. A 600 x 800 page in a 3000 x 3200 area becomes 2400 x 3200
        // with its left edge at 300.
        QSizeF size = points;
        size.scale(target.size(), Qt::KeepAspectRatio);
        const QRectF placed(target.center().x() - size.width() / 2, target.center().y() - size.height() / 2,
                            size.width(), size.height());
        painter.drawImage(placed, image);
    }
    painter.end();
    return true;
}

// "printPdf" {name, bytes}: the print dialog, then the pages. Answers "printed", or
// "cancelled" when the dialog was dismissed; an error when the bytes are not a PDF or
// printing fails. Other calls say that they are not available here.
void RegisterPrintingPlugin(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kPrinting),
        [registrar](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            if (call.method != QLatin1String("printPdf")) {
                reply(Unavailable(call.method));
                return;
            }
            const QCborMap args = call.arguments.toMap();
            // Missing bytes become an empty array, which the trial below refuses as
            // "print-failed".
            const QByteArray pdf = args.value(QStringLiteral("bytes")).toByteArray();
            {
                // The block ends the trial document before the dialog opens, so it is not held
                // while the user decides.
                QByteArray bytes = pdf;
                QBuffer buffer(&bytes);
                QPdfDocument probe;
                QString error;
                if (!openPdf(probe, buffer, &error)) {
                    reply(engine::MethodResult::error(QStringLiteral("print-failed"), error));
                    return;
                }
            }
            QPrinter printer(QPrinter::HighResolution);
            printer.setDocName(args.value(QStringLiteral("name")).toString());
            printer.setCreator(QStringLiteral("Quillvane"));
            QWidget* parent = registrar->view() ? registrar->view()->window() : nullptr;
            QPrintDialog dialog(&printer, parent);
            // Lets the user choose pages; PrintPdfPages reads the choice back from the printer.
            dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
            // exec() runs its own event loop, so the reply waits until the dialog is closed.
            if (dialog.exec() != QDialog::Accepted) {
                reply(engine::MethodResult::success(QStringLiteral("cancelled")));
                return;
            }
            QString error;
            if (!PrintPdfPages(printer, pdf, &error)) {
                reply(engine::MethodResult::error(QStringLiteral("print-failed"), error));
                return;
            }
            reply(engine::MethodResult::success(QStringLiteral("printed")));
        });
}

}  // namespace quillvane
