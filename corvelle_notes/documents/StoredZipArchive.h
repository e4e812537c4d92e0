#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <ctime>

namespace notes {

// A ZIP archive of stored (uncompressed) entries, built in memory as the entries come in:
// each entry's header and bytes are appended at once, and finishing adds the central
// directory. Entries past 4 GiB of archive, or more than 65,534 of them, get ZIP64
// records. Names are UTF-8 and marked so; the times are local DOS times, as archive tools
// show them; the modes are unix ones.
class StoredZipArchive {
public:
    // `expectedBytes` reserves room for an archive of about that size; 0 reserves none.
    // `zip64From`: offsets and counts from this on take ZIP64 records (tests lower it).
    explicit StoredZipArchive(qint64 expectedBytes = 0, std::uint64_t zip64From = 0xFFFFFFFFu);

    // Appends an entry named in UTF-8 with the unix mode (for example 0100644) and
    // modification time. Throws StateError for an entry of 4 GiB or more.
    void add(const QByteArray& name, QByteArrayView data, std::uint32_t mode, std::time_t modified);

    // Makes room for `bytes` more than the archive holds now.
    void reserveMore(qint64 bytes);

    // The archive's bytes so far.
    qint64 size() const { return bytes_.size(); }

    // Appends the central directory and its end records and hands over the archive. The
    // archive is empty afterwards.
    QByteArray finish();

private:
    struct Entry {
        QByteArray name;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
        std::uint16_t dosTime = 0;
        std::uint16_t dosDate = 0;
        std::uint32_t mode = 0;
    };

    static void putEntryFields(QByteArray& out, const Entry& entry);

    QByteArray bytes_;
    QList<Entry> entries_;
    std::uint64_t zip64From_;
};

}  // namespace notes
