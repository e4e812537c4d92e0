// The picture-header reader, the picture rule and the bounded decoder.

#include "DocumentTestSupport.h"

#include "documents/BoundedImageDecoder.h"
#include "documents/CvLeafCodec.h"
#include "documents/PagePhotoCodec.h"
#include "documents/PictureFitting.h"
#include "documents/PictureHeader.h"
#include "support/FlatPng.h"
#include "support/TestSupport.h"

#include <QImageReader>

#include <functional>

using doctest::formatErrorOf;
using notes::PictureFormat;

namespace {

// Writes the low byte first and drops everything above 16 bits, so 640 (0x0280) becomes 80 02.
// le32 relies on this to emit its low half before its high half.
void le16(QByteArray& b, uint32_t v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
void le32(QByteArray& b, uint32_t v) {
    le16(b, v & 0xffff);
    le16(b, v >> 16);
}
void be32(QByteArray& b, uint32_t v) {
    b.append(char(v >> 24));
    b.append(char((v >> 16) & 0xff));
    b.append(char((v >> 8) & 0xff));
    b.append(char(v & 0xff));
}

// The length field counts the data alone, not the type or the CRC, as PNG requires. The type must
// have at least four characters, since four are copied whatever its length.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray c;
    be32(c, uint32_t(data.size()));
    c.append(type, 4);
    c.append(data);
    be32(c, 0);  // CRC not read by the header reader
    return c;
}

// A PNG header (no image data needed) of the given size, optionally animated.
QByteArray pngHeader(uint32_t width, uint32_t height, int frames = 0) {
    QByteArray ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    // Bit depth 8 and colour type 6 (RGBA), then zero for compression, filter and interlace. The
    // explicit length is needed because the literal contains zero bytes, at which a plain C string
    // would end.
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    png += pngChunk("IHDR", ihdr);
    // The animation chunk has to stand before IDAT to count as an animated PNG. Its first number
    // is the frame count and the second the number of plays, where 0 means endless.
    if (frames > 0) {
        QByteArray actl;
        be32(actl, uint32_t(frames));
        be32(actl, 0);
        png += pngChunk("acTL", actl);
    }
    // Four zero bytes are no valid compressed data, so this picture serves for header checks and
    // for refusals, not for a successful decode.
    png += pngChunk("IDAT", QByteArray(4, '\0'));
    return png;
}

QByteArray gif(int frames) {
    QByteArray g("GIF89a");
    le16(g, 30);
    le16(g, 20);
    // The flag 0x80 announces a global table whose size bits are 0, giving 2 entries of 3 bytes:
    // the 6 zero bytes that follow. The other two bytes are the background index and the aspect
    // ratio.
    g.append("\x80\x00\x00", 3);  // global colour table of 2 entries
    g.append(QByteArray(6, '\0'));
    for (int i = 0; i < frames; ++i) {
        g.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);  // graphic control extension
        g.append('\x2C');
        le16(g, 0);
        le16(g, 0);
        le16(g, 30);
        le16(g, 20);
        g.append('\0');
        g.append('\x02');                 // LZW code size
        g.append("\x02\x44\x01\x00", 4);  // one sub-block and the terminator
    }
    g.append('\x3B');
    return g;
}

// The animation flag and the number of ANMF chunks are set independently. The VP8X payload is 10
// bytes: 1 of flags, 3 reserved, 3 for the width and 3 for the height.
QByteArray webpVp8x(bool animated, int frames) {
    QByteArray chunks("VP8X");
    le32(chunks, 10);
    chunks.append(char(animated ? 0x02 : 0x00));
    chunks.append(QByteArray(3, '\0'));
    chunks.append("\x3F\x01\x00", 3);  // width - 1 = 319
    chunks.append("\xEF\x00\x00", 3);  // height - 1 = 239
    for (int i = 0; i < frames; ++i) {
        chunks.append("ANMF");
        // The declared size is 3 while 4 bytes follow, because RIFF leaves the padding byte out of
        // the size. A reader that forgot the padding would look for the second ANMF one byte too
        // early.
        le32(chunks, 3);
        chunks.append("abc\0", 4);  // padded to even
    }
    QByteArray w("RIFF");
    // The RIFF size covers everything after itself, so it includes the 4 bytes of "WEBP" as well
    // as the chunks.
    le32(w, uint32_t(chunks.size() + 4));
    w.append("WEBP");
    return w + chunks;
}

