#include "model/LocalStore.h"

#include "LocalStoreTestData.h"
#include "crash_child/LibraryCrashStates.h"
#include "crash_child/LocalStoreCrashTexts.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <random>

using namespace store_testing;

namespace {

// The generation a state text holds, checking that the text is exactly that
// generation's; -1 when the text is of no generation.
long long generationOfState(const QString& text) {
    const json::object map = parse(text.toUtf8());
    const long long generation = map.at("generation").to_number<long long>();
    return crash_texts::stateText(generation) == text ? generation : -1;
}

long long generationOfTitle(const json::object& map) {
    const std::string title(map.at("title").as_string());
    return std::stoll(title.substr(4));
}

// The writer program: forks one writer per round and reaps it after the kill.
class Writers {
public:
    bool open() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(QV_LOCAL_STORE_CRASH_CHILD), {});
        return process_.waitForStarted();
    }
    ~Writers() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished())
            process_.kill();
    }

    // Forks a writer on the folder and waits until it is about to write.
    // With `throughLibrary` the writer saves through the catalogue instead.
    bool start(const QString& support, long long first, bool throughLibrary = false) {
        pid_ = -1;
        lastDone_ = -1;
        lastSaveUs_ = 0;
        bool ready = false;
        process_.write(QStringLiteral("%1 %2 %3\n")
                           .arg(throughLibrary ? QStringLiteral("library") : QStringLiteral("start"))
                           .arg(first)
                           .arg(support)
                           .toLocal8Bit());
        while (pid_ < 0 || !ready) {
            const QByteArray line = nextLine();
            if (line.isNull())
                return false;
            if (line.startsWith("pid "))
                pid_ = line.mid(4).toInt();
            else if (line == "ready")
                ready = true;
        }
        return pid_ > 0;
    }
    // The next line of the writers, or a null array when none comes.
    QByteArray nextLine() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(60000))
                return {};
        }
        return process_.readLine().trimmed();
    }
    // Reads the writer's lines until it has reported `count` saves in this round; false
    // when it stops talking first. Measures the time between two reports on the way, in
    // microseconds: a save in a memory folder takes well under a millisecond.
    bool waitForSaves(int count) {
        QElapsedTimer sinceLast;
        sinceLast.start();
        for (int seen = 0; seen < count;) {
            const QByteArray line = nextLine();
            if (line.isNull())
                return false;
            if (!line.startsWith("done "))
                continue;
            lastDone_ = std::max(lastDone_, line.mid(5).toLongLong());
            if (seen++ > 0)
                lastSaveUs_ = std::max<qint64>(1, sinceLast.nsecsElapsed() / 1000);
            sinceLast.restart();
        }
        return true;
    }
    // The time between the last two saves reported, in microseconds (0 until two were).
    qint64 lastSaveUs() const { return lastSaveUs_; }
    // Kills the writer and waits until it is gone; false when it had ended by itself
    // (a failed write) or cannot be reaped.
    bool kill() {
        ::kill(pid_, SIGKILL);
        process_.write("reap\n");
        for (QByteArray line = nextLine(); !line.isNull(); line = nextLine()) {
            if (line.startsWith("done "))
                lastDone_ = std::max(lastDone_, line.mid(5).toLongLong());
            if (line.startsWith("reaped")) {
                reaped_ = QString::fromLatin1(line);
                return line == "reaped killed";
            }
        }
        return false;
    }
    // How the last writer ended, as the writer program told.
    std::string reaped() const { return reaped_.toStdString(); }
    // The last generation the writer reported as committed in this round (-1: none).
    long long lastDone() const { return lastDone_; }

private:
    QProcess process_;
    pid_t pid_ = -1;
    long long lastDone_ = -1;
    qint64 lastSaveUs_ = 0;
    QString reaped_;
};

// When the kill of a round falls: after the writer has reported a random number of
// saves (0 to 3), then a random part of the time one more save takes. Counting reports
// keeps the kills spread over the saves however slow the machine is at the moment; the
// time of a save is measured anew as the rounds go, so that a loaded machine moves the
// kills along with the writes instead of bunching them before the first one.
// Times are microseconds: with whole milliseconds a sub-millisecond save leaves the
// kill a choice of two sleeps, which on some machines keep missing the writes.
class KillMoments {
public:
    KillMoments(std::uint32_t seed, qint64 saveUs) : random_(seed), saveUs_(std::max<qint64>(1, saveUs)) {}

