// Scripted writing killed with SIGKILL at random moments: the notebook always reads and
// holds every stroke whose save had landed.

#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/NotePage.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// The strokes of the "soak" notebook as a fresh program reads them: their first x in
// page order, or none when the notebook cannot be read.
std::optional<QList<int>> storedStrokes(const QString& folder) {
    LocalStoreOptions options;
    options.supportFolder = [folder] { return folder; };
    Library library(LibraryOptions{.store = std::make_shared<LocalStore>(std::move(options))});
    testing_support::waitFor(library.load());
    if (library.error())
        return std::nullopt;
    for (const NotebookPtr& notebook : library.notebooks()) {
        if (notebook->title != QStringLiteral("soak"))
            continue;
        try {
            testing_support::waitFor(library.ensureLoaded(notebook));
        } catch (...) {
            return std::nullopt;
        }
        QList<int> xs;
        for (const NotePagePtr& page : notebook->pages)
            for (const InkPtr& ink : page->ink)
                xs << int(ink->points[0].x());
        std::sort(xs.begin(), xs.end());
        return xs;
    }
    return std::nullopt;
}

}  // namespace

// One writer over its own folder: started, killed at a random moment, then checked.
struct SoakRun {
    QTemporaryDir folder;
    std::unique_ptr<QProcess> writer;
    QByteArray out;
    qint64 killAt = -1;  // the moment to kill, once known
    int landedTotal = 0;
};

TEST(EditorSoak, WritingKilledAtRandomMomentsKeepsEverySavedStroke) {
    // Four writers at a time over four folders, 50 rounds: 200 kills.
    constexpr int kWriters = 4;
    constexpr int kRounds = 50;
    QRandomGenerator random(31);
    std::vector<SoakRun> runs(kWriters);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < kRounds; ++round) {
        for (SoakRun& run : runs) {
            ASSERT_TRUE(run.folder.isValid());
            run.writer = std::make_unique<QProcess>();
            run.writer->setProcessEnvironment(environment);
            run.out.clear();
            // Killed at once, while loading, or in the middle of writing.
            const int wait = int(random.bounded(90));
            run.killAt = wait < 10 ? clock.elapsed() + wait : -wait;
            run.writer->start(QStringLiteral(QV_SOAK_WRITER_PATH), {run.folder.path()});
            ASSERT_TRUE(run.writer->waitForStarted(5000));
        }
        // Each writer is killed at its moment (after "ready" when its wait is a negative
        // one: that many milliseconds of writing).
        for (int live = kWriters; live > 0;) {
            live = 0;
            for (SoakRun& run : runs) {
                if (!run.writer)
                    continue;
                run.writer->waitForReadyRead(1);
                run.out += run.writer->readAllStandardOutput();
                if (run.killAt < 0 && run.out.contains("ready"))
                    run.killAt = clock.elapsed() - run.killAt;
                if (run.killAt >= 0 && clock.elapsed() >= run.killAt) {
                    run.writer->kill();
                    run.writer->waitForFinished(5000);
                    run.out += run.writer->readAllStandardOutput();
                    run.writer.reset();
                } else {
                    ++live;
                }
            }
        }
        for (SoakRun& run : runs) {
            int landed = 0;
            for (const QByteArray& line : run.out.split('\n'))
                if (line.startsWith("saved "))
                    landed = line.mid(6).toInt();
            ASSERT_FALSE(run.out.contains("failed")) << round;
            const std::optional<QList<int>> strokes = storedStrokes(run.folder.path());
            if (!strokes) {
                // Only a writer killed before its first notebook was ever written leaves
                // nothing to read.
                ASSERT_EQ(run.landedTotal, 0) << "round " << round << ": the notebook does not read";
                ASSERT_EQ(landed, 0);
                continue;
            }
            ASSERT_GE(strokes->size(), landed) << "round " << round;
            // Every stroke once, without gaps: the files hold a prefix of the writing.
            for (int i = 0; i < strokes->size(); ++i)
                ASSERT_EQ((*strokes)[i], i) << "round " << round;
            run.landedTotal = std::max(run.landedTotal, landed);
        }
    }
    for (const SoakRun& run : runs)
        EXPECT_GT(run.landedTotal, 0) << "no save landed";
}
