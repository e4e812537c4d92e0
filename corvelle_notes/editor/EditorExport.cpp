/*
 * Runs one export of the open notebook, from the choice of a format to the closing notice.
 * exportMenu asks for the format and passes it to exportAs, which sets busy, produces the data and
 * hands it to a save step. exportAs works on a copy of the view, so its callbacks do not reach
 * back into the component. Failures, including exceptions thrown while the production is being
 * started, are turned into finished futures and meet in the local functions failed and end. The
 * user learns of them by a notice; the returned future only tells that the export is over.
 */
#include "editor/EditorExport.h"

#include "design/ExportFormatPicker.h"
#include "documents/CvLeafExport.h"
#include "documents/ExportFileName.h"
#include "documents/RenderNotePage.h"
#include "model/FormatError.h"
#include "shell/ExportOptionsSheet.h"
#include "shell/PdfExportProgress.h"
#include "shell/PlatformFiles.h"

#include "engine/Futures.h"

#include <QPointer>

#include <memory>

namespace notes {

namespace {

struct Produced {
    QByteArray bytes;
    QString mimeType;
    QString extension;
    QString savedSentence;
};

}  // namespace

EditorExport::EditorExport(EditorExportView view) : view_(std::move(view)) {}

QFuture<void> EditorExport::exportMenu() {
    QWidget* anchor = view_.anchor ? view_.anchor() : nullptr;
    auto promise = engine::startedPromise<void>();
    QFuture<void> future = promise->future();
    const EditorExportView view = view_;
    engine::whenDone(chooseNoteExportFormat(anchor), [this, view, promise](QFuture<std::optional<QString>> chosen) {
        // The result is read only after failure, cancellation and an empty future are ruled out;
        // each of these counts as no choice.
        const std::optional<QString> kind =
            !engine::failureOf(chosen) && !chosen.isCanceled() && chosen.resultCount() > 0 ? chosen.result()
                                                                                           : std::nullopt;
        if (!kind || !view.shown || !view.shown())
            return promise->finish();
        engine::whenDone(exportAs(*kind), [promise](QFuture<void>) { promise->finish(); });
    });
    return future;
}

QFuture<void> EditorExport::exportAs(const QString& kind) {
    const EditorExportView view = view_;
    // A view without shown counts as not shown and exports nothing, while a view without busy
    // counts as not busy.
    if (!view.shown || !view.shown() || (view.busy && view.busy()))
        return engine::readyFuture();
    const NotebookPtr notebook = view.notebook ? view.notebook() : nullptr;
    if (!notebook)
        return engine::readyFuture();
    // From here on each path has to reach end, because nothing else in this method clears busy.
    view.setBusy(true);

    auto promise = engine::startedPromise<void>();
    QFuture<void> future = promise->future();
    auto shown = [view] { return view.shown && view.shown(); };
    // The last step of every path: busy cleared while the editor is shown.
    auto end = [view, shown, promise](std::optional<QString> sentence) {
        // Once the editor is gone, neither the notice nor setBusy is called, but the promise still
        // finishes, so a waiter such as exportMenu is not left hanging.
        if (shown()) {
            if (sentence && view.notice)
                view.notice(*sentence);
            view.setBusy(false);
        }
        promise->finish();
    };
    auto failed = [end](const std::exception_ptr& failure) {
        // A PDF export the user cancelled is no error, so it ends without a sentence.
        if (isCancelledPdfExport(failure))
            return end(std::nullopt);
        end(exportFailureSentence(failure, kFailed));
    };
    QWidget* context = view.context ? view.context() : nullptr;

    if (kind == QLatin1String("cvleaf-share")) {
        CvExportSteps steps;
        // The options are asked for later, when the widget may already be deleted; the guard then
        // answers with no options instead of opening a sheet over it.
        const QPointer<QWidget> guard(context);
        steps.askOptions = [guard] {
            return guard ? askCvExport(guard, true) : engine::readyFuture(std::optional<CvExportOptions>());
        };
        steps.save = [](CvExportFile file) { return saveFileAs(std::move(file.bytes), file.name, file.mimeType); };
        // No share sheet on this desktop: the export saves each file instead.
        steps.share = [](QList<CvExportFile>) { return engine::readyFuture(CvShareOutcome::Unavailable); };
        steps.stillShown = shown;
        QFuture<QString> exported;
        try {
            exported = exportCvLeafs({notebook}, true, std::move(steps));
        } catch (...) {
            exported = engine::failedFuture<QString>(std::current_exception());
        }
        engine::whenDone(exported, [end, failed](QFuture<QString> done) {
            if (const std::exception_ptr failure = engine::failureOf(done))
                return failed(failure);
            // The string the export returns is itself the sentence to show; a cancelled or empty
            // result shows none.
            end(done.isCanceled() || done.resultCount() == 0 ? std::nullopt : std::optional<QString>(done.result()));
        });
        return future;
    }

    const bool png = kind == QLatin1String("png");
    QFuture<QByteArray> producing;
    try {
        if (png) {
            const NotePagePtr page = view.currentPage ? view.currentPage() : nullptr;
            // Thrown inside the try, so a missing page becomes a failed future and still passes
            // through failed and end, which clears busy.
            if (!page)
                throw StateError(QStringLiteral("There is no current page"));
            // A snapshot is rendered, so strokes added to the page meanwhile do not get into the
            // picture.
            producing = renderNotePage(previewPageSnapshot(*page),
                                       {.document = view.pdfDocument ? view.pdfDocument() : PdfDocumentPtr()});
        } else {
            producing = createPdfWithProgress(context, {notebook});
        }
    } catch (...) {
        producing = engine::failedFuture<QByteArray>(std::current_exception());
    }
    // Copied before the wait, so the file keeps the title the notebook had when the export began.
    const QString title = notebook->title;
    engine::whenDone(producing, [=](QFuture<QByteArray> done) {
        if (const std::exception_ptr failure = engine::failureOf(done))
            return failed(failure);
        if (done.isCanceled() || done.resultCount() == 0)
            return end(std::nullopt);
        // If the editor was closed while the data was produced, no save dialog opens for it.
        if (!shown())
            return end(std::nullopt);
        PlatformFile file{exportFileName(title, png ? QStringLiteral("png") : QStringLiteral("pdf")),
                          png ? QStringLiteral("image/png") : QStringLiteral("application/pdf"), done.result()};
        engine::whenDone(shareFiles({std::move(file)}), [=](QFuture<bool> saved) {
            if (const std::exception_ptr failure = engine::failureOf(saved))
                return failed(failure);
            // Any answer other than yes is reported as a cancelled save; real failures have
            // already left through failed.
            if (!engine::answeredYes(saved))
                return end(QStringLiteral("保存をキャンセルしました。"));
            end(png ? QStringLiteral("画像を保存しました。") : QStringLiteral("PDFを保存しました。"));
        });
    });
    return future;
}

}  // namespace notes