    int savesBefore() { return std::uniform_int_distribution<int>(0, 3)(random_); }
    // Waits a random part of the time of one save: a sleep for the long parts, a spin for
    // the short ones, whose moment a sleep cannot hit.
    void waitBeforeKill() {
        const qint64 delayUs = std::uniform_int_distribution<qint64>(0, saveUs_)(random_);
        if (delayUs >= 2000) {
            QThread::usleep(static_cast<unsigned long>(delayUs));
            return;
        }
        QElapsedTimer spin;
        spin.start();
        while (spin.nsecsElapsed() / 1000 < delayUs) {
        }
    }
    // Takes in the time of a save the writer just took (0: none measured).
    void learn(qint64 saveUs) {
        if (saveUs > 0)
            saveUs_ = std::max<qint64>(1, (3 * saveUs_ + saveUs) / 4);
    }
    qint64 saveUs() const { return saveUs_; }

private:
    std::mt19937 random_;
    qint64 saveUs_;
};

// Counts the temporary files a killed writer left in the middle of a write.
int temporaryFiles(const QString& folder) {
    int count = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (it.next().endsWith(QLatin1String(".tmp")))
            ++count;
    }
    return count;
}

// The folder of the test: in memory when the system has such a folder, so that the
// writer's rounds are short; a kill of the process is the same on any file system.
QString scratchTemplate() {
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        return QStringLiteral("/dev/shm/quillvane-store-crash-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/quillvane-store-crash-XXXXXX");
}

// Microseconds the writer takes for `count` reported saves in a scratch folder, so that
// the kills spread over whole rounds on this machine and build; 0 when it wrote fewer.
qint64 timeOfSaves(Writers& writers, int count, bool throughLibrary) {
    QTemporaryDir calibration(scratchTemplate());
    if (!writers.start(calibration.filePath(QStringLiteral("support")), 0, throughLibrary))
        return 0;
    QElapsedTimer timer;
    timer.start();
    int saves = 0;
    for (QByteArray line = writers.nextLine(); !line.isNull(); line = writers.nextLine()) {
        if (line.startsWith("done") && ++saves == count)
            break;
    }
    const qint64 elapsed = std::max<qint64>(1, timer.nsecsElapsed() / 1000);
    if (!writers.kill() || saves != count)
        return 0;
    return elapsed;
}

}  // namespace

// A child process saves a notebook, a state file and the order file in a loop and is
// killed at a random moment; every file must then read as one complete generation (or
// as not yet written), and the library's summary must describe the notebook on disk.
TEST(LocalStoreCrash, AKilledWriterNeverLeavesAFileThatFailsToRead) {
    QTemporaryDir dir(scratchTemplate());
    ASSERT_TRUE(dir.isValid());
    const QString support = dir.filePath(QStringLiteral("support"));
    notes::LocalStoreOptions options;
    options.supportFolder = [support] { return support; };

    // A first estimate of how long one round of writes takes on this machine and build:
    // the writer runs three rounds in a scratch folder.
    Writers writers;
    ASSERT_TRUE(writers.open());
    const qint64 threeRoundsUs = timeOfSaves(writers, 3, false);
    ASSERT_GT(threeRoundsUs, 0) << "the writer did not write";
    KillMoments moments(20240501, threeRoundsUs / 3);

    long long lastNotebook = -1;
    long long lastState = -1;
    long long lastOrder = -1;
    int interruptedRounds = 0;

    // 200 rounds, and up to 800 more while no kill has yet fallen in the middle of a write
    // (on a loaded machine the kills can keep missing the short writes).
    for (int round = 0; round < 200 || (interruptedRounds == 0 && round < 1000); ++round) {
        const long long first = static_cast<long long>(round) * 1000000;
        ASSERT_TRUE(writers.start(support, first)) << round;
        ASSERT_TRUE(writers.waitForSaves(moments.savesBefore())) << round;
        moments.learn(writers.lastSaveUs());
        moments.waitBeforeKill();  // the moment of the kill, not a wait for anything
        ASSERT_TRUE(writers.kill()) << round << ": " << writers.reaped();
        if (temporaryFiles(support) > 0)
            ++interruptedRounds;

        notes::LocalStore store(options);
        // The notebook: absent before the first save, else exactly one generation.
        const QList<QByteArray> library = valueOf(store.readLibrary());
        if (lastNotebook < 0 && library.isEmpty())
            continue;
        ASSERT_EQ(library.size(), 1) << round;
        const QByteArray full = valueOf(store.readNotebook(crash_texts::kNotebookId));
        json::object map = parse(full);
        map.erase("_localRevision");
        const long long generation = generationOfTitle(map);
        ASSERT_EQ(map, crash_texts::notebook(generation)) << round;
        ASSERT_GE(generation, lastNotebook) << round;
        EXPECT_TRUE(generation == lastNotebook || generation >= first) << round;
        lastNotebook = generation;

        // The summary the scan gave describes that same generation.
        const json::object summary = parse(library.first());
        EXPECT_EQ(generationOfTitle(summary), generation) << round;
        EXPECT_EQ(summary.at("pages").as_array().size(), static_cast<std::size_t>(crash_texts::pagesOf(generation)))
            << round;

        // The state files: not yet written, or one whole generation, never going back.
        if (const std::optional<QString> state = valueOf(store.readStudyState(crash_texts::kOwner))) {
            const long long stateGeneration = generationOfState(*state);
            ASSERT_GE(stateGeneration, 0) << round;
            ASSERT_GE(stateGeneration, lastState) << round;
            lastState = stateGeneration;
        }
        if (const std::optional<QString> order = valueOf(store.readLibraryOrder())) {
            const json::array list = json::parse(order->toStdString()).as_array();
            const long long orderGeneration = std::stoll(std::string(list.at(1).as_string()));
            ASSERT_EQ(crash_texts::orderText(orderGeneration), *order) << round;
            ASSERT_GE(orderGeneration, lastOrder) << round;
            lastOrder = orderGeneration;
        }
        // readAll clears the temporary files of interrupted saves and reads the same file.
        EXPECT_EQ(valueOf(store.readAll()), QList<QByteArray>({full})) << round;
    }
    // The children did write, and some kills fell in the middle of a write: otherwise
    // the test proved nothing.
    EXPECT_GE(lastNotebook, 0);
    EXPECT_GE(lastState, 0);
    EXPECT_GT(interruptedRounds, 0) << "no kill fell in the middle of a write";
    RecordProperty("interruptedRounds", interruptedRounds);
    RecordProperty("saveUs", static_cast<int>(moments.saveUs()));
}

