#include "documents/PdfEngine.h"

#include "DocumentTestSupport.h"
#include "ImportTestSupport.h"
#include "RenderNotePageTestSupport.h"
#include "PdfCraft.h"
#include "engine/Futures.h"
#include "model/FormatError.h"
#include "support/TestSupport.h"

#include "documents/NoteFileImport.h"
#include "documents/PageCreation.h"
#include "documents/PdfJoin.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>

#include <gtest/gtest.h>

using namespace notes;
using doctest::settle;
using doctest::craftPdf;

namespace {

// Runs the event loop until the future has finished and gives it back.
PdfDocumentPtr openCrafted(const QList<doctest::CraftedPdfPage>& pages) {
    QFuture<PdfDocumentPtr> opening = settle(openPdfDocument(craftPdf(pages)));
    return engine::takeResult(opening);
}

PdfBitmapPtr render(const PdfDocumentPtr& document, qint64 index, QSize size) {
    return engine::takeResult(settle(renderPdfPage(document, index, size)));
}

}  // namespace

TEST(PdfEngine, OpensFromBytesWithEachPageSizeInPoints) {
    settle(pdfEngineReady());
    const qint64 before = PdfDocument::liveDocuments();
    PdfDocumentPtr document = openCrafted({{QSizeF(595.5, 842)}, {QSizeF(300, 200)}});
    ASSERT_EQ(document->pageCount(), 2);
    EXPECT_DOUBLE_EQ(document->pages()[0].width, 595.5);
    EXPECT_DOUBLE_EQ(document->pages()[0].height, 842);
    EXPECT_DOUBLE_EQ(document->pages()[1].width, 300);
    EXPECT_DOUBLE_EQ(document->pages()[1].height, 200);
    EXPECT_EQ(PdfDocument::liveDocuments(), before + 1);

    // Two documents of equal bytes are two documents, each with a serial of its own.
    PdfDocumentPtr second = openCrafted({{QSizeF(595.5, 842)}, {QSizeF(300, 200)}});
    EXPECT_NE(document->serial(), second->serial());

    document->dispose();
    second->dispose();
    EXPECT_TRUE(document->isDisposed());
    EXPECT_EQ(document->pageCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(PdfDocument::liveDocuments(), before);
}

TEST(PdfEngine, BytesThatAreNoPdfFailToOpen) {
    QByteArray damaged = craftPdf({{QSizeF(200, 100)}});
    damaged.truncate(60);
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("not a pdf at all"), doctest::pngThumbnail(), damaged, QByteArray("%PDF-1.7\n")}) {
        QFuture<PdfDocumentPtr> opening = settle(openPdfDocument(bytes));
        EXPECT_THROW(opening.waitForFinished(), PdfOpenError);
    }
}

