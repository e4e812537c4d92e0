/*
 * Puts pictures on a notebook page, from the file selector or from a drop onto the window. A
 * picked file is read and shrunk in a worker, while dropped bytes go in as they come; both then
 * meet in photo(), which checks, sizes and places the picture, selects it and saves. Drops pass
 * through a queue first, because photo() turns a call away while the editor is busy. The work runs
 * over several asynchronous steps, so each later step checks that the component still lives and
 * the editor is still mounted. Futures finish on refusal too, and the user learns of a problem
 * through a notice.
 */
#include "editor/EditorPhotos.h"

#include "corvelle_ui/routes/SeriesRoute.h"
#include "documents/PictureFitting.h"
#include "documents/PictureHeader.h"
#include "editor/EditorDocument.h"
#include "editor/EditorScreenState.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTools.h"
#include "editor/EditorViewport.h"
#include "editor/EditorViews.h"
#include "editor/PageCanvas.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "model/NoteText.h"
#include "model/Notebook.h"

#include <QCborArray>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// One override shared by all instances; while it is empty, photo() uses the file selector.
EditorPhotos::Picker& pickerOverride() {
    static EditorPhotos::Picker picker;
    return picker;
}

// Whole and fractional numbers are separate CBOR types, so 120 and 120.5 take different branches.
// NaN, infinity and other types count as absent, which keeps them out of the placement arithmetic.
std::optional<double> numberOf(const QCborValue& value) {
    if (value.isInteger())
        return double(value.toInteger());
    if (value.isDouble() && std::isfinite(value.toDouble()))
        return value.toDouble();
    return std::nullopt;
}

// A widget outside any route counts as being on top, so only a route covered by another one blocks
// a drop.
bool routeOnTop(const QWidget* widget) {
    const series::SeriesRoute* route = series::SeriesRoute::of(widget);
    return route == nullptr || route->isCurrent();
}

// Reads at most `cap` bytes of the file; a longer file is refused without reading it all.
QByteArray readCapped(const QString& path, qint64 cap) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PictureFitError(QStringLiteral("The picture cannot be opened"));
    // The one extra byte tells a full file from an oversized one: with a cap of 10, a file of 10
    // bytes yields 10 and passes, while a longer one yields 11 and is refused.
    QByteArray bytes = file.read(cap + 1);
    if (bytes.size() > cap)
        throw PictureFitError(QStringLiteral("The picture is too large"));
    return bytes;
}

// The file selector's one picture, read in a worker and brought within 2000 × 2400.
QFuture<std::optional<QByteArray>> pickOnChannel(QWidget*) {
    QCborMap group;
    group.insert(QStringLiteral("label"), QStringLiteral("画像"));
    QCborArray extensions;
    for (const char* extension : {"jpg", "jpeg", "png", "webp", "gif", "bmp", "tif", "tiff"})
        extensions.append(QString::fromLatin1(extension));
    group.insert(QStringLiteral("extensions"), extensions);
    QCborMap arguments;
    arguments.insert(QStringLiteral("acceptedTypes"), QCborArray{group});
    auto promise = engine::startedPromise<std::optional<QByteArray>>();
    engine::whenDone(engine::MethodChannel(QString::fromLatin1(engine::channels::kFileSelector))
                         .invoke(QStringLiteral("openFile"), arguments),
                     [promise](QFuture<engine::MethodResult> done) {
                         engine::MethodResult result;
                         try {
                             result = engine::takeResult(done);
                         } catch (...) {
                             promise->setException(std::current_exception());
                             promise->finish();
                             return;
                         }
                         if (result.isError()) {
                             promise->setException(std::make_exception_ptr(
                                 PictureFitError(result.errorMessage())));
                             promise->finish();
                             return;
                         }
                         const QString path = result.value().toString();
                         // An empty path means nothing was chosen. It is answered with an empty
                         // optional, not an exception, so photo() ends without a notice.
                         if (path.isEmpty()) {
                             engine::finishWith(promise, std::optional<QByteArray>());
                             return;
                         }
                         // Only the path and the promise are carried on, so this step does not
                         // depend on the editor still being open.
                         engine::whenDone(engine::runInWorker<QByteArray>([path] {
                                              return fitPicture(readCapped(path, EditorPhotos::kPickedFileCap),
                                                                QSize(EditorPhotos::kPickedWidth,
                                                                      EditorPhotos::kPickedHeight),
                                                                EditorPhotos::kPickedQuality);
                                          }),
                                          [promise](QFuture<QByteArray> fitted) {
                                              // Failures of reading or fitting surface in
                                              // takeResult() and are handed on; finish() below
                                              // then runs once for either outcome.
                                              try {
                                                  promise->addResult(
                                                      std::optional<QByteArray>(engine::takeResult(fitted)));
                                              } catch (...) {
                                                  promise->setException(std::current_exception());
                                              }
                                              promise->finish();
                                          });
                     });
    return promise->future();
}

}  // namespace

