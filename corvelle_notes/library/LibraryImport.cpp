// Bringing notebooks in from files: the header's "読み込む" (PDF, cvleaf, ZIP and legacy
// notebook files picked in the file dialog) and the files the system hands over.

#include "library/LibraryScreenState.h"

#include "documents/CvLeafImport.h"
#include "documents/IncomingNotes.h"
#include "documents/NoteFileImport.h"
#include "library/CvPasswordPrompt.h"
#include "library/LibraryHome.h"
#include "library/LibraryScreen.h"
#include "model/FormatError.h"
#include "model/Library.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/PlatformFiles.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"

#include <QCborArray>
#include <QCborMap>
#include <QFileInfo>

#include <stdexcept>

namespace notes {

const QString LibraryScreenState::kImportTooLarge = QStringLiteral("ノートファイルが大きすぎます");
const QString LibraryScreenState::kImportFailed = QStringLiteral("取り込めませんでした");
const QString LibraryScreenState::kImportSaveFailed = QStringLiteral("保存できませんでした");
const QString LibraryScreenState::kImportPassFailed =
    QStringLiteral("取り込めませんでした。ファイルの破損や未対応形式の可能性があります。");
const QString LibraryScreenState::kImportedSuffix = QStringLiteral("冊を読み込みました");
const QString LibraryScreenState::kReceivedUnreadable =
    QStringLiteral("ファイルを読み取れませんでした。ファイルをダウンロードして「読み込む」からお試しください。");
const QString LibraryScreenState::kReceivedDuplicate = QStringLiteral("取り込みIDが重複しました。もう一度お試しください。");
const QString LibraryScreenState::kReceivedSaveFailed = QStringLiteral("保存できませんでした。空き容量を確認してください。");
const QString LibraryScreenState::kReceivedCopy = QStringLiteral("ノートをコピーとして取り込みました。");
const QString LibraryScreenState::kReceivedFailed =
    QStringLiteral("取り込めませんでした。形式・パスワード・ファイル状態を確認してください。");

namespace {

// The format error's message, or none for any other failure.
std::optional<QString> formatMessage(const std::exception_ptr& error) {
    // Rethrowing is how the stored exception's type can be examined. Callers add their own
    // fallback with value_or, so a failure other than a FormatError still gets a sentence.
    try {
        std::rethrow_exception(error);
    } catch (const FormatError& format) {
        return format.message();
    } catch (...) {
        return std::nullopt;
    }
}

// The file dialog for several notes files.
QFuture<QStringList> pickNoteFiles() {
    return openFilesWithDialog(QStringLiteral("PDF・Quillvane・ZIP"),
                               {QStringLiteral("pdf"), QStringLiteral("cvl"), QStringLiteral("cvleaf"), QStringLiteral("zip")});
}

}  // namespace

// One "読み込む" under way.
struct LibraryScreenState::ImportRun {
    QPointer<LibraryScreenState> state;
    // The destination at the moment the import began. Later steps read this copy, so the files of
    // one run are all treated alike.
    bool hidden = false;
    QStringList paths;
    // The next path to read. importNext advances it before the work starts, so a file that fails
    // is not tried again.
    qsizetype index = 0;
    // One "file name: reason" line for each file that failed; concludeImport shows them joined in
    // a single notice.
    QStringList failures;
    QList<NotebookPtr> imported;
    // Already started; finishImport completes it.
    std::shared_ptr<QPromise<void>> promise = engine::startedPromise<void>();
};

CvLeafImportHost LibraryScreenState::importHost() {
    // The callbacks may run long after this call, so they hold a guarded pointer and check it each
    // time.
    const QPointer<LibraryScreenState> self(this);
    CvLeafImportHost host;
    host.stillShown = [self] { return self && self->mounted(); };
    host.askPassword = [self]() -> QFuture<std::optional<QString>> {
        // Without a shown screen there is nowhere to put the prompt, so the answer is "no
        // password", in the same form as an unanswered prompt.
        if (!self || !self->mounted() || !self->screen())
            return engine::readyFuture(std::optional<QString>());
        return askCvPassword(self->screen());
    };
    return host;
}

QFuture<void> LibraryScreenState::import() {
    // The future returned for a refused call is already finished, so a caller can't tell a refusal
    // from a completed import.
    if (busy || !mounted() || !library)
        return engine::readyFuture();
    auto run = std::make_shared<ImportRun>();
    run->state = this;
    run->hidden = hiddenDestination;
    // Set before the file dialog opens, so a second import is refused while the user is still
    // choosing. Every way out must pass through finishImport, which clears it.
    busy = true;
    rebuild();
    QFuture<void> future = run->promise->future();
    engine::whenDone(pickNoteFiles(), QPointer<LibraryScreenState>(this), [this, run](QFuture<QStringList> picked) {
        if (const std::exception_ptr error = engine::failureOf(picked)) {
            if (mounted())
                notice(formatMessage(error).value_or(kImportPassFailed));
            return finishImport(run);
        }
        // An empty pick needs no branch of its own: importNext finds index 0 at the end of 0 paths
        // and goes straight to concludeImport, which has nothing to report.
        run->paths = picked.result();
        importNext(run);
    });
    return future;
}

// Works through the files strictly one after another. Each file ends by calling this method again,
// from failed, from a skipped password or from the finished save. With three files of which the
// second fails, imported ends with two notebooks and failures with one line.
void LibraryScreenState::importNext(const std::shared_ptr<ImportRun>& run) {
    if (!mounted())
        return finishImport(run);
    if (run->index >= run->paths.size())
        return concludeImport(run);
    const QString path = run->paths[run->index++];
    const QString name = QFileInfo(path).fileName();
    const QPointer<LibraryScreenState> self(this);
    // Records the reason and moves on, so one bad file does not stop the rest.
    auto failed = [this, run, name](const std::exception_ptr& error) {
        run->failures.append(name + QStringLiteral(": ") + formatMessage(error).value_or(kImportFailed));
        importNext(run);
    };
    // Takes the notebook from whichever importer ran. It is attached further down without a
    // context object, so it has to check self on its own.
    auto made = [this, self, run, name, failed](QFuture<NotebookPtr> done) {
        if (!self)
            return;
        if (const std::exception_ptr error = engine::failureOf(done))
            return failed(error);
        const NotebookPtr notebook = done.result();
        if (!notebook || !mounted())  // a cancelled password: skipped without a word
            return importNext(run);
        // Must come before importCopy, so that the copy is saved as hidden.
        if (run->hidden)
            notebook->hidden = true;
        engine::whenDone(library->importCopy(notebook), QPointer<LibraryScreenState>(this), [this, run, name, notebook](QFuture<bool> saved) {
            // Only a clear yes counts as imported; otherwise the library's own error is preferred
            // to the general sentence.
            if (engine::answeredYes(saved)) {
                run->imported.append(notebook);
            } else {
                run->failures.append(name + QStringLiteral(": ") +
                                     (library && library->error() ? *library->error() : kImportSaveFailed));
            }
            importNext(run);
        });
    };
    engine::whenDone(readNoteFile(path), QPointer<LibraryScreenState>(this), [this, run, name, failed, made](QFuture<QByteArray> read) {
        if (const std::exception_ptr error = engine::failureOf(read))
            return failed(error);
        if (!mounted())
            return finishImport(run);
        QByteArray bytes = read.result();
        QFuture<NotebookPtr> making;
        // Recognising the file or starting its importer may throw right here instead of through
        // the future. Both kinds of failure go to the same handler.
        try {
            switch (noteFileKind(name, bytes)) {
            case NoteFileKind::CvLeaf:
                making = importCvLeaf(importHost(), std::move(bytes), run->hidden);
                break;
            case NoteFileKind::Legacy:
                making = importLegacyNote(std::move(bytes), run->hidden);
                break;
            case NoteFileKind::Pdf:
                making = importPdfNote(std::move(bytes), pdfNoteTitle(name), run->hidden);
                break;
            }
        } catch (...) {
            return failed(std::current_exception());
        }
        engine::whenDone(making, made);
    });
}

void LibraryScreenState::concludeImport(const std::shared_ptr<ImportRun>& run) {
    if (!mounted())
        return finishImport(run);
    // Shown first, since a run with several files may have both failures and imported notebooks.
    if (!run->failures.isEmpty())
        notice(run->failures.join(QLatin1Char('\n')));
    // Both counts matter: with two files picked and one failed, imported holds one notebook, yet
    // the list is shown instead of opening it.
    if (run->paths.size() == 1 && run->imported.size() == 1) {
        // The one notebook opens; busy is cleared first so that the screen takes it.
        const NotebookPtr notebook = run->imported.front();
        finishImport(run);
        open(notebook);
        return;
    }
    if (!run->imported.isEmpty()) {
        // Notebooks imported outside the hidden destination are listed under all notes, so the
        // screen gives up its hidden access and goes there. A hidden run stays where it is.
        if (!run->hidden) {
            LibraryHome::gateOf(*this).release(accessKey());
            hiddenDestination = false;
            view = kAllNotes;
        }
        // The success count appears only when nothing failed, so it doesn't follow the notice that
        // lists the failures.
        if (run->failures.isEmpty())
            notice(QString::number(run->imported.size()) + kImportedSuffix);
    }
    finishImport(run);
}

// The common end of a run. busy has to be cleared before receiveFiles, which refuses to start
// while it is set; files handed over during the import are picked up here.
void LibraryScreenState::finishImport(const std::shared_ptr<ImportRun>& run) {
    if (mounted()) {
        busy = false;
        rebuild();
        receiveFiles();
    }
    run->promise->finish();
}

// Received files ---------------------------------------------------------------------

QFuture<void> LibraryScreenState::receiveFiles() {
    // An unknown route state counts as not current. finishImport calls this again, so a refusal
    // caused by a running import is made up for later.
    if (!mounted() || !library || !library->loaded() || busy || receiving || !routeCurrent().value_or(false))
        return engine::readyFuture();
    // Stays set for the whole queue, whereas busy goes on and off with each document. It keeps a
    // second loop from starting between two documents.
    receiving = true;
    auto promise = engine::startedPromise<void>();
    QFuture<void> future = promise->future();
    receiveNext(promise);
    return future;
}

// Handles one document and calls itself again after the acknowledgement. The loop ends when there
// is no document left, when fetching or acknowledging fails, or when the screen is no longer
// mounted.
void LibraryScreenState::receiveNext(const std::shared_ptr<QPromise<void>>& promise) {
    const QPointer<LibraryScreenState> self(this);
    // Completes the promise even if the screen is gone; only the flag needs the living object.
    auto stop = [this, self, promise] {
        if (self)
            receiving = false;
        promise->finish();
    };
    if (!mounted())
        return stop();
    engine::whenDone(IncomingNotes::instance().next(), [this, self, promise, stop](
                                                            QFuture<std::optional<IncomingDocument>> fetched) {
        if (!self || !mounted())
            return stop();
        if (const std::exception_ptr error = engine::failureOf(fetched)) {
            notice(formatMessage(error).value_or(kReceivedFailed));
            return stop();
        }
        const std::optional<IncomingDocument> document = fetched.result();
        if (!document)
            return stop();
        // Set only once a document has arrived, so asking an empty queue doesn't disturb the
        // screen.
        busy = true;
        rebuild();
        // Whatever happened to the document: one acknowledgement, then the next.
        const QString id = document->id;
        // Every outcome after the fetch ends here, including unreadable, cancelled and failed
        // documents, so none of them is left unacknowledged.
        auto done = [this, self, promise, stop, id] {
            engine::whenDone(IncomingNotes::instance().ack(id), [this, self, promise, stop](QFuture<void> acked) {
                if (!self)
                    return stop();
                if (mounted()) {
                    busy = false;
                    rebuild();
                }
                // Without a confirmed acknowledgement the loop stops instead of asking for the
                // next document.
                if (engine::failureOf(acked))
                    return stop();
                receiveNext(promise);
            });
        };
        // Reports the failure, then acknowledges the document like any other.
        auto failed = [this, self, done](const std::exception_ptr& error) {
            if (self && mounted())
                notice(formatMessage(error).value_or(kReceivedFailed));
            done();
        };
        if (document->unreadable) {
            notice(kReceivedUnreadable);
            return done();
        }
        engine::whenDone(importCvLeaf(importHost(), document->bytes, hiddenDestination),
                         [this, self, done, failed](QFuture<NotebookPtr> made) {
                             if (!self)
                                 return done();
                             if (const std::exception_ptr error = engine::failureOf(made))
                                 return failed(error);
                             const NotebookPtr notebook = made.result();
                             if (!notebook || !mounted())
                                 return done();
                             // A received notebook whose id is already in the library is refused
                             // before importCopy. The FormatError wrapper lets formatMessage show
                             // this particular sentence in place of kReceivedFailed.
                             for (const NotebookPtr& held : library->notebooks())
                                 if (held->id() == notebook->id())
                                     return failed(std::make_exception_ptr(FormatError(kReceivedDuplicate)));
                             engine::whenDone(library->importCopy(notebook), [this, self, done](QFuture<bool> saved) {
                                 if (self && mounted())
                                     notice(engine::answeredYes(saved) ? kReceivedCopy : kReceivedSaveFailed);
                                 done();
                             });
                         });
    });
}

}  // namespace notes
