/*
 * Carries ink to the platform's recogniser and turns recognised text into a text box placed over
 * the strokes. Requests go through call(), which settles one promise from either the channel's
 * answer or a time limit. recognize() checks its limits, has a worker draw and encode the picture
 * with recognizerInput(), and only then calls the channel. Sizing lays the text out with layOut():
 * measuredHandwritingNow() also draws it and scans the pixels, handing over to fittedHandwriting()
 * when that cannot work. Both build their result through textBox().
 */
#include "aids/HandwritingService.h"

#include "engine/Async.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "model/FormatError.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace notes {

const QList<HandwritingFont>& handwritingFonts() {
    static const QList<HandwritingFont> fonts{
        {QStringLiteral("KleeOne"), QStringLiteral("クレー")},
        {QStringLiteral("Yomogi"), QStringLiteral("よもぎ")},
        {QStringLiteral("YuseiMagic"), QStringLiteral("油性マジック")},
        {QStringLiteral("ZenKurenaido"), QStringLiteral("禅紅道")},
        {QStringLiteral("HinaMincho"), QStringLiteral("ひな明朝")},
    };
    return fonts;
}

// An unknown key comes back unchanged, so a real family name can be passed too: "KleeOne" gives
// "Klee One", while "Arial" stays "Arial".
QString handwritingFontFamily(const QString& key) {
    static const QHash<QString, QString> families{
        {QStringLiteral("KleeOne"), QStringLiteral("Klee One")},
        {QStringLiteral("Yomogi"), QStringLiteral("Yomogi")},
        {QStringLiteral("YuseiMagic"), QStringLiteral("Yusei Magic")},
        {QStringLiteral("ZenKurenaido"), QStringLiteral("Zen Kurenaido")},
        {QStringLiteral("HinaMincho"), QStringLiteral("Hina Mincho")},
    };
    return families.value(key, key);
}

