/*
 * Computes ZIP checksums and packs a list of entries through StoredZipArchive.
 */
#include "documents/ZipFields.h"

#include "documents/StoredZipArchive.h"

#include <zlib.h>

#include <ctime>

namespace notes::zipfields {

uint32_t crc32(QByteArrayView data) {
    // The inner call with Z_NULL yields the starting value.
    return uint32_t(::crc32_z(::crc32_z(0L, Z_NULL, 0),
                              reinterpret_cast<const Bytef*>(data.data()), size_t(data.size())));
}

QByteArray writeStoredZip(const QList<StoredEntry>& entries) {
    qsizetype total = kEndFixed;
    // Names count twice, for header and directory: a 1-byte name with 5 data bytes needs 22 + 30 +
    // 46 + 2 + 5 = 105.
    for (const StoredEntry& e : entries)
        total += kLocalFixed + kCentralFixed + 2 * e.name.size() + e.data.size();
    StoredZipArchive archive(total);
    const std::time_t now = std::time(nullptr);
    for (const StoredEntry& e : entries)
        archive.add(e.name, e.data, kRegularFileAttributes >> 16, now);
    return archive.finish();
}

}  // namespace notes::zipfields
