// The editor's side of the study coach: the question it asks (the lasso selection or the
// notebook's pages) and its answers to the coach's requests: show a cited page, make a
// math figure, add an answer to the page.

#include "editor/EditorCoach.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorRecording.h"
#include "editor/EditorScreenState.h"

#include "engine/Async.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QPointer>

#include <algorithm>

namespace notes {

namespace {

constexpr quint32 kAnswerColor = 0xFF243C37;

QFuture<void> failed(const char* reason) {
    return engine::failedFuture<void>(std::make_exception_ptr(StateError(QString::fromLatin1(reason))));
}

// Saves at once and settles the pasted object: kept when its page was written (a save
// already under way writes it with its next pass, so a few passes are waited for), else
// taken away again and the paste fails with "save".
void awaitCoachSave(QPointer<EditorScreenState> self, NotePagePtr target, NoteTextPtr object,
                    std::shared_ptr<QPromise<void>> promise, int passes) {
    // Between passes the editor may be destroyed; the promise still has to finish, or whoever
    // waits for the paste would wait forever.
    if (!self) {
        promise->setException(std::make_exception_ptr(StateError(QStringLiteral("save"))));
        promise->finish();
        return;
    }
    // The callback holds shared pointers to the page, object and promise, so they outlive the
    // wait; the editor is held weakly and tested again inside.
    engine::whenDone(self->persist(true), [self, target, object, promise, passes](QFuture<void> done) {
        const bool failedWrite = bool(engine::failureOf(done));
        const QString id = target->id;
        // A finished save is not proof that this page was in it: the page must also be absent from
        // the queue, the full save and the dirty ids.
        const bool written = self && !failedWrite && !self->saves().saveQueue().contains(id) && !self->saves().fullSavePending() &&
                             !self->saves().dirtyPageIds().contains(id);
        if (written) {
            promise->finish();
            return;
        }
        // Retries only while another save is still pending. Starting from 3 passes, persist() runs
        // at most three times: with 3, 2 and 1 left, after which the paste fails.
        if (self && !failedWrite && self->saves().savePending() && passes > 1) {
            awaitCoachSave(self, target, object, promise, passes - 1);
            return;
        }
        if (self)
            self->setState([&] { target->texts.removeAll(object); });
        promise->setException(std::make_exception_ptr(StateError(QStringLiteral("save"))));
        promise->finish();
    });
}

}  // namespace

QFuture<void> EditorScreenState::studyWithCoach(bool selectionOnly) {
    if (!mounted_ || !EditorCoach::studyAvailable())
        return engine::readyFuture();
    if (router_.contactPointer() || saveBlockedByContact(false) || (recordingSession() && recordingSession()->busy()))
        return engine::readyFuture();
    finishText();
    if (autoHandwriting())
        autoHandwriting()->cancel();
    const NotePagePtr current = page();
    EditorStudyQuestion question;
    question.noteId = note()->id();
    question.noteTitle = note()->title;
    question.pages = note()->pages;
    // pageIndexOf() gives a negative index for a page it does not find, so -1 becomes 0, the first
    // page.
    question.current = std::max(0, pageIndexOf(current->id));
    question.selectionOnly = selectionOnly;
    question.document = document().pdfDocument();
    if (selectionOnly) {
        const std::optional<QRectF>& rect = selection_.selectionRect();
        question.lasso = selection_.lassoPath();
        question.selection = rect ? *rect : QRectF();
        // A selection needs either a non-empty rectangle or a lasso of at least three points, the
        // fewest that enclose an area; two points and no rectangle ask nothing.
        if (question.selection.isEmpty() && question.lasso.size() < 3)
            return engine::readyFuture();
        question.strokes = QList<int>(selection_.selectedInks().begin(), selection_.selectedInks().end());
        // Ascending indexes, whatever order the selection yields them in.
        std::sort(question.strokes.begin(), question.strokes.end());
        question.objects = selection_.selectedTexts();
    }

    // The hooks can be called long after this method returns, so they hold the editor weakly and
    // each tests it before use.
    QPointer<EditorScreenState> self(this);
    EditorStudyHooks hooks;
    hooks.openSource = [self](const QString& pageId, const QString& label) {
        if (self)
            self->openCoachSource(pageId, label);
    };
    hooks.drawFigure = [self](const QString& request, const QString& pageId,
                              std::function<QFuture<QByteArray>()> capture) {
        if (!self)
            return engine::readyFuture(false);
        return self->drawMath(request, DrawMathOptions{.sourcePageId = pageId, .sourceCapture = std::move(capture)});
    };
    hooks.paste = [self](const QString& text, const QString& noteId, const QString& pageId, const QString& label,
                         bool sticky) {
        if (!self)
            return failed("page removed");
        return self->pasteCoachAnswer(text, noteId, pageId, label, sticky);
    };
    return EditorCoach::study(this, std::move(question), std::move(hooks));
}

void EditorScreenState::openCoachSource(const QString& pageId, const QString& label) {
    // A cited page that is gone, or an editor no longer mounted, leaves the view and the notice
    // untouched.
    const int at = pageIndexOf(pageId);
    if (!mounted_ || at < 0)
        return;
    changePage(at);
    notice(label + QStringLiteral("を開きました。"));
}

QFuture<void> EditorScreenState::pasteCoachAnswer(const QString& text, const QString& noteId, const QString& pageId,
                                                  const QString& label, bool sticky) {
    const int at = pageIndexOf(pageId);
    if (!mounted_ || at < 0)
        return failed("page removed");
    if (at != document().index())
        changePage(at);
    // Taken after the page change, and checked only then: an answer for a locked layer still
    // brings its page into view before failing.
    const NotePagePtr target = note()->pages[at];
    if (!target->canWrite())
        return failed("locked layer");
    checkpoint();
    // The box starts at 40, 60 and shrinks with a small page to leave 40 at the right and bottom:
    // a 400 by 300 page gives 320 by 200, while 800 by 1000 gives the full 420 by 340.
    auto object = std::make_shared<NoteText>(
        text + QStringLiteral("\n\n参照：") + label, kAnswerColor, 40, 60,
        NoteTextOptions{.z = target->nextZ(),
                        .layerId = target->activeLayerId,
                        .coachReference = TextPairs{{QStringLiteral("noteId"), noteId}, {QStringLiteral("pageId"), pageId}},
                        .width = std::min(target->width - 80, 420.0),
                        .height = std::min(target->height - 100, 340.0),
                        .fontSize = 20,
                        .sticky = sticky});
    setState([&] { target->texts.append(object); });
    // Must precede the save below, which is judged by this id leaving the dirty set.
    saves_.markDirty(target->id);
    QPointer<EditorScreenState> self(this);
    auto promise = engine::startedPromise<void>();
    awaitCoachSave(self, target, object, promise, 3);
    return promise->future();
}

}  // namespace notes
