/*
 * Offers recent pages to the platform as JSON over a method channel, then sends their rendered
 * previews one after another. Publishing builds the text and a job of distinct targets; the
 * platform's string answer becomes the job's token and arms a single-shot timer, which changes of
 * ink activity stop or restart. When the timer fires, the job's targets are walked in asynchronous
 * steps, and those not settled stay for a later run. A generation counter makes answers and
 * previews of a replaced job fall away. Until initialize has run, publishing does nothing.
 */
#include "documents/NotesShortcuts.h"

#include "documents/PageVisualRevision.h"
#include "documents/PdfEngine.h"
#include "documents/PreviewScheduler.h"
#include "documents/RenderNotePage.h"
#include "engine/Futures.h"
#include "engine/Messenger.h"
#include "engine/MethodChannel.h"
#include "ink/InkActivity.h"

#include <QCborMap>
#include <boost/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace notes {

namespace {

// A call that ended without a result, failed or cancelled, is read as a missing plugin. The count
// is asked first because result() needs a result to return.
engine::MethodResult resultOf(const QFuture<engine::MethodResult>& answered) {
    return answered.resultCount() > 0 ? answered.result() : engine::MethodResult::missingPlugin();
}

// Compares pointers, not ids: a page object replaced by another one with the same id counts as
// gone.
std::optional<qsizetype> pageIndex(const Notebook& notebook, const NotePagePtr& page) {
    const qsizetype index = notebook.pages.indexOf(page);
    return index < 0 ? std::nullopt : std::optional<qsizetype>(index);
}

// The preview's PNG: the page at most 480 pixels on its longer side, photos decoded at
// most 720, given up while ink input is busy; the background PDF opened for it and closed
// again.
QFuture<QByteArray> renderShortcutPreview(NotebookPtr notebook, NotePagePtr page) {
    auto render = [page](PdfDocumentPtr document) {
        RenderNotePageOptions options;
        options.maxDimension = 480;
        // A page of 1000 by 1500 gets 480 / 1500 = 0.32. The 1.0 in the maximum keeps a page
        // without a size from dividing by zero.
        options.pixelRatio = 480.0 / std::max({page->width, page->height, 1.0});
        options.imageMaxDimension = 720;
        options.interruptible = true;
        options.document = document;
        auto promise = engine::startedPromise<QByteArray>();
        // The callback holds the document until the rendering has ended and disposes it before
        // passing the outcome on, so success and failure both close it.
        engine::whenDone(renderNotePage(previewPageSnapshot(*page), options),
                         [promise, document](QFuture<QByteArray> done) {
                             if (document)
                                 document->dispose();
                             engine::forwardOutcome(done, *promise);
                         });
        return promise->future();
    };
    if (!page->pdfPage || !notebook->pdf)
        return render(nullptr);
    auto promise = engine::startedPromise<QByteArray>();
    engine::whenDone(openPdfDocumentWhenReady(*notebook->pdf), [promise, render](QFuture<PdfDocumentPtr> opened) {
        // A PDF that does not open fails the preview with the same error, and no rendering is
        // started.
        if (const std::exception_ptr error = engine::failureOf(opened)) {
            promise->setException(error);
            promise->finish();
            return;
        }
        engine::whenDone(render(opened.result()),
                         [promise](QFuture<QByteArray> done) { engine::forwardOutcome(done, *promise); });
    });
    return promise->future();
}

}  // namespace

// A page as it was published: the objects themselves and the visual revision seen then, which
// wanted() compares with their present state.
struct NotesShortcuts::Target {
    QString key;  // notebook id "/" page id
    NotebookPtr notebook;
    NotePagePtr page;
    qint64 revision = 0;
};

// What is left to send of one publication. The generation is this side's own counter, while the
// token is the platform's answer and goes back to it with each preview. Callbacks share the job,
// so it outlives its replacement in job_ until they are done.
struct NotesShortcuts::Job {
    qint64 generation = 0;
    QString token;
    QList<Target> targets;
    bool running = false;
};

