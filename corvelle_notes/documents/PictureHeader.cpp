/*
 * Finds a picture's sides and frame count by matching its first bytes and walking the format's own
 * structure. The entry point tries the signatures in turn and passes the bytes to the matching
 * format's reader. The readers work through a bounds-checked view that throws when a field lies
 * past the end, so they need few checks of their own. When a reader reaches the end of what it
 * looks for without finding the sides, it gives a header that carries the format alone.
 */
#include "documents/PictureHeader.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace notes {

namespace {

// Bounded reads: reading past the end means the header is damaged.
class Bytes {
public:
    explicit Bytes(QByteArrayView b) : b_(b) {}
    int64_t size() const { return b_.size(); }
    // The sums are 64-bit, so a 32-bit length taken from the picture cannot wrap around and pass
    // the test.
    bool has(int64_t at, int64_t n) const { return at >= 0 && n >= 0 && at + n <= b_.size(); }
    void need(int64_t at, int64_t n) const {
        if (!has(at, n))
            throw PictureHeaderDamaged{};
    }
    uint32_t u8(int64_t at) const {
        need(at, 1);
        // Without the cast, a byte of 0xFF could be sign-extended to 0xFFFFFFFF where char is
        // signed.
        return static_cast<unsigned char>(b_[at]);
    }
    // The bytes 34 12 (hex) read as 0x1234 here and as 0x3412 in be16. The wider reads are built
    // from these, so they are checked byte by byte too.
    uint32_t le16(int64_t at) const { return u8(at) | (u8(at + 1) << 8); }
    uint32_t be16(int64_t at) const { return (u8(at) << 8) | u8(at + 1); }
    uint32_t le24(int64_t at) const { return le16(at) | (u8(at + 2) << 16); }
    uint32_t le32(int64_t at) const { return le16(at) | (le16(at + 2) << 16); }
    uint32_t be32(int64_t at) const { return (be16(at) << 16) | be16(at + 2); }
    // Data too short for the prefix is a plain mismatch here, not damage, which lets signatures be
    // tried on input of any length.
    bool startsWith(int64_t at, QByteArrayView prefix) const {
        return has(at, prefix.size()) && b_.sliced(at, prefix.size()) == prefix;
    }
    // `n` bytes from `at`, as a file of their own.
    Bytes part(int64_t at, int64_t n) const {
        need(at, n);
        return Bytes(b_.sliced(at, n));
    }

private:
    // A view, not a copy: the caller's bytes must outlive this object and each part cut from it.
    QByteArrayView b_;
};

PictureHeader header(PictureFormat format, int64_t width, int64_t height, int64_t frames) {
    PictureHeader h;
    h.format = format;
    h.complete = true;
    h.width = width;
    h.height = height;
    h.frames = frames;
    return h;
}

// complete stays false and the sides stay zero, so a caller must test complete before using them.
PictureHeader incomplete(PictureFormat format) {
    PictureHeader h;
    h.format = format;
    return h;
}

// Steps from segment to segment until a frame header gives the sides; running out of bytes on the
// way throws.
PictureHeader readJpeg(const Bytes& b) {
    // The first two bytes are the start-of-image marker.
    int64_t at = 2;
    for (;;) {
        if (b.u8(at) != 0xFF)
            throw PictureHeaderDamaged{};
        while (b.u8(at) == 0xFF)
            ++at;  // fill bytes
        const uint32_t marker = b.u8(at++);
        // These markers stand alone, with no length field after them, so the next marker follows
        // directly.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9 || marker == 0xDA)
            return incomplete(PictureFormat::Jpeg);  // no frame header before the data
        // The length includes its own two bytes, so a value below 2 contradicts itself, and adding
        // it to the position lands on the next marker.
        const int64_t length = b.be16(at);
        if (length < 2)
            throw PictureHeaderDamaged{};
        // C4, C8 and CC lie inside the frame range but mark Huffman tables, a reserved extension
        // and arithmetic coding settings.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                           marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Seven bytes cover the length (2), the sample precision (1), the height (2) and the
            // width (2), with the height first.
            if (length < 7)
                throw PictureHeaderDamaged{};
            return header(PictureFormat::Jpeg, b.be16(at + 5), b.be16(at + 3), 1);
        }
        at += length;
    }
}

