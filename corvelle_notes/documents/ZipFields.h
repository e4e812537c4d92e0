#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstdint>

namespace notes::zipfields {

// Signatures of the ZIP records we read and write.
inline constexpr uint32_t kLocalSignature = 0x04034b50;
inline constexpr uint32_t kCentralSignature = 0x02014b50;
inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint32_t kDescriptorSignature = 0x08074b50;
inline constexpr int64_t kLocalFixed = 30;
inline constexpr int64_t kCentralFixed = 46;
inline constexpr int64_t kEndFixed = 22;
inline constexpr uint16_t kUtf8NameFlag = 0x0800;
// Unix mode 0644 of a regular file, as written into the external attributes.
inline constexpr uint32_t kRegularFileAttributes = 0100644u << 16;

// Little-endian reads. The caller has checked that the bytes lie inside the buffer.
inline uint16_t u16(QByteArrayView bytes, int64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t u32(QByteArrayView bytes, int64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Whether the external attributes mark a symbolic link (Unix file type 0xA000).
inline bool isSymlink(uint32_t externalAttributes) {
    return ((externalAttributes >> 16) & 0xF000) == 0xA000;
}

// CRC-32 as used by ZIP (ISO-HDLC).
uint32_t crc32(QByteArrayView data);

// One entry of a stored (uncompressed) archive.
struct StoredEntry {
    QByteArray name;  // UTF-8
    QByteArrayView data;
};

// A ZIP archive of the stored entries in the given order (see StoredZipArchive), each a
// regular file -rw-r--r-- with the DOS time of now. The result is one buffer sized exactly
// once.
QByteArray writeStoredZip(const QList<StoredEntry>& entries);

}  // namespace notes::zipfields
