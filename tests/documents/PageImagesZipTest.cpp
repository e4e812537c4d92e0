#include "documents/PageImagesZip.h"

#include "ExportTestSupport.h"
#include "PdfCraft.h"
#include "ZipReadBack.h"
#include "documents/ExportFileName.h"
#include "documents/PdfEngine.h"
#include "documents/RenderNotePage.h"
#include "ink/InkPainter.h"
#include "model/FormatError.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <QPainter>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace notes;
using doctest::strokedPage;

namespace {

struct ZipEntry {
    QString name;
    zip_uint32_t mode = 0;
    qint64 mtime = 0;
    QImage image;
};

QList<ZipEntry> readZip(const QByteArray& bytes) {
    QList<ZipEntry> entries;
    for (const doctest::ZipEntryRead& read : doctest::readZipEntries(bytes))
        entries.append({read.name, read.mode, qint64(read.mtime), QImage::fromData(read.data, "PNG")});
    return entries;
}

// Pages 1, 3 and 12 of twelve go into an archive under their positions, as stored PNG
// renders of the page with the mode -rw-r--r-- and the current time; the scratch folder
// is gone afterwards.
TEST(PageImagesZipTest, EntriesAreNamedByPositionWithModeAndTime) {
    doctest::ScratchFolder scratch;
    QList<NotePagePtr> pages;
    for (int i = 0; i < 12; ++i)
        pages.append(strokedPage(400, 300));
    const QByteArray background = doctest::craftPdf({{QSizeF(300, 225)}});
    pages[11] = std::make_shared<NotePage>(NotePageOptions{.width = 400, .height = 300, .pdfPage = 1});
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    PdfDocumentPtr document = testing_support::waitFor(openPdfDocument(background));

    QFuture<QByteArray> future = pageImagesZip({{1, pages[0]}, {3, pages[2]}, {12, pages[11]}}, document);
    ASSERT_EQ(doctest::failureOnceDone(future), nullptr);
    document->dispose();
    const QByteArray zip = future.result();

    const QList<ZipEntry> entries = readZip(zip);
    ASSERT_EQ(entries.size(), 3);
    const QStringList names = {QStringLiteral("page-001.png"), QStringLiteral("page-003.png"),
                               QStringLiteral("page-012.png")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].name, names[i]);
        EXPECT_EQ(entries[i].mode, 0100644u);
        EXPECT_GE(entries[i].mtime, start - 2);
        EXPECT_LE(entries[i].mtime, QDateTime::currentSecsSinceEpoch() + 2);
        EXPECT_EQ(entries[i].image.size(), QSize(400, 300));
    }
    // The PDF page's fill covers the left half of the last page.
    EXPECT_LT(qBlue(entries[2].image.pixel(50, 150)), 250);
    EXPECT_NE(qRed(entries[2].image.pixel(50, 150)), qBlue(entries[2].image.pixel(50, 150)));
    EXPECT_EQ(scratch.leftovers(), QStringList());

    // The archive tool lists the entries with the same mode.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("pages.zip")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zip);
    file.close();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z"), file.fileName()});
    ASSERT_TRUE(unzip.waitForFinished(10000));
    const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_EQ(listing.count(QStringLiteral("-rw-r--r--")), 3) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("page-012.png")));
}

