// Images dropped on the window: the page under a window point and the insertion of the
// dropped image as a photo on that page.

#include "editor/EditorScreenState.h"

#include "corvelle_ui/routes/SeriesRoute.h"
#include "editor/PageCanvas.h"
#include "ink/PictureAllocation.h"
#include "engine/Futures.h"
#include "model/NoteText.h"

#include <QBuffer>
#include <QCborMap>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr qint64 kMediaLimit = 26'214'400;  // 25 MiB of images and PDF per notebook
const QString kMediaLimitReached = QStringLiteral("1冊の画像・PDFの合計は25MBまでです。");
const QString kImageUnreadable = QStringLiteral("写真を読み込めませんでした。端末の権限を確認してください。");

// CBOR keeps integers and doubles as separate types, so both are accepted. NaN and infinity count
// as no number, which keeps them out of the size and position arithmetic below.
std::optional<double> numberOf(const QCborValue& value) {
    if (value.isInteger())
        return double(value.toInteger());
    if (value.isDouble() && std::isfinite(value.toDouble()))
        return value.toDouble();
    return std::nullopt;
}

// The page index and page point under a window point, when the point lies inside the
// editor's laid-out canvas. Only the current page is laid out in the canvas.
std::optional<std::pair<int, QPointF>> dropTarget(const EditorScreenState& editor, QPointF windowPosition) {
    PageCanvas* canvas = editor.canvas();
    if (!canvas || !canvas->isVisible() || !canvas->page() || canvas->layout().pageBox.isEmpty())
        return std::nullopt;
    const QPointF local = canvas->mapFrom(canvas->window(), windowPosition);
    if (!QRectF(canvas->rect()).contains(local))
        return std::nullopt;
    const NotePagePtr page = canvas->page();
    const QPointF point = canvas->toPage(local);
    // The far edges are excluded: a page 600 wide takes x from 0 up to but not including 600.
    if (point.x() < 0 || point.x() >= page->width || point.y() < 0 || point.y() >= page->height)
        return std::nullopt;
    const int at = int(editor.note()->pages.indexOf(page));
    if (at < 0)
        return std::nullopt;
    return std::make_pair(at, point);
}

// The pixel size of an encoded image, read from its header where the format allows.
QSize encodedImageSize(const QByteArray& bytes) {
    allowPicturesWithinTheBound();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    // Formats that do not report a size in the header are decoded in full. Bytes that cannot be
    // decoded give an empty size, which receiveImageDrop reports as unreadable.
    if (!size.isValid() || size.isEmpty())
        size = QImage::fromData(bytes).size();
    return size;
}

// Adds up encoded byte sizes, not pixels. A picture placed twice counts twice.
qint64 mediaTotal(const Notebook& notebook) {
    qint64 total = notebook.pdf ? notebook.pdf->size() : 0;
    for (const NotePagePtr& page : notebook.pages) {
        if (page->image)
            total += page->image->size();
        for (const NoteTextPtr& object : page->texts)
            if (object->photo)
                total += object->photo->size();
    }
    return total;
}

// A widget outside any route counts as being on top.
bool routeOnTop(const QWidget* widget) {
    const series::SeriesRoute* route = series::SeriesRoute::of(widget);
    return route == nullptr || route->isCurrent();
}

}  // namespace

std::optional<int> EditorScreenState::dropPageAt(QPointF windowPosition) const {
    if (const auto target = dropTarget(*this, windowPosition))
        return target->first;
    return std::nullopt;
}

// All the work happens before the return, so the future is already finished on every path. Drops
// with missing or malformed arguments, or outside a writable page, are ignored silently; only the
// size limit and an unreadable image show a notice.
QFuture<void> EditorScreenState::receiveImageDrop(const QCborMap& arguments) {
    if (!mounted() || busy || !editing || !routeOnTop(this))
        return engine::readyFuture();
    const QCborValue bytesValue = arguments.value(QStringLiteral("bytes"));
    const std::optional<double> x = numberOf(arguments.value(QStringLiteral("x")));
    const std::optional<double> y = numberOf(arguments.value(QStringLiteral("y")));
    if (!bytesValue.isByteArray() || bytesValue.toByteArray().isEmpty() || !x || !y)
        return engine::readyFuture();
    const auto target = dropTarget(*this, QPointF(*x, *y));
    if (!target || !note()->pages.at(target->first)->canWrite())
        return engine::readyFuture();
    if (target->first != index)
        changePage(target->first);
    setLastActiveEditor(this);

    const QByteArray bytes = bytesValue.toByteArray();
    const double shownWidth = numberOf(arguments.value(QStringLiteral("width"))).value_or(0);
    // Read after changePage, so this is the page the image landed on.
    const NotePagePtr current = page();
    setState([this] { busy = true; });
    // Every exit from here on has to call this, or busy stays set and later drops are turned away
    // at the top.
    auto done = [this] { setState([this] { busy = false; }); };

    // Reaching the limit exactly is allowed: 26,000,000 bytes held plus 214,400 new ones pass, one
    // byte more is refused.
    if (mediaTotal(*note()) + bytes.size() > kMediaLimit) {
        notice(kMediaLimitReached);
        done();
        return engine::readyFuture();
    }
    const QSize pixels = encodedImageSize(bytes);
    if (!pixels.isValid() || pixels.isEmpty()) {
        notice(kImageUnreadable);
        done();
        return engine::readyFuture();
    }

    // Page units per image: the shown width on screen, or one image pixel per logical
    // pixel at the present zoom; then the image must fit the page.
    const QTransform view = viewTransform ? viewTransform->value() : QTransform();
    // The length of each matrix row is the scale along that axis even when the view is rotated;
    // the larger of the two is used.
    const double zoom = std::max(std::hypot(view.m11(), view.m12()), std::hypot(view.m21(), view.m22()));
    // A zoom of 0 is replaced by 1, so a degenerate view does not cause a division by zero.
    const double screenScale = pageScale * (zoom > 0 ? zoom : 1);
    const double ratio = double(pixels.height()) / pixels.width();
    double width = (shownWidth > 0 ? shownWidth : pixels.width()) / screenScale;
    // height / ratio is the width at which the image is exactly as tall as the page. A 1200 x 800
    // image at screen scale 1 on a 600 x 800 page gives min(1200, 600, 1200) = 600, and so a
    // height of 400. This also keeps the upper bounds of the clamps below from going negative.
    width = std::min({width, current->width, current->height / ratio});
    const double height = width * ratio;
    const QPointF at = target->second;

    checkpoint();
    // The photo is centred on the drop point and then pushed inside the page: 400 wide, dropped at
    // x = 100 on a page 600 wide, it would start at -100 and is moved to 0. nextZ() is read after
    // finishText(), so it reflects the page as that call leaves it.
    setState([&] {
        finishText();
        auto photo = std::make_shared<NoteText>(
            QString(), penColor, std::clamp(at.x() - width / 2, 0.0, current->width - width),
            std::clamp(at.y() - height / 2, 0.0, current->height - height),
            NoteTextOptions{.z = current->nextZ(),
                            .layerId = current->activeLayerId,
                            .width = width,
                            .height = height,
                            .photo = bytes});
        current->texts.append(std::move(photo));
        tool = Tool::hand;
    });
    persist();
    done();
    return engine::readyFuture();
}

}  // namespace notes