namespace {

// Also the answer to an empty stroke list; kNoInk is for strokes that hold no points.
const QString kTooLarge = QStringLiteral("範囲を小さくして再試行してください");
const QString kNoInk = QStringLiteral("筆跡がありません");

// Overrides clone() and raise() because Qt uses them to carry a QException through a future with
// its type intact.
class HandwritingTimeout : public QException {
public:
    explicit HandwritingTimeout(QString what) : what_(what.toUtf8()) {}
    const char* what() const noexcept override { return what_.constData(); }
    HandwritingTimeout* clone() const override { return new HandwritingTimeout(*this); }
    void raise() const override { throw *this; }

private:
    // Owns the UTF-8 bytes that what() points to, so the pointer lasts as long as the exception.
    QByteArray what_;
};

// One call of the channel; `read` turns the answer's value into the result. A limit of 0
// waits as long as it takes.
template <typename T, typename Read>
QFuture<T> call(const QString& method, const QCborValue& arguments, int limitMs, Read read) {
    // The timer and the answer compete for one promise: the first to find `settled` false finishes
    // it, and the other returns without touching it. The flag is a plain bool, so both callbacks
    // have to run on the same thread.
    auto promise = engine::startedPromise<T>();
    auto settled = std::make_shared<bool>(false);
    QFuture<engine::MethodResult> answer =
        engine::MethodChannel(QString::fromLatin1(kHandwritingChannel)).invoke(method, arguments);
    // The timer is not stopped by an early answer; it keeps its share of the promise until it
    // fires and then finds `settled` true. A timeout does not cancel the request itself, it only
    // ends the waiting here.
    if (limitMs > 0)
        QTimer::singleShot(limitMs, qApp, [promise, settled, method] {
            if (*settled)
                return;
            *settled = true;
            promise->setException(std::make_exception_ptr(
                HandwritingTimeout(QStringLiteral("handwriting %1 did not answer in time").arg(method))));
            promise->finish();
        });
    engine::whenDone(answer, [promise, settled, method, read](QFuture<engine::MethodResult> done) {
        if (*settled)
            return;
        *settled = true;
        try {
            // Checked before result(), which needs a stored value. A Qt future that holds an
            // exception also counts as cancelled, so a failed invoke ends in this error too.
            if (done.isCanceled() || done.resultCount() == 0)
                throw StateError(QStringLiteral("handwriting %1 was not answered").arg(method));
            const engine::MethodResult result = done.result();
            // The error's own message is preferred, then its code when the message is empty; a
            // method that is not available gets a fixed text.
            if (!result.isSuccess())
                throw StateError(result.isNotAvailable()
                                     ? QStringLiteral("handwriting recognition is not available")
                                     : (result.errorMessage().isEmpty() ? result.errorCode() : result.errorMessage()));
            // A void promise has no addResult(), so `read` is run only for its effects and
            // possible exceptions.
            if constexpr (std::is_void_v<T>)
                read(result.value());
            else
                promise->addResult(read(result.value()));
        } catch (...) {
            // Takes the errors thrown above as well as anything `read` throws, so a failure
            // reaches the caller through the future.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

QPointF pointOf(const InkPtr& ink, qsizetype i) { return ink->points.at(i); }

}  // namespace

QFuture<bool> HandwritingService::available() const {
#ifdef _WIN32
    // No channel call is made on Windows; the future is already finished with false.
    return engine::readyFuture(false);
#else
    // Unlike ready(), which passes a channel failure on, this wraps the call in a second promise
    // so that a failure becomes a plain no.
    auto promise = engine::startedPromise<bool>();
    engine::whenDone(call<bool>(QStringLiteral("available"), {}, 0, [](const QCborValue& v) { return v.isTrue(); }),
                     [promise](QFuture<bool> done) { engine::finishWith(promise, engine::answeredYes(done)); });
    return promise->future();
#endif
}

// Only a CBOR true counts as ready; a value of another type reads as false and not as an error.
QFuture<bool> HandwritingService::ready() const {
    return call<bool>(QStringLiteral("ready"), {}, 0, [](const QCborValue& v) { return v.isTrue(); });
}

// The answer's value is ignored: finishing without an exception means only that the channel
// reported success.
QFuture<void> HandwritingService::download() const {
    return call<void>(QStringLiteral("download"), {}, kDownloadTimeoutMs, [](const QCborValue&) {});
}

double recognizerStrokeWidth(double width) { return std::clamp(std::isfinite(width) ? width : 1.0, 1.0, 8.0); }

QRectF inkBounds(const QList<InkPtr>& strokes) {
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (const InkPtr& ink : strokes) {
        if (!ink)
            continue;
        for (qsizetype i = 0; i < ink->points.size(); ++i) {
            const QPointF p = pointOf(ink, i);
            // The first point seeds all four sides; starting from the zeros would stretch the box
            // to the page origin.
            if (!any) {
                left = right = p.x();
                top = bottom = p.y();
                any = true;
            }
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    if (!any)
        return QRectF(0, 0, 1, 1);
    // Each side is widened separately, so a single dot at (5, 7) gives the box from (5, 7) to (6,
    // 8) and later divisions by its size do not meet zero.
    return QRectF(QPointF(left, top), QPointF(std::max(right, left + 1), std::max(bottom, top + 1)));
}

RecognizerInput recognizerInput(const QList<InkPtr>& strokes) {
    RecognizerInput input;
    // The margin of 12 units leaves room for the pen, which reaches at most 4 units beyond a point
    // at the largest width of 8.
    input.bounds = inkBounds(strokes).adjusted(-12, -12, 12, 12);
    const double longer = std::max(input.bounds.width(), input.bounds.height());
    // Up to 1100 units on the longer side the scale stays 2; beyond that it shrinks, so 4000 units
    // give 0.55 and a side of 2200 pixels.
    input.scale = std::min(2.0, 2200.0 / longer);
    const int width = std::max(1, int(std::ceil(input.bounds.width() * input.scale)));
    const int height = std::max(1, int(std::ceil(input.bounds.height() * input.scale)));
    input.image = QImage(width, height, QImage::Format_RGB32);
    input.image.fill(Qt::white);
    QPainter painter(&input.image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scale is set before translate so that a point is first moved and then scaled: with left at
    // 88 and scale 2, x = 100 lands on pixel 24.
    painter.scale(input.scale, input.scale);
    painter.translate(-input.bounds.topLeft());
    for (const InkPtr& ink : strokes) {
        QList<QPointF> points;
        if (ink)
            for (qsizetype i = 0; i < ink->points.size(); ++i)
                points.append(pointOf(ink, i));
        QList<QPointF> relative;
        for (const QPointF& p : points)
            relative.append(p - input.bounds.topLeft());
        // Added even when empty, so the list keeps one entry for each stroke passed in, in the
        // same order.
        input.strokes.append(relative);
        // A one-point stroke is sent in the list but not drawn. A null stroke also stops here,
        // before its width is read below.
        if (points.size() < 2)
            continue;
        QPainterPath path(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
        // The pen width is in page units and grows with the painter's scale: width 3 at scale 2 is
        // drawn 6 pixels wide.
        painter.setPen(QPen(Qt::black, recognizerStrokeWidth(ink->width()), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    return input;
}

QFuture<QString> HandwritingService::recognize(const QList<InkPtr>& strokes) const {
    qsizetype points = 0;
    for (const InkPtr& ink : strokes)
        points += ink ? ink->points.size() : 0;
    // Tested before any copying or drawing, so a refused request costs only the count.
    if (strokes.isEmpty() || strokes.size() > kHandwritingMaxStrokes || points > kHandwritingMaxPoints)
        return engine::failedFuture<QString>(StateError(kTooLarge));
    if (points == 0)
        return engine::failedFuture<QString>(StateError(kNoInk));
    // The picture is drawn and encoded off the UI thread from copies of the points.
    QList<InkPtr> copies;
    for (const InkPtr& ink : strokes)
        copies.append(ink->copy());
    QFuture<QCborMap> encoded = engine::runInWorker<QCborMap>([copies] {
        RecognizerInput input = recognizerInput(copies);
        QByteArray png;
        {
            // The inner scope closes the buffer before `png` is put into the map.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            input.image.save(&buffer, "PNG");
        }
        QCborArray list;
        for (const QList<QPointF>& stroke : input.strokes) {
            QCborArray pointList;
            for (const QPointF& p : stroke)
                pointList.append(QCborArray{p.x(), p.y()});
            list.append(pointList);
        }
        // The scale is not sent: the points stay in page units from the top-left of the bounds,
        // while the image is in scaled pixels.
        return QCborMap{{QStringLiteral("image"), png}, {QStringLiteral("strokes"), list}};
    });
    auto promise = engine::startedPromise<QString>();
    // An encoding failure ends the promise here without calling the channel. The time limit starts
    // inside call(), so drawing and encoding do not use it up.
    engine::whenDone(encoded, [promise](QFuture<QCborMap> done) {
        QCborMap arguments;
        try {
            arguments = engine::takeResult(done);
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        engine::whenDone(call<QString>(QStringLiteral("recognize"), arguments, kRecognizeTimeoutMs,
                                       [](const QCborValue& v) { return v.isString() ? v.toString() : QString(); }),
                         [promise](QFuture<QString> answer) { engine::forwardOutcome(answer, *promise); });
    });
    return promise->future();
}

// Sizing ---------------------------------------------------------------------------------

namespace {

// A text laid out in lines of 1.5 times the font size, at most `maxWidth` wide.
struct Block {
    double width = 0;          // the widest line
    double height = 0;         // lines × line height
    double firstBaseline = 0;  // from the top; 0 without a line
    double firstAscent = 0;
    bool hasLine = false;
    // Kept so that a caller can draw exactly the lines that were measured; it also makes Block
    // movable but not copyable.
    std::unique_ptr<QTextLayout> layout;
};

Block layOut(const QString& text, const QString& fontKey, double size, double maxWidth) {
    Block block;
    QFont font;
    font.setFamilies({handwritingFontFamily(fontKey)});
    font.setPixelSize(std::max(1, int(std::lround(size))));
    QString plain = text;
    // QTextLayout breaks lines at the line separator character, not at '\n'.
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    block.layout = std::make_unique<QTextLayout>(plain, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(maxWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    block.layout->setTextOption(option);
    const double lineHeight = 1.5 * size;
    block.layout->beginLayout();
    double y = 0;
    for (QTextLine line = block.layout->createLine(); line.isValid(); line = block.layout->createLine()) {
        if (maxWidth > 0)
            line.setLineWidth(maxWidth);
        // Centres the glyphs in the line by splitting the spare height: at size 64 the line is 96
        // high, so ascent plus descent of 76 leaves 10 above and 10 below. The value turns
        // negative for a font taller than the line.
        const double halfLeading = (lineHeight - (line.ascent() + line.descent())) / 2;
        line.setPosition(QPointF(0, y + halfLeading));
        if (!block.hasLine) {
            block.firstBaseline = y + halfLeading + line.ascent();
            block.firstAscent = line.ascent();
            block.hasLine = true;
        }
        block.width = std::max(block.width, line.naturalTextWidth());
        y += lineHeight;
    }
    block.layout->endLayout();
    // Without a line y is still 0, so the block counts as one line high.
    block.height = std::max(y, lineHeight);
    return block;
}

NoteTextPtr textBox(const QString& text, quint32 color, const QString& font, const QString& layerId, qint64 z,
                    double x, double y, double fontSize, double width, double height) {
    NoteTextOptions options;
    options.z = z;
    options.layerId = layerId;
    options.fontSize = fontSize;
    options.fontFamily = font;
    options.width = width;
    options.height = height;
    return std::make_shared<NoteText>(text, color, x, y, options);
}

}  // namespace

NoteTextPtr fittedHandwriting(const QString& text, const QRectF& rect, quint32 color, const QString& font,
                              const QString& layerId, qint64 z) {
    const Block block = layOut(text, font, 100, 0);
    // Takes off the extra half size of one line: at size 100 one line is 150 high and counts as
    // 100, two lines are 300 and count as 250.
    const double h = std::max(1.0, block.height - 50);
    const double w = std::max(1.0, block.width);
    // The tighter side decides the font size. One line laid out 300 wide for a rect of 60 by 40
    // gives min(40/100, 60/300) * 100 = 20.
    const double f = std::clamp(std::min(rect.height() / h, rect.width() / w) * 100, 4.0, 400.0);
    // The difference is the spare space above the first line, scaled to the final size; the box is
    // moved up by it so the text starts nearer the rect's top.
    const double d = block.hasLine ? std::max(0.0, block.firstBaseline - block.firstAscent) * f / 100 : 0;
    return textBox(text, color, font, layerId, z, rect.left() - 8, rect.top() - 26 - d - 0.08 * f, f,
                   std::max(32.0, block.width * f / 100 + 17), std::max(40.0, block.height * f / 100 + 35));
}

NoteTextPtr measuredHandwritingNow(const QString& text, const QRectF& rect, quint32 color, const QString& font,
                                   const QString& layerId, qint64 z) {
    // Wrapping at 2048 bounds the image's width; the height is checked separately below. At 96 a
    // line, 21 lines fit and 22 go to the fallback.
    const Block block = layOut(text, font, 64, 2048);
    const int width = int(std::ceil(block.width)) + 2;
    const int height = int(std::ceil(block.height)) + 2;
    if (height > 2048)
        return fittedHandwriting(text, rect, color, font, layerId, z);
    // This format stores bytes in the order R, G, B, A on every platform, which the scan relies on
    // when it reads alpha at offset 3.
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return fittedHandwriting(text, rect, color, font, layerId, z);
    // A new QImage holds undefined pixels, which the scan would otherwise take for glyphs.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        block.layout->draw(&painter, QPointF(0, 0));
    }
    // The box starts inside out so that the first visible pixel sets all sides. x1 and y1 are one
    // past the last pixel, so the differences are sizes.
    int x0 = width, x1 = -1, y0 = height, y1 = -1;
    for (int y = 0; y < height; ++y) {
        const uchar* row = image.constScanLine(y);
        // Alpha of 32 or less is ignored, so the faintest edge pixels do not widen the box.
        for (int x = 0; x < width; ++x)
            if (row[x * 4 + 3] > 32) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y + 1);
            }
    }
    if (x1 < 0)
        return fittedHandwriting(text, rect, color, font, layerId, z);
    // Page units per image pixel. Glyphs of 320 by 64 in a rect of 160 by 40 give min(0.5, 0.625)
    // = 0.5, a font size of 32. The limits keep 64 * g between 4 and 400, the same range as in
    // fittedHandwriting().
    const double g = std::clamp(std::min(rect.width() / (x1 - x0), rect.height() / (y1 - y0)), 0.0625, 6.25);
    // Subtracting x0 * g and y0 * g cancels the blank edge before the first visible pixel. The
    // other offsets and minimum sizes match fittedHandwriting(), so change them in both.
    return textBox(text, color, font, layerId, z, rect.left() - 8 - x0 * g, rect.top() - 26 - y0 * g, 64 * g,
                   std::max(32.0, block.width * g + 17), std::max(40.0, block.height * g + 35));
}

QFuture<NoteTextPtr> measuredHandwriting(const QString& text, const QRectF& rect, quint32 color, const QString& font,
                                         const QString& layerId, qint64 z) {
    // The measuring is done on the calling thread before the future is returned.
    return engine::readyFuture(measuredHandwritingNow(text, rect, color, font, layerId, z));
}

}  // namespace notes