// The chain starts as a finished future, so the first drop has nothing to wait for.
EditorPhotos::EditorPhotos(EditorPhotosView view, QObject* parent)
    : QObject(parent), view_(std::move(view)), chain_(engine::readyFuture()) {}

void EditorPhotos::setPickerForTesting(Picker picker) { pickerOverride() = std::move(picker); }

// Reads the size from the header without decoding the picture. Damaged or incomplete headers,
// empty sides and too many pixels all give no size.
std::optional<QSize> EditorPhotos::headerSize(const QByteArray& bytes) {
    std::optional<PictureHeader> header;
    try {
        header = readPictureHeader(bytes);
    } catch (const PictureHeaderDamaged&) {
        return std::nullopt;
    }
    // Each side is limited before the two are multiplied, so the product is only formed from
    // values already in range.
    if (!header || !header->complete || header->width <= 0 || header->height <= 0 || header->width > kMaxPixels ||
        header->height > kMaxPixels || header->width * header->height > kMaxPixels)
        return std::nullopt;
    return QSize(int(header->width), int(header->height));
}

QSizeF EditorPhotos::photoSize(QSize pixels, QSizeF page, double screenScale, std::optional<double> droppedWidth) {
    const double ratio = double(pixels.height()) / pixels.width();
    const double z = screenScale > 0 ? screenScale : 1;
    double width = 0;
    if (droppedWidth)
        width = (*droppedWidth > 0 ? *droppedWidth : pixels.width()) / z;
    else
        width = std::min(kPickedHeightUnits / ratio, kPickedMaxWidthUnits);
    // The last term is the width at which the picture is exactly as high as the page, so limiting
    // the width bounds both sides. On a page of 800 × 1000, a picture twice as high as wide gets
    // at most 500 × 1000.
    width = std::min({width, page.width(), page.height() / ratio});
    return QSizeF(width, width * ratio);
}

qint64 EditorPhotos::mediaTotal(const Notebook& notebook) { return notebook.mediaTotal(); }

// Takes a position in window coordinates and gives the page index with the point on that page.
// Nothing is returned while the canvas is hidden, has no page or has no area yet.
std::optional<std::pair<int, QPointF>> EditorPhotos::dropPageAt(QPointF windowPosition) const {
    PageCanvas* canvas = view_.canvas();
    if (!canvas || !canvas->isVisible() || !canvas->page() || canvas->layout().pageBox.isEmpty() ||
        canvas->size().isEmpty())
        return std::nullopt;
    const QPointF local = canvas->mapFrom(canvas->window(), windowPosition);
    if (!QRectF(canvas->rect()).contains(local))
        return std::nullopt;
    return view_.viewport.dropPageAt(canvas->toPageBox(local));
}

QFuture<void> EditorPhotos::photoMenu() {
    if (!view_.mounted() || view_.busy())
        return engine::readyFuture();
    if (!view_.document.page()->canWrite()) {
        view_.notice(kNoWritableLayer);
        return engine::readyFuture();
    }
    return photo();
}

