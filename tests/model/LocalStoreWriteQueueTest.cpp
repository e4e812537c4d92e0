// The store writes one file at a time, in call order, whichever thread or store asks.

#include "model/LocalStore.h"

#include "LocalStoreTestData.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using notes::LocalStore;
using notes::LocalStoreOptions;

namespace {

struct WritePath {
    const char* name;
    const char* fileName;
    std::function<QFuture<void>(LocalStore&, const QString&)> write;
    // The text of one write: the writer's letter repeated `length` times.
    std::function<QString(QChar, int)> text;
    const char* wholeText;  // what every read must match
};

std::vector<WritePath> writePaths() {
    return {
        // A plain state file: written whole through a temporary file, nothing read first.
        {"StateFile", "notes_drive_state.json", &LocalStore::writeDriveState,
         [](QChar letter, int length) { return QStringLiteral("{\"v\":\"%1\"}").arg(QString(length, letter)); },
         R"re(^\{"v":"(a+|b+)"\}$)re"},
        // A write that first reads the file and keeps it aside when it is unreadable.
        {"KeptAsideWhenUnreadable", "notes_library_order.json", &LocalStore::writeLibraryOrder,
         [](QChar letter, int length) { return QStringLiteral("[\"%1\"]").arg(QString(length, letter)); },
         R"re(^\["(a+|b+)"\]$)re"},
    };
}

void PrintTo(const WritePath& path, std::ostream* out) { *out << path.name; }

class LocalStoreWrites : public ::testing::TestWithParam<WritePath> {};

}  // namespace

// Two threads, each with its own store, write one file 1,000 times while a third reads
// it: every write succeeds and every read finds one whole text.
TEST_P(LocalStoreWrites, OneFileHasOneWriterAtATime) {
    const WritePath& path = GetParam();
    QTemporaryDir dir;
    const QString support = dir.filePath(QStringLiteral("support"));
    const QString file = support + QLatin1Char('/') + QLatin1String(path.fileName);
    LocalStoreOptions options;
    options.supportFolder = [support] { return support; };
    LocalStore first(options);
    LocalStore second(options);
    store_testing::finish(path.write(first, path.text(QLatin1Char('a'), 1)));

    constexpr int kWrites = 1000;
    std::atomic<int> failedWrites{0};
    std::atomic<int> writersLeft{2};
    auto writer = [&](LocalStore& store, QChar letter) {
        QList<QFuture<void>> writes;
        for (int i = 0; i < kWrites; ++i)
            writes.append(path.write(store, path.text(letter, 1 + (i * 4099) % 20000)));
        for (QFuture<void>& write : writes) {
            try {
                write.waitForFinished();
            } catch (...) {
                ++failedWrites;
            }
        }
        --writersLeft;
    };
    QStringList badReads;
    int reads = 0;
    std::thread reader([&] {
        const QRegularExpression whole(QString::fromLatin1(path.wholeText));
        while (writersLeft > 0) {
            QFile read(file);
            const QString text = read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll())
                                                                : QStringLiteral("(missing)");
            ++reads;
            if (!whole.match(text).hasMatch() && badReads.size() < 5)
                badReads.append(text.left(40));
        }
    });
    std::thread a(writer, std::ref(first), QLatin1Char('a'));
    std::thread b(writer, std::ref(second), QLatin1Char('b'));
    a.join();
    b.join();
    reader.join();

    EXPECT_EQ(failedWrites, 0);
    EXPECT_TRUE(badReads.isEmpty()) << badReads.join(QStringLiteral(" | ")).toStdString();
    EXPECT_GT(reads, 0);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".tmp")));
    const QStringList aside = QDir(support).entryList({QStringLiteral("*.unreadable*")}, QDir::Files);
    EXPECT_TRUE(aside.isEmpty()) << aside.join(QLatin1Char(' ')).toStdString();
}

// Writes of one file end in call order: the last text asked for is the one that stays.
TEST_P(LocalStoreWrites, TheLastWriteAskedForIsTheOneThatStays) {
    const WritePath& path = GetParam();
    QTemporaryDir dir;
    const QString support = dir.filePath(QStringLiteral("support"));
    LocalStoreOptions options;
    options.supportFolder = [support] { return support; };
    LocalStore store(options);
    QList<QFuture<void>> writes;
    for (int i = 0; i < 50; ++i)
        writes.append(path.write(store, path.text(i % 2 ? QLatin1Char('b') : QLatin1Char('a'), 50000 - i * 997)));
    for (QFuture<void>& write : writes)
        write.waitForFinished();
    EXPECT_EQ(store_testing::readBytes(support + QLatin1Char('/') + QLatin1String(path.fileName)),
              path.text(QLatin1Char('b'), 50000 - 49 * 997).toUtf8());
}

INSTANTIATE_TEST_SUITE_P(Paths, LocalStoreWrites, ::testing::ValuesIn(writePaths()),
                         [](const auto& info) { return std::string(info.param.name); });