NotesShortcuts& NotesShortcuts::instance() {
    // Allocated once and not deleted, so no destructor runs for it while the process tears down
    // its statics.
    static NotesShortcuts* shortcuts = new NotesShortcuts(InkActivity::instance(), &PreviewScheduler::shared());
    return *shortcuts;
}

NotesShortcuts::NotesShortcuts(InkActivity* activity, PreviewScheduler* scheduler, QObject* parent)
    : QObject(parent), activity_(activity), scheduler_(scheduler) {
    previewTimer_.setSingleShot(true);
    // The timer can fire with no job left: a change of ink activity during a walk arms it again,
    // and the walk may then finish and clear the job.
    connect(&previewTimer_, &QTimer::timeout, this, [this] {
        if (job_)
            runJob(job_);
    });
}

NotesShortcuts::~NotesShortcuts() = default;

void NotesShortcuts::initialize() {
    if (initialized_)
        return;
    initialized_ = true;
    // Each change leads to schedulePreviews, which holds the timer while ink is busy and otherwise
    // starts the full delay anew.
    if (activity_)
        connect(activity_.data(), &InkActivity::activeChanged, this, &NotesShortcuts::schedulePreviews);
    if (engine::Messenger* messenger = engine::Messenger::current()) {
        // The handler stays with the messenger and may be called after this object is gone, hence
        // the guarded pointer.
        const QPointer<NotesShortcuts> self(this);
        messenger->setMethodHandler(QString::fromLatin1(kEventsChannel),
                                    [self](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                        // The platform gets its answer first, whatever the method
                                        // and even when this object is gone. The signal carries no
                                        // link; a listener fetches it with next().
                                        reply(engine::MethodResult::success());
                                        if (self && call.method == QLatin1String("open"))
                                            Q_EMIT self->requests();
                                    });
    }
}

QFuture<void> NotesShortcuts::publish(const QList<RecentLocation>& opened, const QList<RecentLocation>& edited,
                                      const QHash<QString, NotebookPtr>& notebooks) {
    if (!initialized_)
        return engine::readyFuture();
    auto job = std::make_shared<Job>();
    // Items keep their keys in the documented order: note, page, title, number, at,
    // revision.
    auto items = [&](const QList<RecentLocation>& entries) {
        boost::json::array list;
        for (const RecentLocation& entry : entries) {
            // Counts accepted items, not entries looked at: with six entries of which two are
            // skipped, the other four are still offered.
            if (list.size() >= std::size_t(kMaxItems))
                break;
            const NotebookPtr notebook = notebooks.value(entry.note);
            if (!notebook || notebook->hidden || notebook->deleted || notebook->purged || notebook->summaryOnly())
                continue;
            const auto page = std::find_if(notebook->pages.cbegin(), notebook->pages.cend(),
                                           [&](const NotePagePtr& p) { return p->id == entry.page; });
            if (page == notebook->pages.cend())
                continue;
            const qint64 revision = pageVisualRevision(**page);
            const QString key = entry.note + QLatin1Char('/') + entry.page;
            // Both lists add to the same targets, so a page that is in both gives two items but is
            // rendered once. Two lists of four make at most eight targets.
            if (std::none_of(job->targets.cbegin(), job->targets.cend(),
                             [&](const Target& target) { return target.key == key; }))
                job->targets.append(Target{key, notebook, *page, revision});
            boost::json::object item;
            item["note"] = entry.note.toStdString();
            item["page"] = entry.page.toStdString();
            item["title"] = notebook->title.toStdString();
            // Counted from one for display: the page at index 0 has number 1.
            item["number"] = std::int64_t(page - notebook->pages.cbegin()) + 1;
            item["at"] = entry.at.toIso8601().toStdString();
            item["revision"] = QString::number(revision).toStdString();
            list.push_back(std::move(item));
        }
        return list;
    };
    boost::json::object publication;
    // The opened list is built first, so its pages also come first when previews are sent.
    publication["opened"] = items(opened);
    publication["edited"] = items(edited);
    const QString text = QString::fromStdString(boost::json::serialize(publication));
    // The text includes times and revisions, so a page whose look changed makes a new publication.
    // When the text is equal, the current job and its timer are left as they are.
    if (!published_.isEmpty() && text == published_)
        return engine::readyFuture();
    // Forgotten before the platform is asked: if this publication is not taken, the same lists can
    // be offered again.
    published_.clear();
    // Raising the counter makes wanted() refuse the targets of the earlier job, so a walk still
    // under way runs out without rendering more.
    job->generation = ++generation_;
    previewTimer_.stop();
    job_.reset();

    auto promise = engine::startedPromise<void>();
    QFuture<void> future = promise->future();
    const QPointer<NotesShortcuts> self(this);
    engine::whenDone(engine::MethodChannel(QString::fromLatin1(kChannel)).invoke(QStringLiteral("publish"), text),
                     [self, promise, job, text](QFuture<engine::MethodResult> answered) {
                         // With publications 5 and 6 both under way, a late answer to 5 no longer
                         // matches the counter and starts nothing. The future finishes in either
                         // case and without an error, so it tells that the attempt ended, not that
                         // the platform took it.
                         const engine::MethodResult result = resultOf(answered);
                         // No platform side, or its error: the publication ends here.
                         if (self && result.isSuccess() && result.value().isString() &&
                             self->generation_ == job->generation) {
                             self->published_ = text;
                             job->token = result.value().toString();
                             self->job_ = job;
                             self->schedulePreviews();
                         }
                         promise->finish();
                     });
    return future;
}