QByteArray tiff(int pages) {
    QByteArray t("II*\0", 4);
    le32(t, 8);
    for (int p = 0; p < pages; ++p) {
        le16(t, 2);
        // Width is written as type 3 (16-bit) and height as type 4 (32-bit), so both integer types
        // are read. In little-endian order a 16-bit value sits in the first two bytes of the
        // 4-byte field, so le32 suits both.
        le16(t, 256);
        le16(t, 3);
        le32(t, 1);
        le32(t, 640);
        le16(t, 257);
        le16(t, 4);
        le32(t, 1);
        le32(t, 480);
        // The next directory starts right behind this 4-byte link. For the first of two pages the
        // link lies at 8 + 2 + 2 × 12 = 34, so it holds 38; the last page holds 0, which ends the
        // chain.
        le32(t, p + 1 < pages ? uint32_t(t.size() + 4) : 0);
    }
    return t;
}

// PSD is big-endian and stores the height before the width, so a reader that swapped them would
// report 300 × 500 instead of 500 × 300.
QByteArray psd() {
    QByteArray p("8BPS\x00\x01", 6);
    p.append(QByteArray(6, '\0'));
    p.append("\x00\x03", 2);
    be32(p, 300);  // height
    be32(p, 500);  // width
    p.append("\x00\x08\x00\x03", 4);
    return p;
}

QByteArray exr() {
    QByteArray e("\x76\x2F\x31\x01\x02\x00\x00\x00", 8);
    // Each attribute is a name and a type, both ended by a zero, then a size and that many bytes.
    // This one must be skipped by its size to reach dataWindow.
    e.append("channels\0chlist\0", 16);
    le32(e, 1);
    e.append('\0');
    e.append("dataWindow\0box2i\0", 17);
    le32(e, 16);
    le32(e, 10);
    le32(e, 20);
    // Both corners of the window are inclusive, so the width is 109 - 10 + 1 = 100. The origin is
    // not zero, which shows up a reader that takes the far corner as the size.
    le32(e, 109);  // x 10..109: width 100
    le32(e, 69);   // y 20..69: height 50
    // An empty attribute name ends the header.
    e.append('\0');
    return e;
}

// TGA has no signature at its start, so the reader has only plausible field values to go by: type
// 2 (uncompressed true colour), the size at byte 12 and 32 bits a pixel. The whole header is 18
// bytes.
QByteArray tga() {
    QByteArray t(12, '\0');
    t[2] = 2;
    le16(t, 64);
    le16(t, 32);
    t.append('\x20');
    t.append('\0');
    return t;
}

// An icon of the given images: its directory says `listed` pixels a side (0 stands for
// 256) while each image's own header says what it holds.
QByteArray icoOf(const QList<QByteArray>& images, int listed) {
    QByteArray i;
    le16(i, 0);
    le16(i, 1);
    le16(i, uint32_t(images.size()));
    // Image data follows the 6-byte header and one 16-byte entry per image. With two 40-byte
    // bitmaps the offsets are 38 and 78. The second loop must append the images in the same order
    // as the entries.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (const QByteArray& image : images) {
        i.append(char(listed));
        i.append(char(listed));
        i.append(QByteArray(6, '\0'));
        le32(i, uint32_t(image.size()));
        le32(i, offset);
        offset += uint32_t(image.size());
    }
    for (const QByteArray& image : images)
        i.append(image);
    return i;
}

// The header of an icon bitmap: its height counts the colour rows and the mask rows.
QByteArray icoBitmap(uint32_t width, uint32_t height) {
    QByteArray b;
    le32(b, 40);
    le32(b, width);
    le32(b, height * 2);
    // The three numbers above take 12 bytes, and these 28 complete the 40 that the header declares
    // for itself.
    b.append(QByteArray(28, '\0'));
    return b;
}

// The first image is always 256 × 256 and the others 16 × 16, so the count alone varies, not the
// size expected of the icon. A count below 1 still gives one image.
QByteArray ico(int images) {
    QList<QByteArray> list{icoBitmap(256, 256)};
    for (int k = 1; k < images; ++k)
        list.append(icoBitmap(16, 16));
    return icoOf(list, 0);
}

