#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>
#include <span>
#include <vector>

namespace notes {

// The PNG of a rendered page image: 8-bit RGB without alpha, rows unfiltered.
//
// Page images are paper with ink on it: most of a row is runs of one colour (the paper,
// the inside of thick strokes), and ink is short stretches whose few colours repeat. The
// encoder writes its own deflate stream: runs go in as distance-1 matches with the
// Adler-32 sum added in closed form, the rest is matched through hash chains as zlib
// does, but only there, and each block gets Huffman codes of its own. So its cost follows
// the ink rather than the pixels. Any PNG reader decodes it. Fails with a StateError for
// a null image.
QByteArray encodePageImage(QImage pixels);

// One run of rows of a page image encoded apart from the rest, so that the parts of a
// page painted in different threads are encoded there too: whole bytes of deflate blocks
// (the last part's ending the stream), the Adler-32 sum and length of its filtered rows,
// and the CRC-32 of its blocks. `assemblePageImage` joins parts into the PNG.
struct PageImagePart {
    QByteArray deflate;
    quint32 adler = 1;
    quint64 length = 0;
    quint32 crc = 0;
    int rows = 0;
    bool last = false;
};

// Encodes a part of `rows` rows, band by band, top to bottom. Fails with a StateError for
// an empty size, a part of 4 GiB of row bytes or more, a band that does not fit, or rows
// missing at the end.
class PageImagePartEncoder {
public:
    PageImagePartEncoder(int width, int rows, bool last);
    ~PageImagePartEncoder();
    PageImagePartEncoder(const PageImagePartEncoder&) = delete;
    PageImagePartEncoder& operator=(const PageImagePartEncoder&) = delete;

    void addRows(QImage rows);
    PageImagePart finish();

private:
    struct Stream;
    int width_;
    int rows_;
    bool last_;
    int rowsDone_ = 0;
    std::unique_ptr<Stream> stream_;
};

// The PNG of the parts of an image of the size, top to bottom. Fails with a StateError
// when they do not make the image's rows or the last part is not last.
QByteArray assemblePageImage(QSize size, std::span<const PageImagePart> parts);

// The same PNG written band by band, top to bottom, so that a page painted in bands never
// needs all of its pixels at once. Each band is as wide as the image; `finish` gives the
// file once every row has come. Fails with a StateError for an empty size, a band that
// does not fit, or rows missing at the end.
class PageImageEncoder {
public:
    explicit PageImageEncoder(QSize size);
    ~PageImageEncoder();
    PageImageEncoder(const PageImageEncoder&) = delete;
    PageImageEncoder& operator=(const PageImageEncoder&) = delete;

    void addRows(QImage rows);
    QByteArray finish();

private:
    QSize size_;
    std::unique_ptr<PageImagePartEncoder> part_;
};

}  // namespace notes