PictureHeader readPng(const Bytes& b) {
    // IHDR must be the first chunk and hold exactly 13 bytes; its length field sits at 8 and its
    // name at 12.
    if (b.be32(8) != 13 || !b.startsWith(12, "IHDR"))
        throw PictureHeaderDamaged{};
    const int64_t width = b.be32(16);
    const int64_t height = b.be32(20);
    // Asks for the 13 data bytes and the 4-byte checksum, so a header cut off after the sides
    // still counts as damaged.
    b.need(16, 17);
    // An animated PNG announces its frame count in "acTL" before the image data.
    int64_t frames = 1;
    // The first chunk after IHDR: 8 signature bytes, 8 of length and name, 13 of data and 4 of
    // checksum.
    int64_t at = 33;
    while (b.has(at, 8)) {
        const int64_t length = b.be32(at);
        if (b.startsWith(at + 4, "IDAT") || b.startsWith(at + 4, "IEND"))
            break;
        if (b.startsWith(at + 4, "acTL") && length >= 8 && b.has(at + 8, 4)) {
            frames = b.be32(at + 8);
            break;
        }
        // The 12 bytes are the length, name and checksum around the data. A length that leads past
        // the end stops the loop, and the count stays at 1.
        at += 12 + length;
    }
    return header(PictureFormat::Png, width, height, frames);
}

// Skips GIF data sub-blocks; gives the position after the terminator, or -1 when the
// data ends first.
int64_t skipGifBlocks(const Bytes& b, int64_t at) {
    // Each block is a size byte and that many bytes: a size of 5 moves 6 positions on, and a size
    // of 0 is the terminator.
    while (b.has(at, 1)) {
        const uint32_t n = b.u8(at);
        at += 1 + n;
        if (n == 0)
            return at;
    }
    return -1;
}

PictureHeader readGif(const Bytes& b) {
    const int64_t width = b.le16(6);
    const int64_t height = b.le16(8);
    const uint32_t flags = b.u8(10);
    b.need(0, 13);
    int64_t at = 13;
    // The low three bits give the colour table's size: 7 means 2^8 = 256 colours of 3 bytes, so
    // 768 bytes are skipped.
    if (flags & 0x80)
        at += 3 * (int64_t(1) << ((flags & 7) + 1));
    // Count the images without decoding them; a cut-off stream ends the count.
    int64_t frames = 0;
    while (b.has(at, 1)) {
        const uint32_t kind = b.u8(at);
        if (kind == 0x2C) {
            // Ten bytes of image descriptor and the code size byte after them must be present
            // before the image counts.
            if (!b.has(at, 11))
                break;
            const uint32_t imageFlags = b.u8(at + 9);
            at += 10;
            if (imageFlags & 0x80)
                at += 3 * (int64_t(1) << ((imageFlags & 7) + 1));
            at += 1;  // LZW code size
            at = skipGifBlocks(b, at);
            // Counted before the cut-off test, so an image whose data ends early is still
            // included.
            ++frames;
            if (at < 0)
                break;
        } else if (kind == 0x21) {
            // Steps over the introducer and the label; the extension's content is made of the same
            // sub-blocks as image data.
            at = skipGifBlocks(b, at + 2);
            if (at < 0)
                break;
        } else {
            break;  // trailer or garbage
        }
    }
    return header(PictureFormat::Gif, width, height, frames);
}

