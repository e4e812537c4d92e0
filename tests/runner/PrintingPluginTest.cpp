// Printing a PDF document: the pages go to the printer one at a time, fitted and centred;
// the tests print to a PDF file instead of a print queue and read it back.

#include "engine/Engine.h"
#include "engine/MethodChannel.h"
#include "runner/plugins/PdfPrinting.h"
#include "runner/plugins/Plugins.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCborMap>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillvane;

namespace {

// A PDF of pages of the given sizes in points, each filled black.
QByteArray pdfOf(const QList<QSizeF>& sizes) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so the same numbers serve for the page
    // size and for the filled rectangle.
    writer.setResolution(72);
    // Margins would shift the painter's origin and leave part of the paper white.
    writer.setPageMargins(QMarginsF());
    QPainter painter;
    // The size has to be set before the page begins: the first page starts with begin() and each
    // later one with newPage(), and both take the size in force at that moment.
    for (int i = 0; i < sizes.size(); ++i) {
        writer.setPageSize(QPageSize(sizes[i], QPageSize::Point));
        if (i == 0)
            painter.begin(&writer);
        else
            writer.newPage();
        painter.fillRect(QRectF(QPointF(), sizes[i]), Qt::black);
    }
    // Ending the painter completes the PDF, so it has to come before the return.
    painter.end();
    return bytes;
}

struct Printed {
    int pages = 0;
    QString title;
    QImage first;  // the first page rendered at 72 dpi
};

// A file that cannot be read gives no pages and a null image, so the caller's checks fail on the
// values.
Printed readBack(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    // The document reads from the buffer while rendering, so the buffer and its bytes are declared
    // first and outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    Printed printed{document.pageCount(), document.metaData(QPdfDocument::MetaDataField::Title).toString(), {}};
    // One pixel per point gives the 72 dpi.
    if (printed.pages > 0)
        printed.first = document.render(0, document.pagePointSize(0).toSize());
    return printed;
}

class PdfPrintingTest : public ::testing::Test {
protected:
    // `output` is built from the folder's path, so the folder must be declared before it.
    QTemporaryDir dir;
    QString output = dir.filePath(QStringLiteral("printed.pdf"));

    std::unique_ptr<QPrinter> printer(const QString& name) {
        auto made = std::make_unique<QPrinter>(QPrinter::HighResolution);
        made->setOutputFormat(QPrinter::PdfFormat);
        made->setOutputFileName(output);
        made->setPageSize(QPageSize(QPageSize::A4));
        made->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        made->setDocName(name);
        return made;
    }
};

TEST_F(PdfPrintingTest, EveryPageIsPrintedUnderTheDocumentsName) {
    const QByteArray source = pdfOf({QSizeF(600, 849), QSizeF(849, 600), QSizeF(300, 300)});
    auto target = printer(QStringLiteral("化学ノート"));
    QString error;
    ASSERT_TRUE(PrintPdfPages(*target, source, &error)) << error.toStdString();
    // The printer is destroyed first, so that it no longer has the output file open when it is
    // read back.
    target.reset();
    const Printed printed = readBack(output);
    EXPECT_EQ(printed.pages, 3);
    EXPECT_EQ(printed.title, QStringLiteral("化学ノート"));
    // The page is centred inside the margins: white at the paper's edges, black in the middle.
    ASSERT_FALSE(printed.first.isNull());
    // Rendered without a background: put on white paper first.
    QImage page(printed.first.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, printed.first);
    // The 10 mm margin is about 28 pixels wide at 72 dpi, so column 2 lies well inside it.
    EXPECT_EQ(page.pixel(2, page.height() / 2), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(page.width() / 2, page.height() / 2), qRgb(0, 0, 0));
}

TEST_F(PdfPrintingTest, APageRangePrintsOnlyThosePagesAndOtherBytesAreRefused) {
    auto ranged = printer(QStringLiteral("r"));
    ranged->setPrintRange(QPrinter::PageRange);
    // Page numbers count from 1 and both ends belong to the range: 2 to 3 prints two of the three
    // pages.
    ranged->setFromTo(2, 3);
    ASSERT_TRUE(PrintPdfPages(*ranged, pdfOf({QSizeF(100, 100), QSizeF(200, 100), QSizeF(100, 200)})));
    ranged.reset();
    EXPECT_EQ(readBack(output).pages, 2);

    auto refused = printer(QStringLiteral("x"));
    QString error;
    // The bytes begin like a PDF but hold no document, so a check of the header alone would not be
    // enough to refuse them.
    EXPECT_FALSE(PrintPdfPages(*refused, QByteArray("%PDF-1.4 broken"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PrintingPluginTest, BytesThatAreNoPdfFailBeforeAnyDialogAndOtherCallsAreUnavailable) {
    QTemporaryDir empty;
    // No application runs in this engine; the test talks to the plug-ins through the messenger
    // only.
    engine::Engine engine{engine::EngineProject(empty.path())};
    RegisterAllPlugins(&engine);
    const QString channel = QString::fromLatin1(engine::channels::kPrinting);
    // The answer has to arrive without anyone closing a dialog; an open one would hold the reply
    // back until the wait ran out.
    const auto broken = testing_support::waitFor(engine.messenger().invoke(
        channel, QStringLiteral("printPdf"),
        QCborMap{{QStringLiteral("name"), QStringLiteral("n")}, {QStringLiteral("bytes"), QByteArray("no pdf")}}));
    EXPECT_EQ(broken.errorCode(), QStringLiteral("print-failed"));
    // A method the plug-in does not serve still gets a reply, so a caller is not left waiting.
    const auto other = testing_support::waitFor(engine.messenger().invoke(channel, QStringLiteral("printingInfo")));
    EXPECT_EQ(other.errorCode(), QStringLiteral("unavailable"));
}

}  // namespace
