/*
 * Writes a ZIP archive into one growing buffer in two phases. Adding an entry appends its local
 * header, name and data and remembers its offset, checksum and times; finishing replays that list
 * as the central directory, which has to come last because it points back at offsets known only by
 * then. Both headers get their common fields from one helper, so they cannot disagree. Numbers go
 * out byte by byte, low byte first, whatever the machine's own order.
 */
#include "documents/StoredZipArchive.h"

#include "documents/HugePages.h"
#include "documents/ZipFields.h"
#include "model/FormatError.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace notes {

namespace {

using zipfields::kCentralSignature;
using zipfields::kEndSignature;
using zipfields::kLocalSignature;
using zipfields::kUtf8NameFlag;

constexpr std::uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kVersion = 20;       // 2.0: stored entries, folders
constexpr std::uint16_t kVersionZip64 = 45;  // 4.5: ZIP64 records
constexpr std::uint16_t kMadeOnUnix = 3 << 8;

// Takes 32 bits so that sums and flag combinations pass without casts, but writes only the low 16:
// 0x12345 comes out as the bytes 45 23.
void put16(QByteArray& out, std::uint32_t value) {
    const char bytes[2] = {char(value & 0xFF), char((value >> 8) & 0xFF)};
    out.append(bytes, 2);
}

void put32(QByteArray& out, std::uint32_t value) {
    const char bytes[4] = {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                           char((value >> 24) & 0xFF)};
    out.append(bytes, 4);
}

void put64(QByteArray& out, std::uint64_t value) {
    put32(out, std::uint32_t(value & 0xFFFFFFFFu));
    put32(out, std::uint32_t(value >> 32));
}

// The DOS time and date of a moment in local time; moments before 1980 (where DOS dates
// begin) count as its first day.
std::pair<std::uint16_t, std::uint16_t> dosTime(std::time_t moment) {
    std::tm local{};
    // tm_year counts from 1900, so 80 is 1980. The fallback is midnight with the date 33: year 0,
    // month 1, day 1, since a month or day of 0 is no valid DOS date.
    if (localtime_r(&moment, &local) == nullptr || local.tm_year < 80)
        return {0, std::uint16_t((1 << 5) | 1)};
    // The year has seven bits, so dates after 2107 are held at 2107 instead of spilling out of the
    // field.
    const int year = std::min(local.tm_year - 80, 127);
    // Seconds are kept in steps of two: 14:30:45 becomes 14 * 2048 + 30 * 32 + 22 = 29654 and
    // reads back as 14:30:44. tm_mon starts at 0, DOS months at 1.
    return {std::uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2)),
            std::uint16_t((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday)};
}

}  // namespace

// The fields the local header and the directory entry share, from the flags to the name's
// length.
void StoredZipArchive::putEntryFields(QByteArray& out, const Entry& entry) {
    put16(out, kUtf8NameFlag);
    put16(out, 0);  // stored
    put16(out, entry.dosTime);
    put16(out, entry.dosDate);
    put32(out, entry.crc);
    // Compressed size, then uncompressed size: equal because nothing is compressed. add() has
    // refused sizes that the cast would cut.
    put32(out, std::uint32_t(entry.size));
    put32(out, std::uint32_t(entry.size));
    put16(out, std::uint32_t(entry.name.size()));
}

StoredZipArchive::StoredZipArchive(qint64 expectedBytes, std::uint64_t zip64From) : zip64From_(zip64From) {
    if (expectedBytes > 0)
        reserveMore(expectedBytes);
}

void StoredZipArchive::reserveMore(qint64 bytes) {
    const qsizetype wanted = bytes_.size() + qsizetype(std::max<qint64>(bytes, 0));
    if (wanted <= bytes_.capacity())
        return;
    // The new capacity may lie at another address, so the advice is given again after each growth.
    bytes_.reserve(wanted);
    adviseHugePages(bytes_.data(), std::size_t(bytes_.capacity()));
}

