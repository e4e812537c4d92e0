#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

namespace notes {

// The PNG of a rendered page image: 8-bit RGB without alpha, every row "up" filtered.
//
// Page images are paper with ink on it: after the up filter most of a page is long runs of
// zeros, and ink is short runs and single bytes. The encoder writes its own deflate stream
// of byte runs (distance-1 matches under the fixed Huffman code), skips pixels equal to the
// ones above a word at a time and adds runs to the Adler-32 sum in closed form, so its cost
// follows the ink rather than the pixels. Chosen by measurement on a written A4 page at
// 300 dpi: zlib at its fastest run-length setting took most of the painting time; this
// takes a small part of it, for files somewhat larger. Any PNG reader decodes it.
// Fails with a StateError for a null image.
QByteArray encodePageImage(QImage pixels);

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
    struct Stream;
    QSize size_;
    int rowsDone_ = 0;
    std::vector<quint32> previous_;
    std::unique_ptr<Stream> stream_;
};

}  // namespace notes