// Pages paint on the page pool, two at a time with two workers (the first two meet while
// painting, no third joins them), and their images go into the archive in page order.
TEST(PageImagesZipTest, PagesPaintInParallelAndKeepTheirOrder) {
    doctest::ScratchFolder scratch;
    const int workers = pageRasterPool().maxThreadCount();
    pageRasterPool().setMaxThreadCount(2);
    std::mutex mutex;
    std::condition_variable arrived;
    int arrivals = 0;
    int running = 0;
    int mostRunning = 0;
    bool met = false;
    setNoteChartPainter([&](QPainter& canvas, const JsonMap&, quint32 color, QSizeF size) {
        {
            std::unique_lock lock(mutex);
            mostRunning = std::max(mostRunning, ++running);
            if (++arrivals <= 2) {
                arrived.notify_all();
                // Waits only when the pages paint one after another.
                met = arrived.wait_for(lock, std::chrono::seconds(20), [&] { return arrivals >= 2; }) || met;
            }
        }
        canvas.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgba(color));
        const std::lock_guard lock(mutex);
        --running;
    });
    const QList<quint32> colors = {0xFFD03030, 0xFF30A050, 0xFF3050D0, 0xFFE0A020, 0xFF9030C0, 0xFF20B0B0};
    QList<PageImageEntry> pages;
    for (int i = 0; i < colors.size(); ++i) {
        auto page = std::make_shared<NotePage>(NotePageOptions{.paper = "plain", .width = 200, .height = 150});
        page->texts.append(std::make_shared<NoteText>(
            QString(), colors[i], 50, 50, NoteTextOptions{.z = 1, .chart = JsonMap{}, .width = 100, .height = 50}));
        pages.append({i + 1, page});
    }

    QFuture<QByteArray> future = pageImagesZip(pages, nullptr);
    const std::exception_ptr failure = doctest::failureOnceDone(future);
    setNoteChartPainter({});
    pageRasterPool().setMaxThreadCount(workers);
    ASSERT_EQ(failure, nullptr);

    EXPECT_TRUE(met);
    EXPECT_EQ(mostRunning, 2);
    const QList<ZipEntry> entries = readZip(future.result());
    ASSERT_EQ(entries.size(), colors.size());
    for (int i = 0; i < colors.size(); ++i) {
        EXPECT_EQ(entries[i].name, pageImageEntryName(i + 1));
        EXPECT_EQ(entries[i].image.pixel(100, 75), colors[i]) << i;
    }
    EXPECT_EQ(scratch.leftovers(), QStringList());
}

TEST(PageImagesZipTest, EntryNamesPadToThreeDigits) {
    EXPECT_EQ(pageImageEntryName(2), QStringLiteral("page-002.png"));
    EXPECT_EQ(pageImageEntryName(120), QStringLiteral("page-120.png"));
    EXPECT_EQ(pageImageEntryName(1234), QStringLiteral("page-1234.png"));
}

// A page that cannot be rendered fails the archive with the render's error and leaves no
// scratch file.
TEST(PageImagesZipTest, RenderFailureLeavesNothing) {
    doctest::ScratchFolder scratch;
    auto pdfPage = std::make_shared<NotePage>(NotePageOptions{.pdfPage = 1});
    const std::exception_ptr failure =
        doctest::failureOnceDone(pageImagesZip({{1, strokedPage(400, 300)}, {2, pdfPage}}, nullptr));
    ASSERT_NE(failure, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("PDF読み込み中です"));
    } catch (...) {
        ADD_FAILURE() << "not the render's error";
    }
    EXPECT_EQ(scratch.leftovers(), QStringList());
}

// Letters, digits, "_", " ", "-", kana and CJK ideographs stay; every other UTF-16 unit
// becomes "_", so a surrogate pair becomes two.
TEST(ExportFileNameTest, KeepsOnlyTheAllowedUnits) {
    const struct {
        QString title;
        QString extension;
        QString name;
    } cases[] = {
        {QStringLiteral("数学ノート 2/3"), QStringLiteral("pdf"), QStringLiteral("数学ノート 2_3.pdf")},
        {QStringLiteral("数学/第2章: 関数"), QStringLiteral("pdf"), QStringLiteral("数学_第2章_ 関数.pdf")},
        {QStringLiteral("a\U0001F600b"), QStringLiteral("png"), QStringLiteral("a__b.png")},
        {QStringLiteral("..\\x\ty-z_9"), QStringLiteral("png"), QStringLiteral("___x_y-z_9.png")},
        {QStringLiteral("ひらがなカタカナー\u3000全角Ａ"), QStringLiteral("pdf"), QStringLiteral("ひらがなカタカナー_全角_.pdf")},
        // A name with nothing before the dot would be a hidden file: such stems are "Quillvane".
        {QString(), QStringLiteral("pdf"), QStringLiteral("Quillvane.pdf")},
        {QStringLiteral("   "), QStringLiteral("png"), QStringLiteral("Quillvane.png")},
        {QStringLiteral(" a "), QStringLiteral("png"), QStringLiteral(" a .png")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportFileName(c.title, c.extension), c.name);
}

}  // namespace