QByteArray pvr3() {
    QByteArray p;
    // Stored little-endian, this number becomes the bytes "PVR" and 3. The height comes before the
    // width here too.
    le32(p, 0x03525650);
    p.append(QByteArray(20, '\0'));
    le32(p, 128);  // height
    le32(p, 256);  // width
    p.append(QByteArray(20, '\0'));
    return p;
}

struct HeaderCase {
    const char* name;
    // A function rather than the bytes themselves, so that pictures are encoded when a test runs
    // and not while the static table is being initialised.
    std::function<QByteArray()> bytes;
    PictureFormat format;
    int64_t width, height, frames;
};

class PictureHeaders : public ::testing::TestWithParam<HeaderCase> {};

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores. A still picture counts as 1 frame, and an icon counts its images. For icons of
// several images the expected size is that of the largest, whether it comes first or second.
const HeaderCase kHeaders[] = {
    {"Jpeg", [] { return doctest::encodeImage(360, 480, "JPEG"); }, PictureFormat::Jpeg, 360, 480, 1},
    {"Png", [] { return doctest::encodeImage(36, 48, "PNG"); }, PictureFormat::Png, 36, 48, 1},
    {"AnimatedPng", [] { return pngHeader(10, 12, 3); }, PictureFormat::Png, 10, 12, 3},
    {"Gif", [] { return gif(1); }, PictureFormat::Gif, 30, 20, 1},
    {"AnimatedGif", [] { return gif(3); }, PictureFormat::Gif, 30, 20, 3},
    {"WebPExtended", [] { return webpVp8x(false, 0); }, PictureFormat::WebP, 320, 240, 1},
    {"AnimatedWebP", [] { return webpVp8x(true, 2); }, PictureFormat::WebP, 320, 240, 2},
    {"Tiff", [] { return tiff(1); }, PictureFormat::Tiff, 640, 480, 1},
    {"MultipageTiff", [] { return tiff(2); }, PictureFormat::Tiff, 640, 480, 2},
    {"Psd", psd, PictureFormat::Psd, 500, 300, 1},
    {"OpenExr", exr, PictureFormat::OpenExr, 100, 50, 1},
    {"Bmp", [] { return doctest::encodeImage(7, 5, "BMP"); }, PictureFormat::Bmp, 7, 5, 1},
    {"Ppm", [] { return doctest::encodeImage(9, 4, "PPM"); }, PictureFormat::Pnm, 9, 4, 1},
    {"PnmWithComment", [] { return QByteArray("P5\n# made by hand\n 12 34\n255\n"); }, PictureFormat::Pnm, 12, 34, 1},
    {"Tga", tga, PictureFormat::Tga, 64, 32, 1},
    {"Ico", [] { return ico(1); }, PictureFormat::Ico, 256, 256, 1},
    {"IcoWithTwoImages", [] { return ico(2); }, PictureFormat::Ico, 256, 256, 2},
    {"IcoOfAPng", [] { return icoOf({pngHeader(300, 200)}, 16); }, PictureFormat::Ico, 300, 200, 1},
    {"IcoSaidSmall", [] { return icoOf({icoBitmap(16, 16), icoBitmap(512, 40)}, 16); }, PictureFormat::Ico, 512, 40, 2},
    {"Pvr", pvr3, PictureFormat::Pvr, 256, 128, 1},
};

}  // namespace