PictureHeader readWebP(const Bytes& b) {
    // The first chunk follows "RIFF", the file size and "WEBP"; its own name and size take 8 more
    // bytes.
    const int64_t chunk = 12;
    if (b.startsWith(chunk, "VP8 ")) {
        const int64_t data = chunk + 8;
        // The three-byte start code of a key frame, which follows a three-byte frame tag.
        if (b.u8(data + 3) != 0x9D || b.u8(data + 4) != 0x01 || b.u8(data + 5) != 0x2A)
            throw PictureHeaderDamaged{};
        // The sides use the low 14 bits; the top two bits hold a scaling hint and are masked away.
        return header(PictureFormat::WebP, b.le16(data + 6) & 0x3FFF, b.le16(data + 8) & 0x3FFF,
                      1);
    }
    if (b.startsWith(chunk, "VP8L")) {
        const int64_t data = chunk + 8;
        if (b.u8(data) != 0x2F)
            throw PictureHeaderDamaged{};
        const uint32_t bits = b.le32(data + 1);
        // Both sides are packed as 14-bit values one less than the real side, so a stored 799
        // means 800.
        return header(PictureFormat::WebP, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1, 1);
    }
    if (b.startsWith(chunk, "VP8X")) {
        const int64_t data = chunk + 8;
        const uint32_t flags = b.u8(data);
        const int64_t width = int64_t(b.le24(data + 4)) + 1;
        const int64_t height = int64_t(b.le24(data + 7)) + 1;
        int64_t frames = 1;
        if (flags & 0x02) {  // animation: count the frame chunks
            frames = 0;
            // Chunk data is padded to an even length: a size of 7 takes 8 bytes and a size of 10
            // takes 10. Without the rounding, the walk would lose step after an odd chunk.
            int64_t at = chunk + 8 + ((int64_t(b.le32(chunk + 4)) + 1) & ~int64_t(1));
            while (b.has(at, 8)) {
                if (b.startsWith(at, "ANMF"))
                    ++frames;
                at += 8 + ((int64_t(b.le32(at + 4)) + 1) & ~int64_t(1));
            }
        }
        return header(PictureFormat::WebP, width, height, frames);
    }
    return incomplete(PictureFormat::WebP);
}

PictureHeader readTiff(const Bytes& b) {
    // The first letter tells the byte order, which each later read through r16 and r32 follows.
    const bool little = b.u8(0) == 'I';
    auto r16 = [&](int64_t at) { return little ? b.le16(at) : b.be16(at); };
    auto r32 = [&](int64_t at) { return little ? b.le32(at) : b.be32(at); };

    int64_t width = -1, height = -1;
    int64_t frames = 0;
    int64_t ifd = r32(4);
    // Directories are linked by offsets, which may lead back to an earlier one; remembering them
    // ends such a loop.
    QSet<int64_t> visited;
    while (ifd != 0 && visited.size() < 65536 && !visited.contains(ifd)) {
        visited.insert(ifd);
        if (!b.has(ifd, 2)) {
            // Before the first directory is read this is damage; after it, the pages counted so
            // far stand.
            if (frames == 0)
                throw PictureHeaderDamaged{};
            break;
        }
        const int64_t count = r16(ifd);
        // Each entry takes 12 bytes and the link to the next directory 4, so 10 entries need 124
        // bytes.
        if (!b.has(ifd + 2, count * 12 + 4)) {
            if (frames == 0)
                throw PictureHeaderDamaged{};
            break;
        }
        // The sides come from the first page; later pages are only counted.
        if (frames == 0) {
            for (int64_t i = 0; i < count; ++i) {
                const int64_t e = ifd + 2 + i * 12;
                const uint32_t tag = r16(e);
                const uint32_t type = r16(e + 2);
                if (tag != 256 && tag != 257)
                    continue;
                int64_t value = -1;
                // A 16-bit value sits at the start of the 4-byte field. Read as 32 bits in
                // big-endian order, 800 would become 52428800. Other types leave -1, which makes
                // the header incomplete.
                if (type == 3)
                    value = r16(e + 8);
                else if (type == 4)
                    value = r32(e + 8);
                (tag == 256 ? width : height) = value;
            }
        }
        ++frames;
        ifd = r32(ifd + 2 + count * 12);
    }
    if (width < 0 || height < 0)
        return incomplete(PictureFormat::Tiff);
    return header(PictureFormat::Tiff, width, height, frames);
}

PictureHeader readPsd(const Bytes& b) {
    const uint32_t version = b.be16(4);
    if (version != 1 && version != 2)
        throw PictureHeaderDamaged{};
    // The height is stored first, at 14, and the width at 18.
    return header(PictureFormat::Psd, b.be32(18), b.be32(14), 1);
}

