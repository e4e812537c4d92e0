/*
 * Turns plain structs into the bytes of a ZIP archive, with header fields that can be set apart
 * from the real data. A caller fills Entry values, puts them into an Archive and passes it to
 * build, which writes the local headers with their data, then the central directory, then the end
 * record. Optional fields left unset get values computed from the data and positions, so a test
 * sets just the fields it wants to be wrong. Nothing is checked on the way: contradictory values
 * are written as given.
 */
#pragma once

// Builds ZIP archives field by field, so that tests can make every kind of malformed
// archive the readers must refuse.

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>
#include <zlib.h>

namespace zipcraft {

// Starts from 0, so empty data gives 0.
inline uint32_t crc(const QByteArray& data) {
    return uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(data.constData()), size_t(data.size())));
}

// Negative window bits ask zlib for a raw deflate stream without header or trailer, the form ZIP
// uses for method 8. The caller must also set the entry's method to 8, and its crc and
// uncompressedSize from the original data, because the defaults in Entry are computed from the
// stored bytes.
inline QByteArray rawDeflate(const QByteArray& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for these settings, so a single call with Z_FINISH has
    // enough room; the array is cut to the real length afterwards.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Local header values fall back to the central ones, overrides included. With crc set to 5, both
// headers say 5; with localCrc set to 7 as well, the local header says 7 and the central one still
// 5.
struct Entry {
    QByteArray name;
    QByteArray data;  // as stored (already compressed when method is 8)
    uint16_t method = 0;
    uint16_t flags = 0x0800;
    std::optional<uint32_t> crc;               // default: CRC-32 of data
    std::optional<uint32_t> uncompressedSize;  // default: data length
    std::optional<uint32_t> compressedSize;    // default: data length
    // The Unix mode sits in the upper 16 bits; 0100644 is a regular file with permissions 0644.
    uint32_t externalAttributes = 0100644u << 16;
    QByteArray localExtra;
    QByteArray centralExtra;
    QByteArray centralComment;
    uint16_t diskStart = 0;
    std::optional<uint32_t> localOffset;  // default: where the local header is
    QByteArray localName;                 // default: name
    // Local header values that differ from the central ones (default: the same).
    std::optional<uint16_t> localFlags;
    std::optional<uint16_t> localMethod;
    std::optional<uint32_t> localCrc;
    std::optional<uint32_t> localCompressedSize;
    std::optional<uint32_t> localUncompressedSize;
    // Changes the length field alone; the local name itself is still written whole.
    std::optional<uint16_t> localNameLength;
    // Not counted in the default compressed size, though it does move the entries that follow.
    QByteArray afterData;  // e.g. a data descriptor or stray bytes
    uint32_t centralSignature = 0x02014b50;
};

inline Entry entry(QByteArray name, QByteArray data) {
    Entry e;
    e.name = std::move(name);
    e.data = std::move(data);
    return e;
}

// Bytes in beforeCentral move the default directory offset, while bytes in afterCentral count
// towards the default directory size.
struct Archive {
    QList<Entry> entries;
    QByteArray beforeCentral;      // bytes between the last entry and the directory
    QByteArray afterCentral;       // bytes between the directory and the end record
    QByteArray comment;            // archive comment
    std::optional<uint16_t> commentLength;
    std::optional<uint16_t> entriesOnDisk;
    std::optional<uint16_t> totalEntries;
    uint16_t disk = 0;
    uint16_t centralDisk = 0;
    std::optional<uint32_t> centralSize;
    std::optional<uint32_t> centralOffset;
    QByteArray trailing;  // bytes after the end record
};

// Writes the low byte first and drops bits above the 16th.
inline void put16(QByteArray& out, uint32_t v) {
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}
// The low half goes first, so 0x04034b50 becomes the bytes 50 4b 03 04.
inline void put32(QByteArray& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

inline QByteArray build(const Archive& a) {
    QByteArray out;
    QList<uint32_t> offsets;
    for (const Entry& e : a.entries) {
        // Taken before the header is written, so it is the position of the entry's local header.
        offsets.append(uint32_t(out.size()));
        const uint32_t c = e.crc.value_or(crc(e.data));
        const uint32_t cs = e.compressedSize.value_or(uint32_t(e.data.size()));
        const uint32_t us = e.uncompressedSize.value_or(uint32_t(e.data.size()));
        // Tests for null, not for empty: an empty but non-null localName writes a local header
        // without a name, while an unset one takes the central name.
        const QByteArray localName = e.localName.isNull() ? e.name : e.localName;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, e.localFlags.value_or(e.flags));
        put16(out, e.localMethod.value_or(e.method));
        put16(out, 0);
        put16(out, 0x21);
        put32(out, e.localCrc.value_or(c));
        put32(out, e.localCompressedSize.value_or(cs));
        put32(out, e.localUncompressedSize.value_or(us));
        put16(out, e.localNameLength.value_or(uint16_t(localName.size())));
        put16(out, uint16_t(e.localExtra.size()));
        out.append(localName);
        out.append(e.localExtra);
        out.append(e.data);
        out.append(e.afterData);
    }
    out.append(a.beforeCentral);
    const uint32_t centralStart = uint32_t(out.size());
    // Goes by index because offsets, filled in the first loop, runs parallel to the entries.
    for (qsizetype i = 0; i < a.entries.size(); ++i) {
        const Entry& e = a.entries[i];
        put32(out, e.centralSignature);
        put16(out, 20);
        put16(out, 20);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, e.crc.value_or(crc(e.data)));
        put32(out, e.compressedSize.value_or(uint32_t(e.data.size())));
        put32(out, e.uncompressedSize.value_or(uint32_t(e.data.size())));
        put16(out, uint16_t(e.name.size()));
        put16(out, uint16_t(e.centralExtra.size()));
        put16(out, uint16_t(e.centralComment.size()));
        put16(out, e.diskStart);
        put16(out, 0);
        put32(out, e.externalAttributes);
        put32(out, e.localOffset.value_or(offsets[i]));
        out.append(e.name);
        out.append(e.centralExtra);
        out.append(e.centralComment);
    }
    out.append(a.afterCentral);
    // Measured after afterCentral is appended. One entry with a 5-byte name, no extra or comment,
    // and 4 bytes in afterCentral gives 46 + 5 + 4 = 55.
    const uint32_t centralSize = uint32_t(out.size()) - centralStart;
    put32(out, 0x06054b50);
    put16(out, a.disk);
    put16(out, a.centralDisk);
    put16(out, a.entriesOnDisk.value_or(uint16_t(a.entries.size())));
    put16(out, a.totalEntries.value_or(uint16_t(a.entries.size())));
    put32(out, a.centralSize.value_or(centralSize));
    put32(out, a.centralOffset.value_or(centralStart));
    // An override alters just this field; the comment and trailing bytes are appended in full, and
    // trailing is counted in no field.
    put16(out, a.commentLength.value_or(uint16_t(a.comment.size())));
    out.append(a.comment);
    out.append(a.trailing);
    return out;
}

}  // namespace zipcraft
