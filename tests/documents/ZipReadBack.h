#pragma once

// Reading a ZIP archive back in tests, through libzip, which checks every local header
// against the central directory and every entry's CRC.

#include <QByteArray>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>

namespace doctest {

struct ZipEntryRead {
    QString name;
    QByteArray data;
    zip_uint32_t mode = 0;  // the unix mode, 0 when the entry has none
    std::time_t mtime = 0;
};

// The entries in archive order; none, and a test failure, when libzip refuses the archive
// or an entry.
inline QList<ZipEntryRead> readZipEntries(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error) : nullptr;
    QList<ZipEntryRead> entries;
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
        ZipEntryRead entry;
        entry.name = QString::fromUtf8(stat.name);
        entry.mtime = stat.mtime;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &attributes);
        entry.mode = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
        entry.data = QByteArray(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        const zip_int64_t got = file ? zip_fread(file, entry.data.data(), stat.size) : -1;
        // The CRC is checked once the entry has been read to its end.
        char more = 0;
        EXPECT_TRUE(file && got == zip_int64_t(stat.size) && zip_fread(file, &more, 1) == 0)
            << "entry " << i << ": " << (file ? zip_file_strerror(file) : "cannot be opened");
        if (file)
            zip_fclose(file);
        entries.append(entry);
    }
    zip_discard(archive);
    zip_error_fini(&error);
    return entries;
}

}  // namespace doctest