namespace {

// One page under `levels` page-tree nodes, each the only kid of the one above.
QByteArray nestedPdf(int levels) {
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int i = 0; i < levels; ++i) {
        const int id = 2 + i;
        const QByteArray parent = i == 0 ? QByteArray() : " /Parent " + QByteArray::number(id - 1) + " 0 R";
        objects.append("<< /Type /Pages /Kids [" + QByteArray::number(id + 1) + " 0 R] /Count 1" + parent + " >>");
    }
    objects.append("<< /Type /Page /Parent " + QByteArray::number(levels + 1) + " 0 R /MediaBox [0 0 200 100] >>");
    QByteArray pdf("%PDF-1.7\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace

TEST(PdfEngine, APageTreeNestedWithinTheBoundOpensInAWorker) {
    // Trees nested deeper are refused: DeepTreesAreRefusedWithinATimeAndMemoryBound.
    for (const int levels : {40, 200}) {
        QFuture<PdfDocumentPtr> opening = openPdfDocument(nestedPdf(levels));
        EXPECT_FALSE(opening.isFinished()) << "opened on the calling thread";
        const PdfDocumentPtr document = engine::takeResult(settle(opening));
        EXPECT_EQ(document->pageCount(), 1) << levels;
        document->dispose();
    }
}

namespace {

// The tree of nestedPdf(levels), as it is or spoilt as a hostile file may be: the engine
// mends each of these and walks the tree.
QByteArray spoiltNestedPdf(const QByteArray& how, int levels) {
    QByteArray pdf = nestedPdf(levels);
    const qsizetype xref = pdf.lastIndexOf("xref\n0 ");
    const qsizetype trailer = pdf.lastIndexOf("trailer\n");
    if (how == "an object without endobj") {
        const qsizetype at = pdf.indexOf("endobj\n", pdf.indexOf("3 0 obj"));
        pdf.replace(at, 6, "      ");
    } else if (how == "garbage after the end") {
        pdf += QByteArray(100, 'x');
    } else if (how == "no end marker") {
        pdf.chop(6);
    } else if (how == "blanks before the header") {
        pdf.prepend(QByteArray(500, ' '));
    } else if (how == "a trailer without its size") {
        pdf.replace(pdf.indexOf("/Size ", trailer), 6, "/Sixe ");
    } else if (how == "a trailer size too small") {
        const qsizetype at = pdf.indexOf("/Size ", trailer) + 6;
        pdf.replace(at, pdf.indexOf(' ', at) - at, "3");
    } else if (how == "a catalog named with the wrong generation") {
        pdf.replace(pdf.indexOf("/Root 1 0 R", trailer), 11, "/Root 1 5 R");
    } else if (how == "a cross-reference entry of no known kind") {
        const qsizetype at = pdf.indexOf(" 00000 n \n", xref + 200);
        pdf[at + 7] = 'x';
    }
    return pdf;
}

constexpr char kHostileChildVariable[] = "QV_PDF_HOSTILE_CHILD";
constexpr char kHostileLevelsVariable[] = "QV_PDF_HOSTILE_LEVELS";

}  // namespace

// Runs only as a child of the test below: one hostile file opened as a document, imported
// as a notebook and imported as pages; each is refused.
TEST(PdfEngineHostileChild, OpenIsRefused) {
    const QByteArray how = qgetenv(kHostileChildVariable);
    if (how.isEmpty())
        GTEST_SKIP() << "runs in a child process of PdfEngine.DeepTreesAreRefusedWithinATimeAndMemoryBound";
    const QByteArray pdf = spoiltNestedPdf(how, qgetenv(kHostileLevelsVariable).toInt());
    // The parent bounds the whole child to a minute; on a busy machine with the sanitizer a
    // refusal of the deepest file takes more than the usual ten seconds of a wait.
    constexpr int kRefusalWaitMs = 50000;
    QFuture<PdfDocumentPtr> opening = openPdfDocument(pdf);
    EXPECT_FALSE(opening.isFinished()) << "opened on the calling thread";
    ASSERT_TRUE(testing_support::waitUntil([&] { return opening.isFinished(); }, kRefusalWaitMs));
    testing_support::drainPostedEvents();
    EXPECT_THROW(opening.waitForFinished(), PdfOpenError) << how.toStdString();
    // The imports fail with the open's error, as they do for any PDF the reader refuses.
    const QString open = doctest::formatErrorOf([&] { opening.waitForFinished(); });
    EXPECT_EQ(doctest::failureText(importPdfNote(pdf, QStringLiteral("深い"), false), kRefusalWaitMs), open);
    EXPECT_EQ(doctest::failureText(appendPdfPages({}, pdf), kRefusalWaitMs), open);
}

TEST(PdfEngine, DeepTreesAreRefusedWithinATimeAndMemoryBound) {
    struct Case {
        const char* how;
        int levels;
    };
    // The engine spins for minutes on a tree past 1,024 levels (1,100 levels make a file
    // of about 100 KB), and a tree of 100,000 levels (10 MB) is deeper than any stack
    // that walks it by recursion.
    for (const Case c : {Case{"intact", 1100}, Case{"intact", 100000}, Case{"an object without endobj", 3000},
                         Case{"garbage after the end", 3000}, Case{"no end marker", 3000},
                         Case{"blanks before the header", 3000}, Case{"a trailer without its size", 3000},
                         Case{"a trailer size too small", 3000}, Case{"a catalog named with the wrong generation", 3000},
                         Case{"a cross-reference entry of no known kind", 3000}}) {
        // Each file is opened in a child process, stopped when it runs past a minute.
        // Outside the sanitizer build its address space is bounded too (the sanitizer
        // reserves more than any such bound for its own use).
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kHostileChildVariable), QString::fromLatin1(c.how));
        environment.insert(QString::fromLatin1(kHostileLevelsVariable), QString::number(c.levels));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
#if !defined(__SANITIZE_ADDRESS__)
        child.setChildProcessModifier([] {
            const rlimit bound{rlim_t(4) << 30, rlim_t(4) << 30};
            setrlimit(RLIMIT_AS, &bound);
        });
#endif
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PdfEngineHostileChild.OpenIsRefused")});
        const bool finished = child.waitForFinished(60000);
        if (!finished) {
            child.kill();
            child.waitForFinished();
        }
        const std::string output = child.readAll().toStdString();
        EXPECT_TRUE(finished) << c.how << " " << c.levels << ": still opening after a minute";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << c.how << output;
        EXPECT_EQ(child.exitCode(), 0) << c.how << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << c.how << output;
    }
}