TEST_P(PictureHeaders, ReadWithoutDecoding) {
    const HeaderCase& c = GetParam();
    const std::optional<notes::PictureHeader> h = notes::readPictureHeader(c.bytes());
    ASSERT_TRUE(h.has_value());
    EXPECT_TRUE(h->complete);
    EXPECT_EQ(h->format, c.format);
    EXPECT_EQ(h->width, c.width);
    EXPECT_EQ(h->height, c.height);
    EXPECT_EQ(h->frames, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Table, PictureHeaders, ::testing::ValuesIn(kHeaders),
                         [](const auto& info) { return std::string(info.param.name); });

// Two outcomes are kept apart: bytes of no known format give an empty optional, while bytes that
// start like a known format but cannot be read to the end of their header throw.
TEST(PictureHeader, UnknownAndDamagedHeaders) {
    EXPECT_FALSE(notes::readPictureHeader("hello, world, this is plain text").has_value());
    EXPECT_FALSE(notes::readPictureHeader("").has_value());
    // 20 bytes hold the signature (8), the chunk length and type (8) and the width (4), so the
    // height is missing.
    EXPECT_THROW(notes::readPictureHeader(pngHeader(4, 4).left(20)), notes::PictureHeaderDamaged);
    // The segment after the JPEG start marker has only one of its two length bytes.
    EXPECT_THROW(notes::readPictureHeader(QByteArray("\xFF\xD8\xFF\xE0\x00", 5)), notes::PictureHeaderDamaged);
    // Three entries need 6 + 48 = 54 bytes; the cut at 20 falls inside the first.
    EXPECT_THROW(notes::readPictureHeader(ico(3).left(20)), notes::PictureHeaderDamaged);
    // An image beyond the end, or with a header too short to be one.
    EXPECT_THROW(notes::readPictureHeader(ico(1).chopped(1)), notes::PictureHeaderDamaged);
    EXPECT_THROW(notes::readPictureHeader(icoOf({QByteArray(8, '\0')}, 16)), notes::PictureHeaderDamaged);
}

TEST(PictureRule, MessagesOfEachForm) {
    using notes::CvLeafCodec;
    const QString size = QStringLiteral("画像サイズが範囲外です。");
    const QString damaged = QStringLiteral("画像が破損しています。");
    const QString unsupported = QStringLiteral("画像の画素数または形式が未対応です。");
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(doctest::encodeImage(360, 480, "PNG"), true); }),
              QStringLiteral("<no error>"));
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(doctest::encodeImage(360, 480, "JPEG"), true); }),
              QStringLiteral("サムネイルはPNGが必要です。"));
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(doctest::encodeImage(360, 480, "JPEG")); }),
              QStringLiteral("<no error>"));
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(gif(2)); }), unsupported);
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(QByteArray()); }), size);
    // The size limit is judged before the contents: these bytes are no picture either, yet the
    // message is the one about size. Empty data gets the same message.
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(QByteArray(20 * 1024 * 1024 + 1, 'x')); }), size);
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(QByteArray(1024 * 1024 + 1, 'x'), true); }), size);
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(pngHeader(4, 4).left(20)); }), damaged);
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage("plain text, no picture"); }), unsupported);
    // A side of zero is reported as unsupported, not as damaged, since the header itself is
    // readable.
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(pngHeader(0, 10)); }), unsupported);
    // Pixel limits: 24,000,000 for pictures, 1,048,576 for the thumbnail.
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(pngHeader(6000, 4000)); }), QStringLiteral("<no error>"));
    // 6000 × 4001 is 24,006,000, one row over the limit, which is itself allowed.
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(pngHeader(6000, 4001)); }), unsupported);
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(pngHeader(1024, 1024), true); }), QStringLiteral("<no error>"));
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(pngHeader(1025, 1024), true); }), unsupported);
    // Width × height is computed without overflow.
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(pngHeader(0xFFFFFFFFu, 0xFFFFFFFFu)); }), unsupported);
}

TEST(PictureRule, AnIconIsMeasuredByItsImageNotItsDirectory) {
    using notes::CvLeafCodec;
    // A directory saying 16 x 16 over a PNG of 100,000 x 100,000 is refused like that PNG.
    const QByteArray huge = pngHeader(100000, 100000);
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::checkImage(icoOf({huge}, 16)); }),
              formatErrorOf([&] { CvLeafCodec::checkImage(huge); }));
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::checkImage(icoOf({huge}, 16)); }),
              QStringLiteral("画像の画素数または形式が未対応です。"));
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(icoOf({icoBitmap(16, 16000)}, 16)); }),
              QStringLiteral("<no error>"));
    // 16 × 1,600,000 is 25,600,000 pixels and over the limit, while the 16 × 16,000 above is
    // 256,000. The directory says 16 in both, so only the bitmap header can tell them apart.
    EXPECT_EQ(formatErrorOf([] { CvLeafCodec::checkImage(icoOf({icoBitmap(16, 1'600'000)}, 16)); }),
              QStringLiteral("画像の画素数または形式が未対応です。"));
    EXPECT_TRUE(notes::decodeBoundedImage(icoOf({huge}, 16)).isNull());

    // An icon written by Qt passes with its true size and decodes to it.
    const QByteArray written = doctest::encodeImage(48, 32, "ICO");
    // Writing ICO depends on a Qt image plugin. Stopping here keeps a missing plugin from showing
    // up as a puzzling size error below.
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::checkImage(written); }), QStringLiteral("<no error>"));
    const std::optional<notes::PictureHeader> h = notes::readPictureHeader(written);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(QSize(int(h->width), int(h->height)), QSize(48, 32));
    EXPECT_EQ(notes::decodeBoundedImage(written).size(), QSize(48, 32));
}

