/*
 * Turns a run of PNG images into a PDF in two passes over temporary files. The calls must come in
 * the order prepare, addPage once per page, finish, read. addPage finds out whether a PNG can go
 * in undecoded; if so, it appends the compressed rows to rows_, notes their place in embedded_ and
 * draws only a one-pixel image on the page. finish closes the painter and, when embedded_ holds
 * something, lets embedImages swap those pixels for the rows through qpdf. The result is then in
 * document_, otherwise in file_, and read returns whichever applies.
 */
#include "documents/PdfPageWriter.h"

#include "documents/HugePages.h"

#include "documents/QuietQpdf.h"
#include "model/FormatError.h"

#include <QDir>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <qpdf/Pl_Function.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <stdexcept>
#include <vector>

namespace notes {

namespace {

// Where the compressed rows of an embeddable PNG lie in its bytes, and its size.
struct PngRows {
    int width = 0;
    int height = 0;
    QList<std::pair<qsizetype, qsizetype>> data;  // (offset, length) of each IDAT chunk's data, in order
};

// PNG stores numbers with the highest byte first: 00 00 01 02 gives 258. Reading through unsigned
// char keeps bytes from 0x80 up from being sign-extended into the higher bits.
quint32 bigEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// The rows of a well-formed PNG that a PDF can show as it is: 8 bits per sample, RGB
// without alpha or colour key, not interlaced. None for anything else, which is then
// decoded instead.
std::optional<PngRows> embeddableRows(const QByteArray& png) {
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (png.size() < 8 || std::memcmp(png.constData(), signature, 8) != 0)
        return std::nullopt;
    PngRows rows;
    bool header = false;
    bool dataEnded = false;
    qsizetype at = 8;
    // A chunk takes at least 12 bytes: length, type and checksum of 4 each. The 13-byte header
    // chunk takes 25, so the second chunk starts at 8 + 25 = 33.
    while (png.size() - at >= 12) {
        const char* chunk = png.constData() + at;
        const quint32 length = bigEndian32(chunk);
        // The loop condition keeps the subtraction from going below zero, and passing this test
        // means that the data and the checksum after it lie inside the bytes.
        if (length > quint32(png.size() - at - 12))
            return std::nullopt;
        const QByteArray type(chunk + 4, 4);
        const char* data = chunk + 8;
        // The checksum covers the type and the data but not the length field, hence the start at
        // chunk + 4 and the length + 4 bytes. A mismatch leaves the PNG to the decoder.
        const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk + 4), uInt(length + 4));
        if (crc != bigEndian32(data + length))
            return std::nullopt;
        if (!header) {
            // The header comes first: width, height, bit depth, colour type, compression,
            // filter method, interlace method.
            if (type != "IHDR" || length != 13)
                return std::nullopt;
            const quint32 width = bigEndian32(data);
            const quint32 height = bigEndian32(data + 4);
            // The upper bound keeps both sizes within int. Colour type 2 is plain RGB, which is
            // what embedImages later declares for the rows.
            if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu || data[8] != 8 ||
                data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return std::nullopt;
            rows.width = int(width);
            rows.height = int(height);
            header = true;
        } else if (type == "IDAT") {
            // The image data chunks follow one another.
            if (dataEnded)
                return std::nullopt;
            // Only positions are noted, so the offsets are valid just as long as the caller's PNG
            // bytes are. The chunks joined in this order form one zlib stream.
            rows.data.append({at + 8, qsizetype(length)});
        } else if (type == "IEND") {
            return rows.data.isEmpty() ? std::nullopt : std::optional(rows);
        } else if (type == "tRNS") {
            // For an RGB image this chunk names a transparent colour, which would be lost if only
            // the rows were taken over.
            return std::nullopt;
        } else if (!rows.data.isEmpty()) {
            // Another chunk after image data closes the run, so an IDAT that comes later is
            // refused.
            dataEnded = true;
        }
        at += 12 + qsizetype(length);
    }
    // The bytes ran out before an end chunk, so the PNG is cut short.
    return std::nullopt;
}

}  // namespace

PdfPageWriter::PdfPageWriter()
    : file_(QDir::tempPath() + QStringLiteral("/quillvane-export-XXXXXX.pdf")),
      rows_(QDir::tempPath() + QStringLiteral("/quillvane-export-XXXXXX.rows")) {}

// An export given up before finish leaves the painter active; it is ended here while the writer
// and the file it draws to still exist.
PdfPageWriter::~PdfPageWriter() {
    if (painter_.isActive())
        painter_.end();
}