void NotesShortcuts::schedulePreviews() {
    // Stopping first makes each call begin a new wait, so the 900 ms count from the last change
    // and not from the first.
    previewTimer_.stop();
    if (job_ && !(activity_ && activity_->busy()))
        previewTimer_.start(kPreviewDelayMs);
}

// Asked before rendering and again after it, because in between the notebook may be hidden or
// deleted, the page removed or edited, or a newer publication made.
bool NotesShortcuts::wanted(const Job& job, const Target& target) const {
    const Notebook& notebook = *target.notebook;
    return job.generation == generation_ && !notebook.hidden && !notebook.deleted && !notebook.purged &&
           pageIndex(notebook, target.page) && pageVisualRevision(*target.page) == target.revision;
}

void NotesShortcuts::runJob(const std::shared_ptr<Job>& job) {
    // The timer can fire again while a walk waits for a rendering or the platform. A second walk
    // would remove targets by positions the first one still relies on.
    if (job->running)
        return;
    job->running = true;
    runTarget(job, 0);
}

void NotesShortcuts::runTarget(const std::shared_ptr<Job>& job, qsizetype index) {
    if (index >= job->targets.size())
        return jobWalked(job);
    // A copy, since the callbacks below need the target after its entry may have left the list.
    const Target target = job->targets[index];
    // Targets are taken from a snapshot by position: a dropped one leaves the index where
    // it is, a kept one moves it on.
    const QPointer<NotesShortcuts> self(this);
    // With A, B and C: A is sent and removed, so B is now at 0; B is kept, so C follows at 1. A
    // later run finds B alone.
    auto dropAndGoOn = [self, job, index] {
        if (!self)
            return;
        job->targets.removeAt(index);
        self->runTarget(job, index);
    };
    auto keepAndGoOn = [self, job, index] {
        if (self)
            self->runTarget(job, index + 1);
    };
    if (!wanted(*job, target))
        return dropAndGoOn();
    const Notebook& notebook = *target.notebook;
    PreviewKey key;
    key.kind = QString::fromLatin1(kPreviewKind);
    key.note = notebook.id();
    key.page = target.page->id;
    key.revision = target.revision;
    // The address of the PDF's buffer stands for its content, with 0 for no PDF. Another buffer
    // gives another key, even when the bytes are equal.
    key.source = notebook.pdf ? quint64(reinterpret_cast<quintptr>(notebook.pdf->constData())) : 0;
    auto stillWanted = [self, job, target] { return self && self->wanted(*job, target); };
    const QFuture<QByteArray> rendering = scheduler_->request(
        key, [notebook = target.notebook, page = target.page] { return renderShortcutPreview(notebook, page); },
        stillWanted);
    engine::whenDone(rendering, [self, job, target, stillWanted, dropAndGoOn,
                                 keepAndGoOn](QFuture<QByteArray> rendered) {
        if (!self)
            return;
        // The error is thrown again to tell its type. A preview given up as not needed keeps its
        // target for a later run; with other errors the target is dropped, so a page that cannot
        // be rendered is not tried again for this publication.
        if (const std::exception_ptr error = engine::failureOf(rendered)) {
            try {
                std::rethrow_exception(error);
            } catch (const PreviewNotNeeded&) {
                return keepAndGoOn();
            } catch (...) {
                return dropAndGoOn();
            }
        }
        // The page may have changed while it was rendered, and an image of the old revision is not
        // sent.
        if (!stillWanted())
            return dropAndGoOn();
        QCborMap preview;
        preview.insert(QStringLiteral("generation"), job->token);
        preview.insert(QStringLiteral("note"), target.notebook->id());
        preview.insert(QStringLiteral("page"), target.page->id);
        preview.insert(QStringLiteral("revision"), QString::number(target.revision));
        preview.insert(QStringLiteral("image"), rendered.result());
        // The next target starts after this answer, so a job has at most one preview under way.
        engine::whenDone(
            engine::MethodChannel(QString::fromLatin1(kChannel)).invoke(QStringLiteral("preview"), preview),
            [dropAndGoOn, keepAndGoOn](QFuture<engine::MethodResult> answered) {
                // A platform error keeps the target for a later run.
                if (resultOf(answered).isError())
                    keepAndGoOn();
                else
                    dropAndGoOn();
            });
    });
}