void StoredZipArchive::add(const QByteArray& name, QByteArrayView data, std::uint32_t mode, std::time_t modified) {
    // 0xFFFFFFFF itself is refused too, because in a size field it means that the real size stands
    // in a ZIP64 field. Both checks come before the first write, so a refused entry leaves the
    // archive as it was.
    if (std::uint64_t(data.size()) >= 0xFFFFFFFFu)
        throw StateError(QStringLiteral("An archive entry of 4 GiB or more cannot be stored"));
    if (name.size() > 0xFFFF)
        throw StateError(QStringLiteral("The archive entry's name is too long"));
    Entry entry;
    entry.name = name;
    entry.crc = zipfields::crc32(data);
    entry.size = std::uint64_t(data.size());
    // Taken before anything is appended, so it points at the entry's local signature, where the
    // directory must send readers.
    entry.offset = std::uint64_t(bytes_.size());
    std::tie(entry.dosTime, entry.dosDate) = dosTime(modified);
    entry.mode = mode;

    // The whole entry in one step: Qt grows the buffer by reallocation, which moves no
    // bytes for a buffer of this size.
    reserveMore(zipfields::kLocalFixed + entry.name.size() + data.size());
    put32(bytes_, kLocalSignature);
    put16(bytes_, kVersion);
    putEntryFields(bytes_, entry);
    put16(bytes_, 0);  // no extra field: sizes below 4 GiB fit the header
    bytes_.append(entry.name);
    bytes_.append(data);
    entries_.append(std::move(entry));
}

QByteArray StoredZipArchive::finish() {
    const std::uint64_t directoryStart = std::uint64_t(bytes_.size());
    for (const Entry& entry : entries_) {
        // An entry this far out implies the ZIP64 end records below, as the directory starts
        // behind it.
        const bool farOffset = entry.offset >= zip64From_;
        put32(bytes_, kCentralSignature);
        put16(bytes_, kMadeOnUnix | (farOffset ? kVersionZip64 : kVersion));
        put16(bytes_, farOffset ? kVersionZip64 : kVersion);
        putEntryFields(bytes_, entry);
        // 12 bytes: two for the field's id, two for its length and eight for the offset.
        put16(bytes_, farOffset ? 12 : 0);  // extra field
        put16(bytes_, 0);                   // comment
        put16(bytes_, 0);                   // disk
        put16(bytes_, 0);                   // internal attributes
        // The unix mode sits in the upper half of the external attributes: 0100644 becomes
        // 0x81A40000.
        put32(bytes_, entry.mode << 16);
        put32(bytes_, farOffset ? 0xFFFFFFFFu : std::uint32_t(entry.offset));
        bytes_.append(entry.name);
        if (farOffset) {
            put16(bytes_, kZip64Extra);
            put16(bytes_, 8);
            put64(bytes_, entry.offset);
        }
    }
    const std::uint64_t directoryEnd = std::uint64_t(bytes_.size());
    const std::uint64_t directorySize = directoryEnd - directoryStart;
    const auto count = std::uint64_t(entries_.size());
    // 0xFFFF in the count field is the ZIP64 marker, so 65,534 is the largest plain count.
    const bool zip64 = directoryStart >= zip64From_ || directorySize >= zip64From_ || count >= 0xFFFF ||
                       count >= zip64From_;
    if (zip64) {
        put32(bytes_, kZip64EndOfDirectory);
        // Versions 2 + 2, disks 4 + 4 and four 8-byte values make 44.
        put64(bytes_, 44);  // the record's size after this field
        put16(bytes_, kMadeOnUnix | kVersionZip64);
        put16(bytes_, kVersionZip64);
        put32(bytes_, 0);  // this disk
        put32(bytes_, 0);  // the directory's disk
        put64(bytes_, count);
        put64(bytes_, count);
        put64(bytes_, directorySize);
        put64(bytes_, directoryStart);
        put32(bytes_, kZip64Locator);
        put32(bytes_, 0);
        // The ZIP64 end record begins where the directory ended.
        put64(bytes_, directoryEnd);
        put32(bytes_, 1);  // disks
    }
    put32(bytes_, kEndSignature);
    put16(bytes_, 0);
    put16(bytes_, 0);
    // Once ZIP64 records exist, all four values are replaced by markers, even those that would
    // fit.
    put16(bytes_, zip64 ? 0xFFFF : std::uint32_t(count));
    put16(bytes_, zip64 ? 0xFFFF : std::uint32_t(count));
    put32(bytes_, zip64 ? 0xFFFFFFFFu : std::uint32_t(directorySize));
    put32(bytes_, zip64 ? 0xFFFFFFFFu : std::uint32_t(directoryStart));
    put16(bytes_, 0);  // comment
    entries_.clear();
    return std::exchange(bytes_, QByteArray());
}

}  // namespace notes
