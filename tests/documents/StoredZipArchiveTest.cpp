#include "documents/StoredZipArchive.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>

using namespace notes;

namespace {

struct Read {
    QString name;
    QByteArray data;
    zip_uint32_t mode = 0;
    std::time_t mtime = 0;
};

// The entries as libzip reads them, checking the local headers against the directory and
// each entry's CRC; nothing when it refuses the archive.
QList<Read> readBack(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error) : nullptr;
    QList<Read> entries;
    if (!archive) {
        if (source)
            zip_source_free(source);
        ADD_FAILURE() << "libzip refuses the archive: " << zip_error_strerror(&error);
        zip_error_fini(&error);
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        Read entry;
        entry.name = QString::fromUtf8(stat.name);
        entry.mtime = stat.mtime;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &attributes);
        entry.mode = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
        entry.data = QByteArray(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        const zip_int64_t got = file ? zip_fread(file, entry.data.data(), stat.size) : -1;
        // The CRC is checked when the entry has been read to its end.
        char more = 0;
        EXPECT_TRUE(file && got == zip_int64_t(stat.size) && zip_fread(file, &more, 1) == 0)
            << "entry " << i << ": " << (file ? zip_file_strerror(file) : "cannot open");
        if (file)
            zip_fclose(file);
        entries.append(entry);
    }
    zip_discard(archive);
    zip_error_fini(&error);
    return entries;
}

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
        archive.add(QStringLiteral("page-001.png"), large, 0100644, moment);
        archive.add(QStringLiteral("ノート/頁.png"), QByteArray("abc"), 0100600, moment + 60);
        archive.add(QStringLiteral("empty"), QByteArray(), 0100644, 0);
        const QByteArray bytes = archive.finish();
        EXPECT_EQ(archive.size(), 0);

        const QList<Read> entries = readBack(bytes);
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
    EXPECT_TRUE(readBack(StoredZipArchive().finish()).isEmpty());
}