namespace {

constexpr char kExitChildVariable[] = "QV_PDF_EXIT_CHILD";

}  // namespace

// Runs only as a child of the test below: an import the reader refuses, the pages of
// an earlier import kept in a page store that outlives the application (as a worker's
// last reference may), then the end of the program.
TEST(PdfEngineExitChild, RefusedImportThenExit) {
    if (qgetenv(kExitChildVariable) != "1")
        GTEST_SKIP() << "runs in a child process of PdfEngine.ARefusedImportThenExitEndsCleanly";
    const PageCreationResult imported =
        testing_support::waitFor(appendPdfPages({}, craftPdf({{QSizeF(200, 100)}, {QSizeF(300, 200)}})));
    static PdfDocumentPtr outliving;
    outliving = testing_support::waitFor(openPdfDocument(*imported.pdf));
    const QString refused = doctest::failureText(appendPdfPages(imported, nestedPdf(2000)));
    EXPECT_NE(refused, QStringLiteral("<no error>"));
    EXPECT_NE(refused, QStringLiteral("<did not finish>"));
}

namespace {

// A PDF whose page tree lists two pages under a count of one: the reader believes the
// count, the joiner walks the tree, so the two disagree and the join is refused after
// both documents opened.
QByteArray pdfTheJoinerRefuses() {
    QByteArray pdf = craftPdf({{QSizeF(200, 100)}, {QSizeF(300, 200)}});
    const QByteArray count = "/Count 2";
    const qsizetype at = pdf.indexOf(count);
    if (at >= 0)
        pdf.replace(at, count.size(), "/Count 1");
    // The cross-reference offsets stay right: the replacement has the same length.
    return pdf;
}

}  // namespace

// Runs only as a child of the test below: an import onto pages of an earlier one whose
// join is refused after both documents opened in workers, then the end of the program.
// Nothing of the test holds a document.
TEST(PdfEngineExitChild, RefusedJoinThenExit) {
    if (qgetenv(kExitChildVariable) != "1")
        GTEST_SKIP() << "runs in a child process of PdfEngine.ARefusedJoinThenExitEndsCleanly";
    const PageCreationResult imported =
        testing_support::waitFor(appendPdfPages({}, craftPdf({{QSizeF(200, 100)}, {QSizeF(300, 200)}})));
    ASSERT_TRUE(imported.pdf);
    const QString refused = doctest::failureText(appendPdfPages(imported, pdfTheJoinerRefuses()));
    EXPECT_NE(refused, QStringLiteral("<no error>"));
    EXPECT_NE(refused, QStringLiteral("<did not finish>"));
}