// Without selectedBytes the picker is opened. From the moment busy is set, every path has to end
// in finish(), or the editor would stay busy and the returned future would never complete.
QFuture<void> EditorPhotos::photo(std::optional<QByteArray> selectedBytes, std::optional<QPointF> droppedAt,
                                  std::optional<QSizeF> droppedSize) {
    const EditorPhotosView& view = view_;
    if (!view.mounted() || view.busy())
        return engine::readyFuture();
    if (!view.document.page()->canWrite()) {
        view.notice(kNoWritableLayer);
        return engine::readyFuture();
    }
    view.change([&] { view.setBusy(true); });

    auto promise = engine::startedPromise<void>();
    QPointer<EditorPhotos> guard(this);
    // The last step of every outcome; a closed editor is left alone.
    auto finish = [guard, promise](const QString& message) {
        if (guard && guard->view_.mounted()) {
            const EditorPhotosView& e = guard->view_;
            if (!message.isEmpty())
                e.notice(message);
            e.change([&] { e.setBusy(false); });
        }
        // Runs even when the editor has closed, since a queued drop waits on this future before it
        // lets the next one go.
        promise->finish();
    };

    // Page and media total are read here and not when photo() starts, because the picker may have
    // been open for a long time in between.
    auto insert = [guard, finish, droppedAt, droppedSize](const QByteArray& bytes) {
        if (!guard || !guard->view_.mounted())
            return finish({});
        const EditorPhotosView& e = guard->view_;
        // A notebook that lands exactly on the limit is still accepted.
        if (mediaTotal(*e.notebook()) + bytes.size() > kMediaLimit)
            return finish(kMediaLimitReached);
        const std::optional<QSize> pixels = headerSize(bytes);
        if (!pixels)
            return finish(kImageUnreadable);
        const NotePagePtr current = e.document.page();
        if (!current->canWrite())
            return finish(kNoWritableLayer);
        const double screenScale = e.viewport.pageScale() * e.viewport.zoom();
        // Only the dropped width counts; the height follows from the picture's own proportions.
        const std::optional<double> droppedWidth =
            droppedSize ? std::optional<double>(droppedSize->width()) : std::nullopt;
        const QSizeF size = photoSize(*pixels, QSizeF(current->width, current->height), screenScale, droppedWidth);
        // Centred on the page unless dropped. A drop centres the photo on its point and is then
        // pushed back inside: for a photo 200 wide on a page 800 wide, a drop at x = 50 gives 0
        // and one at 780 gives 600. std::clamp needs an upper bound not below the lower, so this
        // relies on photoSize() fitting the photo to the page.
        QPointF at((current->width - size.width()) / 2, (current->height - size.height()) / 2);
        if (droppedAt)
            at = QPointF(std::clamp(droppedAt->x() - size.width() / 2, 0.0, current->width - size.width()),
                         std::clamp(droppedAt->y() - size.height() / 2, 0.0, current->height - size.height()));

        // Comes after all the refusals and before the page is touched, so a rejected picture
        // leaves no checkpoint and an accepted one is not yet on the page.
        e.checkpoint();
        auto placed = std::make_shared<NoteText>(QString(), e.tools.penColor(), at.x(), at.y(),
                                                 NoteTextOptions{.z = current->nextZ(),
                                                                 .layerId = current->activeLayerId,
                                                                 .width = size.width(),
                                                                 .height = size.height(),
                                                                 .photo = bytes});
        e.change([&] {
            e.finishText();
            current->texts.append(placed);
            // The new photo is the selected object, under the hand tool.
            e.selection.select({}, {placed});
            e.selection.setSelectionRect(QRectF(placed->x, placed->y, placed->width, placed->height));
            e.selection.setSelectionAngle(0);
            e.tools.setTool(Tool::hand);
        });
        // The save is already done when this runs, so waitForFinished() does not block; it is
        // called because it rethrows a stored exception.
        engine::whenDone(e.persist(), [finish](QFuture<void> saved) {
            QString message;
            try {
                saved.waitForFinished();
            } catch (...) {
                message = kImageUnreadable;
            }
            finish(message);
        });
    };

    if (selectedBytes) {
        insert(*selectedBytes);
        return promise->future();
    }
    const Picker& override = pickerOverride();
    QFuture<std::optional<QByteArray>> picking;
    // A picker that throws at once is turned into a failed future, so both kinds of failure reach
    // the same handler below.
    try {
        picking = override ? override(&view.context) : pickOnChannel(&view.context);
    } catch (...) {
        picking = engine::failedFuture<std::optional<QByteArray>>(std::current_exception());
    }
    engine::whenDone(picking, [finish, insert](QFuture<std::optional<QByteArray>> picked) {
        std::optional<QByteArray> bytes;
        try {
            bytes = engine::takeResult(picked);
        } catch (...) {
            return finish(kImageUnreadable);
        }
        if (!bytes)
            return finish({});
        insert(*bytes);
    });
    return promise->future();
}