TEST(BoundedImageDecoder, DecodesWithinTheCapAndRefusesBeforeAllocating) {
    const QImage small = notes::decodeBoundedImage(doctest::encodeImage(40, 30, "PNG"));
    EXPECT_EQ(small.size(), QSize(40, 30));
    // The cap is in pixels and inclusive: 40 × 30 = 1200 is refused at 1199 and decoded at 1200.
    EXPECT_TRUE(notes::decodeBoundedImage(doctest::encodeImage(40, 30, "PNG"), 1199).isNull());
    EXPECT_EQ(notes::decodeBoundedImage(doctest::encodeImage(40, 30, "PNG"), 1200).size(), QSize(40, 30));
    // A header claiming 100,000 × 100,000 pixels is refused from the header alone.
    EXPECT_TRUE(notes::decodeBoundedImage(pngHeader(100000, 100000)).isNull());
    EXPECT_TRUE(notes::decodeBoundedImage("not a picture").isNull());
    // Only the first frame of an animation is decoded.
    EXPECT_EQ(notes::decodeBoundedImage(gif(3)).size(), QSize(30, 20));
}

TEST(BoundedImageDecoder, PngsOfEveryDepthAndColourTypeAtThePixelBoundAreRead) {
    struct Case {
        const char* name;
        int depth;
        int colourType;
        bool alpha;
    };
    const Case cases[] = {
        {"grey 8", 8, 0, false},        {"grey 16", 16, 0, false},       {"RGB 8", 8, 2, false},
        {"RGB 16", 16, 2, false},       {"palette 8", 8, 3, false},      {"grey and alpha 8", 8, 4, true},
        {"grey and alpha 16", 16, 4, true}, {"RGBA 8", 8, 6, true},      {"RGBA 16", 16, 6, true},
    };
    const QSize size(6000, 4000);
    ASSERT_EQ(qint64(size.width()) * size.height(), notes::kMaxPicturePixels);
    for (const Case& c : cases) {
        const QByteArray png = testing_support::flatPng(size.width(), size.height(), c.depth, c.colourType);
        const QImage image = notes::decodeBoundedImage(png);
        ASSERT_EQ(image.size(), size) << c.name;
        // The last pixel of the last row is reached only if the whole picture was decoded.
        const QRgb corner = image.pixel(5999, 3999);
        // One step of tolerance allows for rounding when deep or translucent pixels are reduced to
        // 8 bits a channel.
        EXPECT_NEAR(qRed(corner), 0x80, 1) << c.name;
        EXPECT_NEAR(qBlue(corner), 0x80, 1) << c.name;
        EXPECT_EQ(qAlpha(corner), c.alpha ? 0x80 : 0xff) << c.name;
        // The heaviest case: 8 bytes a pixel make 192,000,000 bytes, about 183 MiB, which is above
        // Qt's default limit of 128 MiB.
        if (c.depth == 16 && c.colourType == 6) {
            // The page photo decoder reads the whole picture too, then scales it.
            notes::PagePhotoDecoder decoder(png, size, QSize(600, 400));
            const notes::ImageHandle frame = testing_support::waitFor(decoder.firstFrame(), 120000);
            EXPECT_EQ(frame.image().size(), QSize(600, 400)) << c.name;
        }
    }
}