// Reads a zero-terminated text of at most 255 bytes; gives its end (after the zero).
int64_t exrText(const Bytes& b, int64_t at, QByteArray* text) {
    // 256 steps allow 255 characters and the zero; a longer text is damage.
    for (int64_t i = 0; i < 256; ++i) {
        const uint32_t c = b.u8(at + i);
        if (c == 0)
            return at + i + 1;
        if (text)
            text->append(char(c));
    }
    throw PictureHeaderDamaged{};
}

PictureHeader readExr(const Bytes& b) {
    b.need(0, 8);
    int64_t at = 8;
    // Each attribute is a name, a type, a size and that many bytes of value. The walk stops at the
    // data window, and the cap bounds it for input with endless attributes.
    for (int attributes = 0; attributes < 4096; ++attributes) {
        QByteArray name, type;
        at = exrText(b, at, &name);
        if (name.isEmpty())
            break;  // end of the (first) header
        at = exrText(b, at, &type);
        // Read as signed, so a size with the top bit set is refused as negative and cannot move
        // the position backwards.
        const int64_t size = int32_t(b.le32(at));
        at += 4;
        if (size < 0)
            throw PictureHeaderDamaged{};
        if (name == "dataWindow" && type == "box2i") {
            if (size != 16)
                throw PictureHeaderDamaged{};
            const int64_t xMin = int32_t(b.le32(at)), yMin = int32_t(b.le32(at + 4));
            const int64_t xMax = int32_t(b.le32(at + 8)), yMax = int32_t(b.le32(at + 12));
            // Both corners belong to the window, so 0 to 1919 is 1920 pixels wide.
            return header(PictureFormat::OpenExr, xMax - xMin + 1, yMax - yMin + 1, 1);
        }
        at += size;
    }
    return incomplete(PictureFormat::OpenExr);
}

PictureHeader readBmp(const Bytes& b) {
    const uint32_t dib = b.le32(14);
    // The 12-byte header stores its sides in 16 bits; the longer ones use 32.
    if (dib == 12)
        return header(PictureFormat::Bmp, b.le16(18), b.le16(20), 1);
    if (dib < 16)
        throw PictureHeaderDamaged{};
    const int64_t width = int32_t(b.le32(18));
    const int64_t height = int32_t(b.le32(22));  // negative: rows stored top-down
    // The sign is dropped in 64 bits, where even the lowest 32-bit value has a positive
    // counterpart.
    return header(PictureFormat::Bmp, width, height < 0 ? -height : height, 1);
}

// PNM: "P1" to "P6", then width and height as decimal text, with "#" comments.
PictureHeader readPnm(const Bytes& b) {
    int64_t at = 2;
    int64_t values[2] = {0, 0};
    for (int64_t& value : values) {
        for (;;) {  // white space and comments
            // Text that ends before a number begins is incomplete, whereas a character that is no
            // digit is damage.
            if (!b.has(at, 1))
                return incomplete(PictureFormat::Pnm);
            const uint32_t c = b.u8(at);
            if (c == '#') {
                while (b.has(at, 1) && b.u8(at) != '\n' && b.u8(at) != '\r')
                    ++at;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++at;
            } else {
                break;
            }
        }
        int digits = 0;
        while (b.has(at, 1) && b.u8(at) >= '0' && b.u8(at) <= '9') {
            // The digit limit keeps the value far below the 64-bit range.
            if (++digits > 12)
                throw PictureHeaderDamaged{};
            value = value * 10 + (b.u8(at) - '0');
            ++at;
        }
        if (digits == 0)
            throw PictureHeaderDamaged{};
    }
    return header(PictureFormat::Pnm, values[0], values[1], 1);
}

// TGA has no signature at its start, so several fields must agree instead. An icon, which starts
// 00 00 01 00, fails here: type 1 needs a colour map byte of 1, and its is 0.
bool looksLikeTga(const Bytes& b) {
    if (!b.has(0, 18))
        return false;
    const uint32_t colorMap = b.u8(1);
    const uint32_t type = b.u8(2);
    const uint32_t depth = b.u8(16);
    const bool mapped = type == 1 || type == 9;
    const bool known = mapped || type == 2 || type == 3 || type == 10 || type == 11;
    return known && colorMap == (mapped ? 1u : 0u) &&
           (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32);
}

