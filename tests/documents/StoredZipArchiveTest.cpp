#include "documents/StoredZipArchive.h"

#include "ZipReadBack.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>

using namespace notes;

namespace {

// What the Info-ZIP tool says of the archive's integrity.
bool unzipTestsClean(const QByteArray& bytes) {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("archive.zip")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), file.fileName()});
    return unzip.waitForFinished(10000) && unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
}

}  // namespace

// Entries come back with their names (UTF-8 ones too), bytes, mode and time (DOS times
// keep even seconds), whether or not the archive takes ZIP64 records; an empty archive is
// a valid one.
TEST(StoredZipArchive, EntriesReadBackWithAndWithoutZip64Records) {
    QByteArray large(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 131) >> 3);
    const std::time_t moment = std::time_t(QDateTime(QDate(2026, 12, 17), QTime(19, 4, 33)).toSecsSinceEpoch());
    for (const std::uint64_t zip64From : {std::uint64_t(0xFFFFFFFFu), std::uint64_t(0), std::uint64_t(1000)}) {
        SCOPED_TRACE(zip64From);
        StoredZipArchive archive(0, zip64From);
        archive.add(QStringLiteral("page-001.png").toUtf8(), large, 0100644, moment);
        archive.add(QStringLiteral("ノート/頁.png").toUtf8(), QByteArray("abc"), 0100600, moment + 60);
        archive.add(QByteArray("empty"), QByteArray(), 0100644, 0);
        const QByteArray bytes = archive.finish();
        EXPECT_EQ(archive.size(), 0);

        const QList<doctest::ZipEntryRead> entries = doctest::readZipEntries(bytes);
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(entries[0].name, QStringLiteral("page-001.png"));
        EXPECT_EQ(entries[0].data, large);
        EXPECT_EQ(entries[0].mode, 0100644u);
        EXPECT_EQ(entries[0].mtime, moment - 1);
        EXPECT_EQ(entries[1].name, QStringLiteral("ノート/頁.png"));
        EXPECT_EQ(entries[1].data, QByteArray("abc"));
        EXPECT_EQ(entries[1].mode, 0100600u);
        EXPECT_EQ(entries[1].mtime, moment + 59);
        EXPECT_TRUE(entries[2].data.isEmpty());
        // Before 1980, where DOS times begin: its first day.
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(entries[2].mtime).date(), QDate(1980, 1, 1));
        EXPECT_TRUE(unzipTestsClean(bytes));
    }
    EXPECT_TRUE(doctest::readZipEntries(StoredZipArchive().finish()).isEmpty());
}