void PdfPageWriter::prepare() {
    if (!file_.open())
        throw StateError(QStringLiteral("The temporary file cannot be created: ") + file_.errorString());
    if (!rows_.open())
        throw StateError(QStringLiteral("The temporary file cannot be created: ") + rows_.errorString());
    writer_ = std::make_unique<QPdfWriter>(&file_);
    writer_->setResolution(kResolution);
    writer_->setCreator(QStringLiteral("Quillvane"));
}

// Size and margins are set first because they apply to the page that is started next. ExactMatch
// keeps Qt from replacing the size with a standard one close to it. Beginning the painter opens
// the first page itself, so newPage is called only from the second page on.
void PdfPageWriter::beginPage(QSizeF points) {
    writer_->setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    if (!painter_.isActive()) {
        if (!painter_.begin(writer_.get()))
            throw StateError(QStringLiteral("The PDF document cannot be started"));
        // Decoded page images are kept as they are, without a lossy re-encoding.
        painter_.setRenderHint(QPainter::LosslessImageRendering);
    } else if (!writer_->newPage()) {
        throw StateError(QStringLiteral("The PDF page cannot be added"));
    }
}

void PdfPageWriter::addPage(const QByteArray& png, QSizeF points) {
    const std::optional<PngRows> rows = embeddableRows(png);
    QImage image;
    QSize size;
    if (rows) {
        // A stand-in of its own (the writer shares images drawn twice) for the rows.
        image = QImage(1, 1, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The layout below uses the PNG's real size, although the image drawn is a single pixel.
        size = QSize(rows->width, rows->height);
    } else {
        // Decoding comes before beginPage, so an unreadable PNG fails without leaving a started
        // page behind.
        image = QImage::fromData(png, "PNG");
        if (image.isNull())
            throw StateError(QStringLiteral("The page image cannot be read back"));
        size = image.size();
    }
    beginPage(points);
    if (rows) {
        // The rows file is only appended to during the export, so its position is where this image
        // starts. pages_ is raised further down and is still the 0-based index of this page.
        EmbeddedImage embedded{.page = pages_, .offset = rows_.pos(), .width = size.width(), .height = size.height()};
        for (const auto& [offset, length] : rows->data) {
            if (rows_.write(png.constData() + offset, length) != length)
                throw StateError(QStringLiteral("The page image cannot be stored: ") + rows_.errorString());
            // Chunks are stored back to back: two of 8192 and 100 bytes become one stretch of
            // 8292.
            embedded.length += length;
        }
        embedded_.append(embedded);
    }
    ++pages_;
    // Device units of the writer: kResolution per inch over the whole page.
    const QSizeF area(points.width() * kResolution / 72, points.height() * kResolution / 72);
    // The smaller ratio makes the whole image fit. A page of 612 x 792 points is 10200 x 13200
    // units; a PNG of 1000 x 1000 gets min(10.2, 13.2) = 10.2, is drawn 10200 units square and
    // starts 1500 units from the top.
    const double scale = std::min(area.width() / size.width(), area.height() / size.height());
    const QSizeF drawn(size.width() * scale, size.height() * scale);
    // A single pixel is stretched over the same rectangle the full image would fill, so
    // embedImages need not touch the page's placement.
    painter_.drawImage(QRectF(QPointF((area.width() - drawn.width()) / 2, (area.height() - drawn.height()) / 2), drawn),
                       image);
}

void PdfPageWriter::finish() {
    if (!painter_.isActive() && !painter_.begin(writer_.get()))
        throw StateError(QStringLiteral("The PDF document cannot be started"));
    if (!painter_.end())
        throw StateError(QStringLiteral("The PDF document cannot be finished"));
    // embedImages opens the document by its file name, so what is still buffered has to reach the
    // file first.
    if (!file_.flush())
        throw StateError(QStringLiteral("The PDF document cannot be written: ") + file_.errorString());
    if (embedded_.isEmpty())
        return;
    if (!rows_.flush())
        throw StateError(QStringLiteral("The page images cannot be stored: ") + rows_.errorString());
    try {
        embedImages();
    } catch (const StateError&) {
        // The message is already worded for the caller and passes on without the prefix added
        // below.
        throw;
    } catch (const std::exception& error) {
        // QPDFExc, std::runtime_error or std::logic_error from qpdf.
        throw StateError(QStringLiteral("The page images cannot be put into the PDF document: ") +
                         QString::fromUtf8(error.what()));
    }
}

void PdfPageWriter::embedImages() {
    const std::unique_ptr<QPDF> quiet = quietQpdf();
    QPDF& pdf = *quiet;
    // A damaged document is to fail here instead of being rebuilt by qpdf with pages possibly
    // missing.
    pdf.setAttemptRecovery(false);
    pdf.processFile(QFile::encodeName(file_.fileName()).constData());

    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // embedded.page is used as an index into pages, so the counts must agree for it to be in range
    // and to mean the same page.
    if (qsizetype(pages.size()) != pages_)
        throw StateError(QStringLiteral("The PDF document has %1 pages instead of %2").arg(pages.size()).arg(pages_));
    qint64 stored = 0;
    for (const EmbeddedImage& embedded : embedded_) {
        // The page shows the stand-in and nothing else.
        const std::map<std::string, QPDFObjectHandle> images = pages[size_t(embedded.page)].getImages();
        if (images.size() != 1)
            throw StateError(QStringLiteral("PDF page %1 shows %2 images instead of one")
                                 .arg(embedded.page + 1)
                                 .arg(images.size()));
        QPDFObjectHandle image = images.begin()->second;
        QPDFObjectHandle dict = image.getDict();
        if (dict.getKey("/Width").getIntValueAsInt() != 1 || dict.getKey("/Height").getIntValueAsInt() != 1)
            throw StateError(QStringLiteral("PDF page %1 does not show its stand-in image").arg(embedded.page + 1));
        // These entries describe the one-pixel image; left in place, they would mask or recolour
        // the real rows.
        for (const char* key : {"/SMask", "/Mask", "/ImageMask", "/Decode", "/Interpolate"})
            dict.removeKey(key);
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(embedded.width));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(embedded.height));
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        // PNG puts a filter byte before each row, and these parameters tell the PDF reader to undo
        // the filters. With 1000 columns of 3 colours at 8 bits, an inflated row has 3001 bytes.
        QPDFObjectHandle parameters = QPDFObjectHandle::newDictionary();
        parameters.replaceKey("/Predictor", QPDFObjectHandle::newInteger(15));
        parameters.replaceKey("/Colors", QPDFObjectHandle::newInteger(3));
        parameters.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        parameters.replaceKey("/Columns", QPDFObjectHandle::newInteger(embedded.width));
        // The rows are read from their file while the document is written, one block at
        // a time.
        QFile* rows = &rows_;
        // The callback runs during writer.write, after this loop has ended, so it holds offset and
        // length by value, and rows_ must stay open until then.
        image.replaceStreamData(
            [rows, offset = embedded.offset, length = embedded.length](Pipeline* pipeline) {
                if (!rows->seek(offset))
                    throw std::runtime_error("the stored page image cannot be read");
                // One block for the whole image: a fresh one per read would cost its
                // memory's page faults every time.
                QByteArray block(qsizetype(std::min<qint64>(length, 256 * 1024)), Qt::Uninitialized);
                // With full reads, 600000 bytes go out as 262144, 262144 and 75712. A read of 0
                // means the file is shorter than noted and must throw, or the loop would not end.
                for (qint64 left = length; left > 0;) {
                    const qint64 read = rows->read(block.data(), std::min<qint64>(left, block.size()));
                    if (read <= 0)
                        throw std::runtime_error("the stored page image cannot be read");
                    pipeline->write(reinterpret_cast<const unsigned char*>(block.constData()), size_t(read));
                    left -= read;
                }
                pipeline->finish();
            },
            QPDFObjectHandle::newName("/FlateDecode"), parameters);
        stored += embedded.length;
    }

    // Everything else is copied as the writer made it; the rows go in as they are.
    QByteArray document;
    // Room for the laid-out file, the rows and 64 KiB of changed structure, so that appending
    // rarely has to move a large buffer.
    document.reserve(qsizetype(file_.size() + stored + 64 * 1024));
    adviseHugePages(document.data(), size_t(document.capacity()));
    Pl_Function output("export", nullptr, [&document](const unsigned char* data, size_t length) {
        document.append(reinterpret_cast<const char*>(data), qsizetype(length));
    });
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&output);
    // Together with the decode level of none, this makes qpdf pass stream bytes through without
    // inflating or deflating them again.
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    // Set only once the write has succeeded, so a failure leaves document_ empty.
    document_ = std::move(document);
}

QByteArray PdfPageWriter::read() {
    if (document_) {
        // The bytes are moved out rather than copied, so the rewritten document can be taken once.
        QByteArray bytes = std::move(*document_);
        document_.reset();
        return bytes;
    }
    // Writing left the position at the end of the file.
    if (!file_.seek(0))
        throw StateError(QStringLiteral("The PDF document cannot be read back"));
    QByteArray bytes = largeBuffer(file_.size());
    if (file_.read(bytes.data(), bytes.size()) != bytes.size())
        throw StateError(QStringLiteral("The PDF document cannot be read back"));
    return bytes;
}

}  // namespace notes