// The sides of one icon image from its own header (a PNG, or a bitmap whose height
// counts the colour and the mask rows), never from the directory, which may say less.
std::pair<int64_t, int64_t> icoImageSides(const Bytes& image) {
    if (image.startsWith(0, "\x89PNG\r\n\x1A\n")) {
        const PictureHeader png = readPng(image);
        return {png.width, png.height};
    }
    const uint32_t headerSize = image.le32(0);
    if (headerSize == 12)
        return {image.le16(4), image.le16(6) / 2};
    if (headerSize < 40)
        throw PictureHeaderDamaged{};
    const int64_t width = int32_t(image.le32(4));
    const int64_t height = int32_t(image.le32(8));
    // A stored height of 64 covers 32 colour rows and 32 mask rows, so the image is 32 high.
    return {width < 0 ? -width : width, (height < 0 ? -height : height) / 2};
}

// The widest and tallest sides among the icon's images, so that a size rule covers
// whichever image a decoder picks.
PictureHeader readIco(const Bytes& b) {
    const int64_t count = b.le16(4);
    // The whole directory of 16-byte entries must be present before any entry is read.
    b.need(6, count * 16);
    int64_t width = 0;
    int64_t height = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t entry = 6 + i * 16;
        const int64_t size = b.le32(entry + 8);
        const int64_t offset = b.le32(entry + 12);
        // An entry that points outside the bytes throws, so one bad image refuses the whole icon.
        const auto [w, h] = icoImageSides(b.part(offset, size));
        width = std::max(width, w);
        height = std::max(height, h);
    }
    return header(PictureFormat::Ico, width, height, count);
}

}  // namespace

std::optional<PictureHeader> readPictureHeader(QByteArrayView bytes) {
    const Bytes b(bytes);
    if (b.startsWith(0, "\xFF\xD8\xFF"))
        return readJpeg(b);
    if (b.startsWith(0, "\x89PNG\r\n\x1A\n"))
        return readPng(b);
    if (b.startsWith(0, "GIF87a") || b.startsWith(0, "GIF89a"))
        return readGif(b);
    if (b.startsWith(0, "RIFF") && b.startsWith(8, "WEBP"))
        return readWebP(b);
    // The length is given because a view made from a plain literal ends at its first zero byte,
    // which would shorten both signatures.
    if (b.startsWith(0, QByteArrayView("II*\0", 4)) || b.startsWith(0, QByteArrayView("MM\0*", 4)))
        return readTiff(b);
    if (b.startsWith(0, "8BPS"))
        return readPsd(b);
    if (b.startsWith(0, "\x76\x2F\x31\x01"))
        return readExr(b);
    // Two letters are weak evidence, so the 26 bytes that the reader may touch must be there too.
    if (b.startsWith(0, "BM") && b.has(0, 26))
        return readBmp(b);
    if (b.has(0, 3) && b.u8(0) == 'P' && b.u8(1) >= '1' && b.u8(1) <= '6' &&
        (b.u8(2) == ' ' || b.u8(2) == '\t' || b.u8(2) == '\n' || b.u8(2) == '\r' ||
         b.u8(2) == '#'))
        return readPnm(b);
    if (looksLikeTga(b))
        return header(PictureFormat::Tga, b.le16(12), b.le16(14), 1);
    if (b.has(0, 6) && b.le16(0) == 0 && (b.le16(2) == 1 || b.le16(2) == 2) && b.le16(4) > 0)
        return readIco(b);
    // In both layouts the height comes just before the width.
    if (b.has(0, 32) && b.le32(0) == 0x03525650)
        return header(PictureFormat::Pvr, b.le32(28), b.le32(24), 1);
    if (b.has(0, 52) && b.le32(0) == 52 && b.startsWith(44, "PVR!"))
        return header(PictureFormat::Pvr, b.le32(8), b.le32(4), 1);
    return std::nullopt;
}

}  // namespace notes