void NotesShortcuts::jobWalked(const std::shared_ptr<Job>& job) {
    // Cleared before the check below, so that a job with targets left can be walked again.
    job->running = false;
    if (job_ != job)
        return;  // a newer publication has replaced the job
    // Dropping the emptied job makes previewsPending() false.
    if (job->targets.isEmpty())
        job_.reset();
    // Targets left wait for the next change of ink activity to arm the timer again.
}

QFuture<std::optional<QUrl>> NotesShortcuts::next() {
    auto promise = engine::startedPromise<std::optional<QUrl>>();
    QFuture<std::optional<QUrl>> future = promise->future();
    engine::whenDone(engine::MethodChannel(QString::fromLatin1(kChannel)).invoke(QStringLiteral("next")),
                     [promise](QFuture<engine::MethodResult> answered) {
                         const engine::MethodResult result = resultOf(answered);
                         if (result.isError()) {
                             // The platform's code and message are joined into one text, and the
                             // return after it keeps the promise from being finished twice.
                             promise->setException(std::make_exception_ptr(std::runtime_error(
                                 ("shortcuts: " + result.errorCode() + " " + result.errorMessage()).toStdString())));
                             promise->finish();
                             return;
                         }
                         std::optional<QUrl> link;
                         if (result.isSuccess() && result.value().isString()) {
                             const QUrl url(result.value().toString(), QUrl::TolerantMode);
                             // A relative text such as "notes/1" is a valid QUrl too, so the
                             // scheme is asked for as well. Which scheme it is gets checked in
                             // resolveNoteShortcut, not here.
                             if (url.isValid() && !url.scheme().isEmpty())
                                 link = url;
                         }
                         engine::finishWith(promise, link);
                     });
    return future;
}

}  // namespace notes
