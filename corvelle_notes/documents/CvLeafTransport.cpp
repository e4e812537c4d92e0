/*
 * Puts a cvleaf file into a one-entry ZIP and takes it out again. Unwrapping looks for the ZIP end
 * record, passes input that has none or another entry count straight through, and otherwise checks
 * end record, central entry, local header and data against one another before it copies or
 * inflates the content. Length and CRC-32 of the result are compared last. Both directions share
 * the name rule and the inner size limits.
 */
#include "documents/CvLeafTransport.h"

#include "documents/BoundedInflate.h"
#include "documents/DocumentErrors.h"
#include "model/StrictUtf8.h"
#include "documents/ZipFields.h"

#include <QtConcurrent/QtConcurrentRun>

namespace notes {

using namespace zipfields;

namespace {

[[noreturn]] void refuse() {
    failFormat("ZIPにはQuillvaneファイルを1冊入れてください。");
}

}  // namespace

// The suffix itself has 7 characters, so "a.cvleaf" passes while ".cvleaf" alone is too short.
bool CvLeafTransport::noteName(const QString& name) {
    if (name.size() <= 7 || !name.toLower().endsWith(QLatin1StringView(".cvleaf")))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() <= 0x1F)
            return false;
    }
    return true;
}

// The name limit counts UTF-8 bytes, not characters: 100 kana before the suffix take 307 bytes and
// are refused, though noteName accepts them.
QByteArray CvLeafTransport::wrap(const QString& name, QByteArrayView cvleaf) {
    const QByteArray utf8 = name.toUtf8();
    if (!noteName(name) || utf8.size() > kMaxNameBytes || cvleaf.size() < kMinBytes ||
        cvleaf.size() > kMaxInnerBytes)
        failFormat("Quillvaneファイルの名前かサイズが不正です。");
    return writeStoredZip({{utf8, cvleaf}});
}

QByteArray CvLeafTransport::unwrap(const QByteArray& received) {
    const int64_t length = received.size();
    if (length < kMinBytes || length > kMaxReceivedBytes)
        failFormat("ノートファイルのサイズが範囲外です。");
    const QByteArrayView file(received);

    // The end record may sit behind an archive comment: search back from the last
    // possible place for a record whose comment reaches exactly to the end.
    int64_t end = -1;
    for (int64_t at = length - kEndFixed; at >= 0 && at >= length - kEndFixed - kEndRecordSearch;
         --at) {
        // The signature may also occur by chance inside a comment, so the 16-bit comment length at
        // offset 20 has to agree as well.
        if (u32(file, at) == kEndSignature && at + kEndFixed + u16(file, at + 20) == length) {
            end = at;
            break;
        }
    }
    if (end < 0 || u16(file, end + 10) != 1)
        return received;

    // From here on the file claims to be a one-entry ZIP. All offsets and sizes are
    // 32-bit values added in 64-bit arithmetic.
    const int64_t centralSize = u32(file, end + 12);
    const int64_t central = u32(file, end + 16);
    // Refuses split archives and makes the directory end exactly where the end record starts. The
    // bounds also keep the reads of the central entry below inside the file.
    if (u16(file, end + 4) != 0 || u16(file, end + 6) != 0 || u16(file, end + 8) != 1 ||
        central < kLocalFixed || central + kCentralFixed > end || central + centralSize != end)
        refuse();
    if (u32(file, central) != kCentralSignature || u32(file, central + 42) != 0 ||
        u16(file, central + 34) != 0 || isSymlink(u32(file, central + 38)))
        refuse();
    const uint16_t flags = u16(file, central + 8);
    const uint16_t method = u16(file, central + 10);
    const uint32_t crc = u32(file, central + 16);
    const int64_t compressed = u32(file, central + 20);
    const int64_t size = u32(file, central + 24);
    const int64_t nameLength = u16(file, central + 28);
    // Name, extra field and comment must fill the directory exactly, which leaves no room for a
    // second entry and keeps the name slice below in bounds.
    if (kCentralFixed + nameLength + u16(file, central + 30) + u16(file, central + 32) !=
        centralSize)
        refuse();
    // The mask admits flag bits 1, 2, 3 and 11 (deflate options, data descriptor, UTF-8 name); an
    // encrypted entry sets bit 0 and is refused. Method 0 is stored, 8 is deflate.
    if ((flags & ~0x080E) != 0 || (method != 0 && method != 8) || size < kMinBytes ||
        size > kMaxInnerBytes)
        refuse();
    if (u32(file, 0) != kLocalSignature || u16(file, 6) != flags || u16(file, 8) != method ||
        u16(file, 26) != nameLength)
        refuse();
    const bool descriptor = (flags & 0x0008) != 0;
    if (!descriptor &&
        (u32(file, 14) != crc || u32(file, 18) != compressed || u32(file, 22) != size))
        refuse();
    // The local extra field may differ in length from the central one, so its own length at offset
    // 28 places the data.
    const int64_t dataStart = kLocalFixed + nameLength + u16(file, 28);
    const int64_t dataEnd = dataStart + compressed;
    if (dataEnd > central)
        refuse();

    const std::optional<QString> name =
        decodeStrictUtf8(file.sliced(central + kCentralFixed, nameLength));
    if (!name || !noteName(*name) || file.sliced(kLocalFixed, nameLength) !=
                                         file.sliced(central + kCentralFixed, nameLength))
        refuse();

    // A descriptor takes 12 bytes, or 16 with its optional signature, and must fill the gap up to
    // the directory exactly.
    if (descriptor) {
        const int64_t gap = central - dataEnd;
        int64_t at = dataEnd;
        if (gap == 16 && u32(file, at) == kDescriptorSignature)
            at += 4;
        else if (gap != 12)
            refuse();
        if (u32(file, at) != crc || u32(file, at + 4) != compressed || u32(file, at + 8) != size)
            refuse();
    } else if (dataEnd != central) {
        refuse();
    }

    const QByteArrayView data = file.sliced(dataStart, compressed);
    QByteArray inner;
    if (method == 0) {
        inner = data.toByteArray();
    } else {
        std::optional<QByteArray> inflated = inflateRawBounded(data, size);
        if (!inflated)
            refuse();
        inner = std::move(*inflated);
    }
    if (inner.size() != size || crc32(inner) != crc)
        failFormat("ZIPファイルが破損しています。");
    return inner;
}

QFuture<QByteArray> unwrapCvLeafTransport(QByteArray received) {
    return QtConcurrent::run([](QByteArray bytes) { return CvLeafTransport::unwrap(bytes); },
                             std::move(received));
}

}  // namespace notes
