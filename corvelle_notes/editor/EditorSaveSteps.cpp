// The editor's side of saving; the save queue (SaveQueue.h) owns the queue, its timers and
// its writes. Here: the queue's view of the editor with the editor's own part of every
// persist (the visit of the current page, the text box typed in), the save button's pointer
// watch and notice, the question before closing and the close button.

#include "editor/EditorScreenState.h"
#include "editor/WritingZoom.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "design/ToolStateNotice.h"
#include "documents/NoteActivity.h"
#include "editor/EditorRecording.h"
#include "editor/PointerDownWatch.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "model/Library.h"
#include "model/NoteText.h"
#include "shell/NotesActionButton.h"

#include <QAbstractButton>
#include <QLabel>

namespace notes {

namespace {

// The close question: "保存して閉じる" answers true, "編集を続ける" false.
QWidget* closePrompt() {
    auto* message = new QLabel(EditorScreenState::kClosePromptMessage);
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("close-prompt-message"));
    auto* keepEditing = new NotesActionButton(NotesActionButton::Kind::Text, EditorScreenState::kClosePromptKeepEditing);
    keepEditing->setObjectName(QStringLiteral("close-keep-editing"));
    auto* save = new NotesActionButton(NotesActionButton::Kind::Filled, EditorScreenState::kClosePromptSave);
    save->setObjectName(QStringLiteral("close-save"));
    auto* dialog = new NotesSheetDialog(EditorScreenState::kClosePromptTitle, message, {keepEditing, save});
    dialog->setObjectName(QStringLiteral("close-prompt"));
    QObject::connect(keepEditing, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, false); });
    QObject::connect(save, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, true); });
    return dialog;
}

}  // namespace

bool EditorScreenState::saveBlockedByContact(bool crossPage) const {
    return router_.contactPointer() || writingZoom().zoomPanePointer() || aids_.compassInk() || (crossPage && crossPage_.crossPagePointer());
}

EditorScreenState::ForwardMark EditorScreenState::forwardMarkOf(const NotePage& page, const NoteText& text) {
    return ForwardMark{&page,
                       &text,
                       text.z(),
                       page.ink.size(),
                       page.texts.size(),
                       page.ink.isEmpty() ? nullptr : page.ink.constLast().get(),
                       page.texts.isEmpty() ? nullptr : page.texts.constLast().get()};
}

SaveQueueView EditorScreenState::saveQueueView() {
    SaveQueueView view;
    view.library = screen_.library;
    view.notebook = screen_.notebook;
    view.shown = [this] { return mounted_; };
    view.saveBlockedByContact = [this](bool crossPage) { return saveBlockedByContact(crossPage); };
    view.notice = [this](const QString& text) { notice(text); };
    view.change = [this](const std::function<void()>& change) { setState(change); };
    view.persisting = [this] {
        const NotePagePtr current = document_.page();
        if (current->id != document_.visitedPageId()) {
            prioritizePdfPage(int(current->pdfPage.value_or(1)));
            document_.setVisitedPageId(current->id);
            if (recordingSession_)
                recordingSession_->visitPage(current->id);
            if (NoteActivity* activity =
                    screen_.library ? qobject_cast<NoteActivity*>(&screen_.library->activity()) : nullptr)
                activity->record(screen_.notebook, current);
        }
        if (!textEdit_.editedText() || !current->texts.contains(textEdit_.editedText()))
            return;
        saves_.markDirty(current->id);
        // Typing brings the box forward at every keystroke; while nothing on the page has
        // changed since the last time, it is still on top.
        if (!forwardMark_ || *forwardMark_ != forwardMarkOf(*current, *textEdit_.editedText())) {
            current->bringForward(*textEdit_.editedText());
            forwardMark_ = forwardMarkOf(*current, *textEdit_.editedText());
        }
    };
    // Asked only while there is a page to visit or a text box edited.
    view.document = &document_;
    view.textEdit = &textEdit_;
    return view;
}

QFuture<void> EditorScreenState::persist(const PersistOptions& options) { return saves_.persist(options); }

QFuture<void> EditorScreenState::flushSaves() { return saves_.flushSaves(); }

QFuture<void> EditorScreenState::manualSave() {
    if (saves_.manualSaving() || busy())
        return engine::readyFuture();
    SaveQueue::ManualSaveSteps steps;
    steps.begin = [this] {
        finishInlineComment(false);
        finishText();
    };
    // Pointers going down on the editor while the save runs (the chrome counts them when
    // it is there; the watch covers the editor without it).
    steps.watch = [this](std::function<void()> down) -> std::function<void()> {
        QPointer<PointerDownWatch> watch = new PointerDownWatch(this, std::move(down));
        return [watch] { delete watch.data(); };
    };
    steps.confirmed = [this] {
        // Kept clear of the chrome's controls.
        QList<QRectF> obstacles;
        if (series::SeriesOverlay* overlay = series::SeriesOverlay::root(this))
            if (QWidget* host = overlay->host())
                for (const QPointer<QWidget>& control : std::as_const(chromeState_.chromeKeys()))
                    if (control && control->isVisible() && host->isAncestorOf(control))
                        obstacles << QRectF(control->mapTo(host, QPoint()), QSizeF(control->size()));
        showToolStateNotice(this, kSavedNotice, std::nullopt, obstacles);
    };
    return saves_.manualSave(steps);
}

QFuture<bool> EditorScreenState::prepareToClose(bool saveWithoutPrompt) {
    if (busy())
        return engine::readyFuture(false);
    auto answer = engine::startedPromise<bool>();
    QPointer<EditorScreenState> guard(this);
    QFuture<bool> finished = recordingSession() ? recordingSession()->finish() : engine::readyFuture(true);

    engine::whenDone(finished, [guard, answer, saveWithoutPrompt](QFuture<bool> recorded) {
        if (!engine::answeredYes(recorded) || !guard || !guard->mounted_)
            return engine::finishWith(answer, false);
        EditorScreenState* self = guard.data();
        // A colour preview still open: the page goes back to its colours and saves run.
        self->endRecolorPreview();
        self->router_.endHeldContact();
        const NotePagePtr current = self->page();
        const qsizetype objects = current->texts.size();
        self->finishText();
        if (current->texts.size() != objects)
            self->saves_.markDirty(current->id);

        auto ask = [self]() -> QFuture<bool> {
            auto saving = engine::startedPromise<bool>();
            engine::whenDone(showNotesFormSheet(self, closePrompt), [saving](QFuture<QVariant> asked) {
                const QVariant choice = asked.isFinished() && !asked.isCanceled() && asked.resultCount() > 0
                                            ? asked.result()
                                            : QVariant();
                engine::finishWith(saving, choice == QVariant(true));
            });
            return saving->future();
        };
        engine::whenDone(self->saves_.saveBeforeClose(saveWithoutPrompt, ask),
                         [answer](QFuture<bool> closing) { engine::finishWith(answer, engine::answeredYes(closing)); });
    });
    return answer->future();
}

QFuture<void> EditorScreenState::confirmExit() {
    auto promise = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    engine::whenDone(prepareToClose(), [guard, promise](QFuture<bool> answered) {
        if (engine::answeredYes(answered) && guard && guard->mounted_ && guard->screen_.onCloseAll)
            guard->screen_.onCloseAll();
        promise->finish();
    });
    return promise->future();
}

}  // namespace notes
