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

TEST(EditorSoak, WritingKilledAtRandomMomentsKeepsEverySavedStroke) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QRandomGenerator random(31);
    QElapsedTimer clock;
    clock.start();
    int landedTotal = 0;
    const int rounds = 200;
    for (int round = 0; round < rounds; ++round) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        writer.setProcessEnvironment(environment);
        writer.start(QStringLiteral(QV_SOAK_WRITER_PATH), {folder.path()});
        ASSERT_TRUE(writer.waitForStarted(5000));
        // Killed at once, while loading, or in the middle of writing.
        QByteArray out;
        const int wait = int(random.bounded(80));
        if (wait > 5) {
            while (!out.contains("ready") && writer.waitForReadyRead(5000))
                out += writer.readAllStandardOutput();
            writer.waitForReadyRead(wait);
        }
        writer.kill();
        writer.waitForFinished(5000);
        out += writer.readAllStandardOutput();

        int landed = 0;
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("saved "))
                landed = line.mid(6).toInt();
        ASSERT_FALSE(out.contains("failed")) << round;
        const std::optional<QList<int>> strokes = storedStrokes(folder.path());
        if (!strokes) {
            // Only a first run killed before its catalogue was ever written may leave nothing.
            ASSERT_EQ(landedTotal, 0) << "round " << round << ": the notebook does not read";
            continue;
        }
        ASSERT_GE(strokes->size(), landed) << "round " << round;
        // Every stroke once, without gaps: the saves hold a prefix of the writing.
        for (int i = 0; i < strokes->size(); ++i)
            ASSERT_EQ((*strokes)[i], i) << "round " << round;
        landedTotal = std::max(landedTotal, landed);
    }
    EXPECT_GT(landedTotal, 0) << "no save landed in " << rounds << " rounds";
    RecordProperty("seconds", int(clock.elapsed() / 1000));
}