// A drop that is malformed, badly timed or off a writable page is ignored without a notice.
QFuture<void> EditorPhotos::receiveImageDrop(const QCborMap& drop) {
    const EditorPhotosView& view = view_;
    if (!view.mounted() || view.busy() || !view.tools.editing() || !routeOnTop(&view.context))
        return engine::readyFuture();
    const QCborValue bytesValue = drop.value(QStringLiteral("bytes"));
    const std::optional<double> x = numberOf(drop.value(QStringLiteral("x")));
    const std::optional<double> y = numberOf(drop.value(QStringLiteral("y")));
    if (!bytesValue.isByteArray() || bytesValue.toByteArray().isEmpty() || !x || !y)
        return engine::readyFuture();
    const auto target = dropPageAt(QPointF(*x, *y));
    const NotebookPtr notebook = view.notebook();
    if (!target || target->first >= notebook->pages.size() || !notebook->pages.at(target->first)->canWrite())
        return engine::readyFuture();
    // photo() inserts into the current page, so the page under the drop has to become current
    // first.
    if (target->first != view.document.index())
        view.document.activateContinuousPage(target->first);
    view.becomeLastActive();
    // Width and height are optional. A missing width becomes 0, which photoSize() replaces with
    // the picture's pixel width.
    const double width = numberOf(drop.value(QStringLiteral("width"))).value_or(0);
    const double height = numberOf(drop.value(QStringLiteral("height"))).value_or(0);
    return photo(bytesValue.toByteArray(), target->second, QSizeF(width, height));
}

// Runs drops one after another: of two arriving together, the second would otherwise meet the busy
// flag and be lost.
QFuture<void> EditorPhotos::queueImageDrop(const QCborMap& drop) {
    // Each step of the chain is continued from exactly once: by the next drop's step.
    auto step = engine::startedPromise<void>();
    // The chain's end is replaced before any waiting starts, so a third drop queues behind the
    // second and not beside it.
    const QFuture<void> previous = chain_;
    chain_ = step->future();
    auto answer = engine::startedPromise<void>();
    QPointer<EditorPhotos> self(this);
    auto finish = [step, answer] {
        step->finish();
        answer->finish();
    };
    engine::whenDone(previous, [self, drop, finish](QFuture<void>) {
        // A closed editor still finishes its step, so the drops queued behind it and their callers
        // are released.
        if (!self || !self->view_.mounted())
            return finish();
        engine::whenDone(self->receiveImageDrop(drop), [finish](QFuture<void>) { finish(); });
    });
    return answer->future();
}


// The editor's own names for its photo component's calls.

EditorPhotos& EditorScreenState::photos() {
    // Built on first use and then kept, so the drop queue lives as long as the component.
    if (!photos_)
        photos_ = std::make_unique<EditorPhotos>(photosView(*this));
    return *photos_;
}

std::optional<int> EditorScreenState::dropPageAt(QPointF windowPosition) {
    if (const auto target = photos().dropPageAt(windowPosition))
        return target->first;
    return std::nullopt;
}

QFuture<void> EditorScreenState::receiveImageDrop(const QCborMap& arguments) {
    return photos().receiveImageDrop(arguments);
}

}  // namespace notes