namespace {

// Runs the child test `filter` 50 times, five at a time, and expects every run to pass
// and end normally. Generous waits: the children share the machine with the suite.
void expectCleanExits(const char* filter) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kExitChildVariable), QStringLiteral("1"));
    constexpr int kRuns = 50;
    constexpr int kAtOnce = 5;
    for (int run = 0; run < kRuns; run += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> children;
        for (int k = 0; k < kAtOnce; ++k) {
            auto child = std::make_unique<QProcess>();
            child->setProcessEnvironment(environment);
            child->setProcessChannelMode(QProcess::MergedChannels);
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
            children.push_back(std::move(child));
        }
        for (const std::unique_ptr<QProcess>& child : children) {
            ASSERT_TRUE(child->waitForFinished(300000));
            const std::string output = child->readAll().toStdString();
            ASSERT_EQ(child->exitStatus(), QProcess::NormalExit) << output;
            ASSERT_EQ(child->exitCode(), 0) << output;
            ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        }
    }
}

}  // namespace

TEST(PdfEngine, ARefusedImportThenExitEndsCleanly) {
    expectCleanExits("PdfEngineExitChild.RefusedImportThenExit");
}

TEST(PdfEngine, ARefusedJoinThenExitEndsCleanly) {
    // The reader opens the document; the joiner refuses it.
    const QByteArray refused = pdfTheJoinerRefuses();
    const PdfDocumentPtr opened = testing_support::waitFor(openPdfDocument(refused));
    EXPECT_EQ(opened->pageCount(), 1);
    opened->dispose();
    const QByteArray good = craftPdf({{QSizeF(200, 100)}});
    EXPECT_THROW(joinPdfDocuments({PdfJoinPart{good, 1}, PdfJoinPart{refused, 1}}), PdfJoinError);

    expectCleanExits("PdfEngineExitChild.RefusedJoinThenExit");
}

TEST(PdfEngine, RendersTheWholePageOnWhiteAtTheSizeAsked) {
    PdfDocumentPtr document = openCrafted({{QSizeF(200, 100), 1, 0, 0}});
    const qint64 bitmaps = PdfBitmap::liveBitmaps();
    PdfBitmapPtr bitmap = render(document, 0, QSize(400, 200));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), QSize(400, 200));
    EXPECT_EQ(PdfBitmap::liveBitmaps(), bitmaps + 1);

    ImageHandle image = engine::takeResult(settle(pdfBitmapImage(bitmap)));
    bitmap->release();
    EXPECT_EQ(PdfBitmap::liveBitmaps(), bitmaps);
    ASSERT_EQ(image.image().size(), QSize(400, 200));
    // The left half is the page's red fill, the right half the white of the page.
    EXPECT_EQ(image.image().pixel(50, 100), qRgb(255, 0, 0));
    EXPECT_EQ(image.image().pixel(350, 100), qRgb(255, 255, 255));
    document->dispose();
}

TEST(PdfEngine, RenderRefusesPagesOutsideTheDocumentAndDisposedDocuments) {
    PdfDocumentPtr document = openCrafted({{QSizeF(200, 100)}});
    for (qint64 index : {qint64(-1), qint64(1), qint64(1) << 40}) {
        QFuture<PdfBitmapPtr> rendering = settle(renderPdfPage(document, index, QSize(10, 10)));
        EXPECT_THROW(rendering.waitForFinished(), PdfPageRangeError) << index;
    }
    // A size without pixels renders nothing.
    EXPECT_EQ(render(document, 0, QSize(0, 10)), nullptr);
    document->dispose();
    QFuture<PdfBitmapPtr> rendering = settle(renderPdfPage(document, 0, QSize(10, 10)));
    EXPECT_THROW(rendering.waitForFinished(), StateError);
}

// A document disposed while a page renders stays open for that render, which finishes.
TEST(PdfEngine, DisposeDuringARenderLetsTheRenderFinish) {
    PdfDocumentPtr document = openCrafted({{QSizeF(200, 100)}});
    const qint64 open = PdfDocument::liveDocuments();
    QFuture<PdfBitmapPtr> rendering = renderPdfPage(document, 0, QSize(800, 400));
    document->dispose();
    PdfBitmapPtr bitmap = engine::takeResult(settle(rendering));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), QSize(800, 400));
    QCoreApplication::processEvents();
    EXPECT_EQ(PdfDocument::liveDocuments(), open - 1);
}
