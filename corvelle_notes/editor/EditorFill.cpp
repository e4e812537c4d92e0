// The fill family of the editor state: the fill tool turns the closed region under the
// pen into a picture object on the page.

#include "editor/EditorScreenState.h"

#include "documents/PageVisualRevision.h"
#include "documents/RenderNotePage.h"
#include "engine/Async.h"
#include "ink/InkHitTest.h"

#include <algorithm>
#include <type_traits>

namespace notes {

namespace {

// The page is rendered for the fill at most this many pixels on its long side.
constexpr int kFillMaxDimension = 1600;
constexpr double kFillPixelRatio = 2.0;

EditorScreenState::RegionFiller& regionFiller() {
    static EditorScreenState::RegionFiller value;
    return value;
}

// The sentence a failed fill shows: the one the flood fill reports for a page image it
// cannot read.
const QString& fillFailedText() {
    static const QString text = RegionFillError().message();
    return text;
}

// A future that has finished with a failure.
template <typename T>
QFuture<T> failedFuture() {
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(RegionFillError()));
    promise.finish();
    return promise.future();
}

// The value of a finished future; none when it failed or was cancelled.
template <typename T>
std::optional<T> finishedValue(const QFuture<T>& done) {
    if (done.isCanceled() || done.resultCount() == 0)
        return std::nullopt;
    try {
        return done.result();
    } catch (...) {
        return std::nullopt;
    }
}

// Whether a finished future ended without a failure.
bool finishedCleanly(QFuture<void> done) {
    if (done.isCanceled())
        return false;
    try {
        done.waitForFinished();
        return true;
    } catch (...) {
        return false;
    }
}

// What a call of the save step hands back, as a future to wait for (a save step that
// answers nothing has done its part when it returns).
template <typename Call>
QFuture<void> awaitable(Call&& call) {
    if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
        call();
        return QtFuture::makeReadyFuture();
    } else {
        return QFuture<void>(call());
    }
}

}  // namespace

void EditorScreenState::setRegionFillerForTesting(RegionFiller filler) { regionFiller() = std::move(filler); }

QFuture<void> EditorScreenState::fillAt(QPointF point) {
    const NotePagePtr current = page();
    if (busy() || !tools_.editing() || !current->canWrite())
        return QtFuture::makeReadyFuture();

    // What the fill is made for: a result for a page that changed meanwhile is dropped.
    const qint64 revision = pageVisualRevision(*current);
    const QString layerId = current->activeLayerId;
    const quint32 color = tools_.penColor();
    const double fx = point.x() / current->width;
    const double fy = point.y() / current->height;
    setState([this] { setBusy(true); });

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QPointer<EditorScreenState> guard(this);
    // The last step of every outcome: the failure sentence when asked, busy cleared.
    auto finish = [guard, promise](bool failed) {
        if (guard && guard->mounted_) {
            if (failed)
                guard->notice(fillFailedText());
            guard->setState([&] { guard->setBusy(false); });
        }
        promise->finish();
    };

    // A frozen copy on plain paper and off the whiteboard: only what is drawn on the page
    // bounds the region, never the paper's rules.
    const NotePagePtr light = previewPageSnapshot(*current);
    light->paper = QStringLiteral("plain");
    light->whiteboard = false;
    QFuture<QByteArray> rendering;
    try {
        rendering = renderNotePage(light, {.document = document().pdfDocument(),
                                           .maxDimension = kFillMaxDimension,
                                           .pixelRatio = kFillPixelRatio});
    } catch (...) {
        rendering = failedFuture<QByteArray>();
    }

    engine::whenDone(rendering, guard, [=](QFuture<QByteArray> rendered) {
        const std::optional<QByteArray> png = finishedValue(rendered);
        if (!png || !guard->mounted_) {
            finish(true);
            return;
        }
        QFuture<std::optional<RegionFill>> filling;
        try {
            filling = regionFiller() ? regionFiller()(*png, color, fx, fy) : makeRegionFill(*png, color, fx, fy);
        } catch (...) {
            filling = failedFuture<std::optional<RegionFill>>();
        }
        engine::whenDone(filling, guard, [=](QFuture<std::optional<RegionFill>> filled) {
            const std::optional<std::optional<RegionFill>> result = finishedValue(filled);
            if (!result) {
                finish(true);
                return;
            }
            EditorScreenState& editor = *guard;
            const bool samePage = editor.mounted_ && editor.page() == current &&
                                  pageVisualRevision(*current) == revision && current->canWrite() &&
                                  current->activeLayerId == layerId;
            const std::optional<RegionFill>& region = *result;
            if (!samePage || !region || region->sourceWidth <= 0 || region->sourceHeight <= 0) {
                finish(false);
                return;
            }
            // The region's pixels scaled back to page units.
            const double sx = current->width / region->sourceWidth;
            const double sy = current->height / region->sourceHeight;
            auto picture = std::make_shared<NoteText>(
                QString(), color, region->x * sx, region->y * sy,
                NoteTextOptions{.z = current->nextZ(),
                                .layerId = layerId,
                                .width = region->width * sx,
                                .height = region->height * sy,
                                .photo = region->png});
            editor.checkpoint();
            editor.setState([&] { current->texts.append(picture); });
            engine::whenDone(awaitable([&] { return editor.persist(); }), guard,
                             [finish](QFuture<void> saved) { finish(!finishedCleanly(saved)); });
        });
    });
    return promise->future();
}

}  // namespace notes