TEST(BoundedImageDecoder, EveryPictureReaderReadsADeepPictureAtItsBoundWhateverSetTheLimitBefore) {
    // Qt's own allocation limit of 128 MiB, as a library or an earlier part of the
    // program may have left it: each reader raises it again for what it reads.
    struct Case {
        const char* name;
        QSize size;
        std::function<QSize(const QByteArray&)> read;
        QSize expected;
    };
    const Case cases[] = {
        {"bounded decoder", {6000, 4000}, [](const QByteArray& png) { return notes::decodeBoundedImage(png).size(); },
         {6000, 4000}},
        {"page photo", {6000, 4000},
         [](const QByteArray& png) {
             notes::PagePhotoDecoder decoder(png, QSize(6000, 4000), QSize(600, 400));
             return testing_support::waitFor(decoder.firstFrame(), 120000).image().size();
         },
         {600, 400}},
        {"photo preview", {6000, 4000},
         [](const QByteArray& png) { return notes::decodeUprightPreview(png, 600).size(); }, {600, 400}},
        {"fitted picture at its own bound", {8000, 5000},
         [](const QByteArray& png) { return QImage::fromData(notes::fitPicture(png), "JPEG").size(); }, {2400, 1500}},
    };
    // Keeps the table honest: if the bound changes, the last case no longer sits on it and its
    // size must change too.
    ASSERT_EQ(8000 * 5000, notes::kFittedPictureMaxSourcePixels);
    for (const Case& c : cases) {
        const QByteArray png = testing_support::flatPng(c.size.width(), c.size.height(), 16, 6);
        // The limit is one value for the whole process, so it is lowered again before each case;
        // otherwise a reader could pass on the limit raised by the one before it. At 8 bytes a
        // pixel the pictures need about 183 and 305 MiB.
        QImageReader::setAllocationLimit(128);
        EXPECT_EQ(c.read(png), c.expected) << c.name;
    }
}

TEST(PictureAllocation, AReadersOwnBoundIsJudgedFromTheHeaderWithoutTouchingTheLimit) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize scaled;  // none: decoded whole
        int megabytes;
        bool fits;
    };
    // 3000 × 2000 × 8 is 48,000,000 bytes or 45.8 MiB, so it fits in 46 and not in 45. The grey
    // picture's 24,000,000 bytes are 22.9 MiB, between 22 and 23.
    const QByteArray rgba16 = testing_support::flatPng(3000, 2000, 16, 6);  // 48 MB decoded
    const QByteArray grey8 = testing_support::flatPng(3000, 2000, 8, 0);    // 24 MB at 4 bytes a pixel
    // A JPEG can be decoded at a reduced scale: at one eighth, 500 × 375 × 4 is 750,000 bytes,
    // well within 3 MiB. A PNG must be decoded whole before scaling, so asking for a smaller size
    // does not help it.
    const QByteArray jpeg = doctest::encodeImage(4000, 3000, "JPEG");       // 48 MB whole
    const Case cases[] = {
        {"16-bit RGBA within", rgba16, {}, 46, true},
        {"16-bit RGBA over", rgba16, {}, 45, false},
        {"16-bit RGBA scaled still decodes whole", rgba16, {300, 200}, 45, false},
        {"grey within", grey8, {}, 23, true},
        {"grey over", grey8, {}, 22, false},
        {"JPEG whole over", jpeg, {}, 45, false},
        {"JPEG decoded reduced", jpeg, {400, 300}, 3, true},
        {"no picture", QByteArray("not a picture"), {}, 0, true},
    };
    QImageReader::setAllocationLimit(128);
    for (const Case& c : cases) {
        QByteArray data = c.bytes;
        // The buffer refers to the byte array and the reader to the buffer, so they must be
        // declared in this order to outlive their users.
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // An empty QSize is invalid, which leaves the reader at full size.
        if (c.scaled.isValid())
            reader.setScaledSize(c.scaled);
        // Data with no readable picture counts as fitting even in 0 megabytes, as there is no size
        // to judge.
        EXPECT_EQ(notes::pictureFitsIn(reader, c.megabytes), c.fits) << c.name;
    }
    // The judgement must leave the process-wide limit at the 128 set above.
    EXPECT_EQ(QImageReader::allocationLimit(), 128);
}
