#pragma once

// Whole PNG pictures of one flat grey in any depth and colour type, made without a
// buffer of the pixels' size (the deflate stream is fed row by row), so that a test can
// hand a decoder the largest pictures the program reads. The program's targets bring
// zlib; a test that includes this links one of them.

#include <QByteArray>
#include <cstdint>
#include <zlib.h>

namespace testing_support {

inline void appendBigEndian32(QByteArray& bytes, uint32_t value) {
    bytes.append(char(value >> 24));
    bytes.append(char((value >> 16) & 0xff));
    bytes.append(char((value >> 8) & 0xff));
    bytes.append(char(value & 0xff));
}

// A PNG of every sample 0x80 (palette entry i is grey i).
inline QByteArray flatPng(int width, int height, int depth, int colourType) {
    const auto chunk = [](QByteArray& png, const char* type, const QByteArray& data) {
        appendBigEndian32(png, uint32_t(data.size()));
        const qsizetype start = png.size();
        png.append(type, 4);
        png.append(data);
        appendBigEndian32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + start),
                                              uInt(png.size() - start))));
    };
    const int samples = colourType == 0 || colourType == 3 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
    QByteArray row(1 + qsizetype(width) * samples * depth / 8, char(0x80));
    row[0] = 0;  // no filter
    QByteArray compressed;
    z_stream z{};
    deflateInit(&z, 1);
    char out[1 << 16];
    for (int y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            compressed.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);

    QByteArray ihdr;
    appendBigEndian32(ihdr, uint32_t(width));
    appendBigEndian32(ihdr, uint32_t(height));
    ihdr.append(char(depth));
    ihdr.append(char(colourType));
    ihdr.append(3, '\0');
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    chunk(png, "IHDR", ihdr);
    if (colourType == 3) {
        QByteArray palette;
        for (int i = 0; i < 256; ++i)
            palette.append(3, char(i));
        chunk(png, "PLTE", palette);
    }
    chunk(png, "IDAT", compressed);
    chunk(png, "IEND", {});
    return png;
}

}  // namespace testing_support
