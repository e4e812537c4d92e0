#pragma once

#include <QByteArray>
#include <QList>
#include <QPainter>
#include <QSizeF>
#include <QTemporaryFile>

#include <memory>
#include <optional>

class QPdfWriter;

namespace notes {

// The PDF document of an export, written page by page: each page shows one PNG image,
// fitted inside the page and centred, on a page of the given size in points without
// margins. It is used by one thread at a time.
//
// QPdfWriter lays out the pages in a temporary file. A page image that is an 8-bit RGB
// PNG without interlacing is not decoded: its page gets a one-pixel stand-in from the
// writer, and its compressed pixel rows (the PNG's image data, which a PDF reads as
// deflated data with PNG predictors) wait in a second temporary file. `finish` then
// rewrites the document with those rows in place of the stand-ins, copying every other
// stream as it is. Any other PNG is decoded and drawn by the writer. Both files are
// removed when the writer goes.
class PdfPageWriter {
public:
    PdfPageWriter();
    ~PdfPageWriter();
    PdfPageWriter(const PdfPageWriter&) = delete;
    PdfPageWriter& operator=(const PdfPageWriter&) = delete;

    // Opens the files and makes the writer; before the first page. Fails with a
    // StateError when a file cannot be created.
    void prepare();
    // Adds a page of `points` showing the PNG. Fails with a StateError for a PNG that
    // cannot be read or a page the writer refuses.
    void addPage(const QByteArray& png, QSizeF points);
    // Ends the document (an export without pages gets one empty page) and puts the
    // page images in. Fails with a StateError.
    void finish();
    // The finished document. Fails with a StateError when it cannot be read back.
    QByteArray read();

private:
    // The compressed rows of one page image in the rows file.
    struct EmbeddedImage {
        int page = 0;  // 0-based
        qint64 offset = 0;
        qint64 length = 0;
        int width = 0;
        int height = 0;
    };

    static constexpr int kResolution = 1200;

    void beginPage(QSizeF points);
    void embedImages();

    QTemporaryFile file_;
    QTemporaryFile rows_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    int pages_ = 0;
    QList<EmbeddedImage> embedded_;
    std::optional<QByteArray> document_;  // the rewritten document, when there was anything to embed
};

}  // namespace notes
