// Memory pressure from the kernel's figures to the application's caches: the watcher's
// crossing travels the channel to the relay, which empties the PDF render cache, the
// preview cache and the slot of the kept PDF document.

#include "runner/plugins/MemoryPressurePlugin.h"

#include "app/MemoryPressureRelay.h"
#include "documents/PdfDocumentReuse.h"
#include "documents/PdfPageImage.h"
#include "documents/PdfPageWarmup.h"
#include "documents/PdfRasterCache.h"
#include "engine/Messenger.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// The painter has to end before the bytes are returned: the writer completes the PDF only then,
// and until that point the array holds an unfinished file that would not load.
QByteArray onePagePdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 0, 500, 500), Qt::black);
    painter.end();
    return bytes;
}

// The assertion ends only this helper, not the calling test. Truncating leaves just the new
// figures in the file, and they are flushed when the file object goes at the end, so a poll after
// the call reads them whole.
void write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Puts a render of page 1 into the cache.
void fill(PdfRasterCache& cache, const PdfDocumentPtr& document) {
    // The render callback holds its own copy of the document pointer, so the render does not
    // depend on the caller's reference.
    const ImageHandle image = testing_support::waitFor(cache.load(
        *document, 1, 60, 85, [document] { return renderPdfPageImage(document, 1, QSize(60, 85)); },
        [] { return true; }));
    // A null image or an empty cache would let the later checks for zero entries pass without
    // anything having been cleared.
    ASSERT_FALSE(image.isNull());
    ASSERT_GT(cache.entryCount(), 0);
}

}  // namespace

TEST(MemoryPressureRelay, OneCrossingClearsTheRenderCacheThePreviewsAndTheKeptDocument) {
    engine::Messenger messenger;
    // The relay is installed without being given a messenger, so the watcher's messenger is made
    // the current one first. The earlier one is remembered and put back at the end.
    engine::Messenger* before = engine::Messenger::current();
    engine::Messenger::setCurrent(&messenger);
    QTemporaryDir dir;
    const QString pressure = dir.filePath(QStringLiteral("memory"));
    const QString meminfo = dir.filePath(QStringLiteral("meminfo"));
    // Half of the memory stays available through the whole test, so only the avg10 figure decides
    // the outcome of a step.
    write(meminfo, "MemTotal: 1000000 kB\nMemAvailable: 500000 kB\n");
    write(pressure, "some avg10=1.00 avg60=0 avg300=0 total=0\n");
    QObject owner;
    // As at start-up: the plug-in's watcher first, then the application's relay.
    quillvane::MemoryPressureWatcher* watcher =
        quillvane::watchMemoryPressure(&messenger, {pressure, meminfo}, &owner);
    installMemoryPressureRelay();

    PdfRasterCache& shared = PdfRasterCache::shared();
    PdfRasterCache& previews = PdfPageWarmup::previews();
    const QByteArray bytes = onePagePdf();
    // Releasing the document is what puts it into the kept slot. The returned pointer lets a step
    // ask afterwards whether that same document was disposed.
    const auto keepDocument = [&] {
        const PdfDocumentPtr document = testing_support::waitFor(PdfDocumentReuse::instance().open(bytes));
        fill(shared, document);
        fill(previews, document);
        PdfDocumentReuse::instance().release(document);
        EXPECT_EQ(PdfDocumentReuse::instance().keptDocument(), document);
        return document;
    };

    // `cleared` is both the expected answer of poll() and whether the caches end up empty. 25.00
    // crosses, 40.00 is the same shortage, 0.50 ends it, and so 12.00 counts as a new crossing.
    struct Step {
        const char* name;
        QByteArray pressure;
        bool cleared;
    } steps[] = {
        {"calm", "some avg10=1.00 avg60=0 avg300=0 total=0\n", false},
        {"the crossing", "some avg10=25.00 avg60=0 avg300=0 total=0\n", true},
        {"still short: no second notice", "some avg10=40.00 avg60=0 avg300=0 total=0\n", false},
        {"calm again", "some avg10=0.50 avg60=0 avg300=0 total=0\n", false},
        {"the next crossing", "some avg10=12.00 avg60=0 avg300=0 total=0\n", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Both caches are filled before the figures change, so a clearing step has something to
        // lose and a quiet step shows that the contents survive.
        const PdfDocumentPtr document = keepDocument();
        write(pressure, step.pressure);
        EXPECT_EQ(watcher->poll(), step.cleared);
        // The notice travels through the event loop.
        if (step.cleared) {
            ASSERT_TRUE(testing_support::waitUntil([&] {
                return shared.entryCount() == 0 && previews.entryCount() == 0 &&
                       !PdfDocumentReuse::instance().keptDocument();
            }));
            EXPECT_EQ(shared.bytesHeld(), 0);
            EXPECT_EQ(previews.bytesHeld(), 0);
            EXPECT_TRUE(document->isDisposed());
        } else {
            // Pending events run first; a notice sent by mistake would otherwise arrive only after
            // these checks.
            testing_support::drainPostedEvents();
            EXPECT_GT(shared.entryCount(), 0);
            EXPECT_GT(previews.entryCount(), 0);
            EXPECT_EQ(PdfDocumentReuse::instance().keptDocument(), document);
        }
    }

    // The caches and the kept slot belong to the process, so what the last step left must not
    // reach later tests. The handler is removed while the local messenger still exists.
    PdfDocumentReuse::instance().didHaveMemoryPressure();
    shared.clear();
    previews.clear();
    messenger.setMethodHandler(QString::fromLatin1(kMemoryPressureChannel), {});
    engine::Messenger::setCurrent(before);
}