// The same with the catalogue as the writer: page saves and full saves of one notebook
// mixed. After every kill the notebook reads in full and through the library scan as one
// whole generation, never older than the last save the writer reported as committed.
TEST(LocalStoreCrash, AKilledCatalogueNeverLosesACommittedSaveOrLeavesADamagedNotebook) {
    QTemporaryDir dir(scratchTemplate());
    ASSERT_TRUE(dir.isValid());
    const QString support = dir.filePath(QStringLiteral("support"));
    notes::LocalStoreOptions options;
    options.supportFolder = [support] { return support; };

    Writers writers;
    ASSERT_TRUE(writers.open());
    const qint64 sevenSavesUs = timeOfSaves(writers, 7, true);
    ASSERT_GT(sevenSavesUs, 0) << "the writer did not write";
    // Kills from the catalogue's start-up to a few page saves past the first full save.
    KillMoments moments(20250301, sevenSavesUs / 7);

    long long lastGeneration = -1;
    int pageSaveStates = 0;
    int interruptedRounds = 0;
    // 200 rounds, and up to 800 more while no kill has yet fallen in the middle of a write
    // (on a loaded machine the kills can keep missing the short writes).
    for (int round = 0; round < 200 || (interruptedRounds == 0 && round < 1000); ++round) {
        const long long first = static_cast<long long>(round) * 1000000;
        ASSERT_TRUE(writers.start(support, first, true)) << round;
        ASSERT_TRUE(writers.waitForSaves(moments.savesBefore())) << round;
        moments.learn(writers.lastSaveUs());
        moments.waitBeforeKill();  // the moment of the kill, not a wait for anything
        ASSERT_TRUE(writers.kill()) << round << ": " << writers.reaped();
        const long long committed = writers.lastDone();
        if (temporaryFiles(support) > 0)
            ++interruptedRounds;

        notes::LocalStore store(options);
        const QList<QByteArray> library = valueOf(store.readLibrary());
        bool listed = false;
        for (const QByteArray& text : library) {
            const notes::NotebookPtr read = notes::Notebook::fromJsonText(text);  // never damaged
            if (read->id() == crash_states::kNotebookId) {
                listed = true;
                EXPECT_TRUE(read->title.startsWith(QLatin1String("gen "))) << round;
            }
        }
        if (!listed) {
            ASSERT_LT(lastGeneration, 0) << round;
            ASSERT_LT(committed, 0) << round;
            continue;
        }
        const notes::NotebookPtr notebook = valueOf(store.readNotebookModel(crash_states::kNotebookId));
        const long long titled = notebook->title.mid(4).toLongLong();
        long long generation = -1;
        for (long long g = titled; g < titled + 3; ++g) {
            if (crash_states::describe(*notebook) == crash_states::describe(*crash_states::make(g)))
                generation = g;
        }
        ASSERT_GE(generation, 0) << round << " holds no written state";
        ASSERT_GE(generation, committed) << round << " lost a committed save";
        ASSERT_GE(generation, lastGeneration) << round;
        if (generation % 3 != 0)
            ++pageSaveStates;
        lastGeneration = generation;
    }
    EXPECT_GE(lastGeneration, 0);
    EXPECT_GT(pageSaveStates, 0) << "no kill fell after a page save";
    EXPECT_GT(interruptedRounds, 0) << "no kill fell in the middle of a write";
    RecordProperty("pageSaveStates", pageSaveStates);
    RecordProperty("interruptedRounds", interruptedRounds);
    RecordProperty("saveUs", static_cast<int>(moments.saveUs()));
}
