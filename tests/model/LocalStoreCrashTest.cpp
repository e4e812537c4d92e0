#include "model/LocalStore.h"

#include "LocalStoreTestData.h"
#include "crash_child/LocalStoreCrashTexts.h"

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

}  // namespace

// A child process saves a notebook, a state file and the order file in a loop and is
// killed at a random moment; every file must then read as one complete generation (or
// as not yet written), and the library's summary must describe the notebook on disk.
TEST(LocalStoreCrash, AKilledWriterNeverLeavesAFileThatFailsToRead) {
    QTemporaryDir dir;
    const QString support = dir.filePath(QStringLiteral("support"));
    notes::LocalStoreOptions options;
    options.supportFolder = [support] { return support; };

    std::mt19937 random(20240501);
    std::uniform_int_distribution<int> delayMs(0, 150);
    long long lastNotebook = -1;
    long long lastState = -1;
    long long lastOrder = -1;
    int interruptedWrites = 0;

    for (int round = 0; round < 200; ++round) {
        const long long first = static_cast<long long>(round) * 1000000;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(QV_LOCAL_STORE_CRASH_CHILD), {support, QString::number(first)});
        ASSERT_TRUE(child.waitForStarted()) << round;
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        ASSERT_EQ(child.state(), QProcess::Running) << "the writer stopped on its own in round " << round;
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished()) << round;

        const QString folder = support + QStringLiteral("/notes_v1");
        for (const QString& name : entries(folder) + entries(support) + entries(folder + QStringLiteral("/.library"))) {
            if (name.endsWith(QLatin1String(".tmp")))
                ++interruptedWrites;
        }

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
    // The children did write: otherwise the test proved nothing.
    EXPECT_GE(lastNotebook, 0);
    EXPECT_GE(lastState, 0);
    RecordProperty("interruptedWrites", interruptedWrites);
}
