// The services the editor reaches through its injection points: the recording session
// of the audio layer, the page creation sheet of the library and the coach chat.

#include "app/EditorServices.h"

#include "aids/AutoHandwritingQueue.h"
#include "aids/ChartEditor.h"
#include "aids/HandwritingCards.h"
#include "aids/HandwritingService.h"
#include "aids/MathConversionDialog.h"
#include "aids/MathDrawingDialog.h"
#include "aids/MathDrawing.h"
#include "app/AppearanceSettings.h"
#include "audio/RecorderPanel.h"
#include "audio/RecordingDetail.h"
#include "audio/RecordingSession.h"
#include "account_ui/LoginScreen.h"
#include "account/NotesAccount.h"
#include "coach/AiSharingDialog.h"
#include "coach/CoachLoginRequired.h"
#include "coach/DraggableStudyTimer.h"
#include "coach/NotesCoachEntry.h"
#include "coach/StudyCoachClient.h"
#include "coach/StudyCoachPanel.h"
#include "coach/StudyCoachQuestions.h"
#include "coach/StudyTimerPanel.h"
#include "coach/StudyWeb.h"
#include "coach/WebShortcutsCard.h"
#include "editor/EditorCharts.h"
#include "editor/EditorCoach.h"
#include "editor/EditorFigures.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorRecording.h"
#include "editor/EditorStudyTools.h"
#include "editor/EditorScreenState.h"
#include "library/CreateLibraryCard.h"
#include "workspace/FloatingNotesCards.h"

#include "engine/Async.h"
#include "engine/Futures.h"

namespace notes {

namespace {

// The editor's view of the writing aids' conversion queue and cards.
class EditorHandwritingQueue final : public EditorHandwriting {
public:
    // Three callbacks come from the editor and are moved across by name. The recogniser is
    // supplied here instead, so the editor does not have to know the service; each call makes its
    // own HandwritingService.
    explicit EditorHandwritingQueue(Callbacks callbacks)
        : queue_(AutoHandwritingQueue::Callbacks{
              .replace = std::move(callbacks.replace),
              .failed = std::move(callbacks.failed),
              .recognise = [](const QList<InkPtr>& strokes) { return HandwritingService().recognize(strokes); },
              .pageCheck = std::move(callbacks.pageCheck),
          }) {}

    bool enabled() const override { return queue_.enabled(); }
    void add(const NotePagePtr& page, const InkPtr& ink) override { queue_.add(page, ink); }
    void pause() override { queue_.pause(); }
    void resume() override { queue_.resume(); }
    void cancel() override { queue_.cancel(); }
    void dispose() override { queue_.dispose(); }
    qint64 generation() const override { return queue_.generation(); }
    QString font() const override { return queue_.font(); }

    QFuture<NoteTextPtr> measured(const QString& text, const QRectF& bounds, quint32 color, const QString& font,
                                  const QString& layerId, qint64 z) override {
        return measuredHandwriting(text, bounds, color, font, layerId, z);
    }
    // The settings callback can fire after the editor or this object is gone, so it carries two
    // guards. The QPointer notices that the context widget was deleted; the shared flag notices
    // that this object, which holds the queue as a member, was destroyed while the widget lived
    // on. Without the flag the raw queue pointer could dangle.
    QFuture<void> showSettings(QWidget* context, QWidget* anchor, std::function<void()> changed) override {
        const QPointer<QWidget> editor(context);
        AutoHandwritingQueue* queue = &queue_;
        auto alive = alive_;
        return showAutoHandwritingSettings(context, anchor, queue_.enabled(), queue_.font(),
                                           [editor, queue, alive, changed](bool on, const QString& font) {
                                               if (!editor || !*alive)
                                                   return;
                                               // Both values are stored before the editor is told,
                                               // so a handler that reads enabled() and font() sees
                                               // the new pair and not a mixture.
                                               queue->setEnabled(on);
                                               queue->setFont(font);
                                               if (changed)
                                                   changed();
                                           });
    }
    QFuture<std::optional<QString>> formula(QWidget* context, const QString& text) override {
        return showMathConversionDialog(context, text);
    }
    QFuture<std::optional<Reviewed>> review(QWidget* context, const QString& text) override {
        auto promise = engine::startedPromise<std::optional<Reviewed>>();
        // The failure test comes first because result() would rethrow a stored exception. A failed
        // dialog and one closed without a result both finish the promise with an empty value, so
        // the editor sees a single "nothing accepted" case.
        engine::whenDone(showHandwriting(context, text), [promise](QFuture<std::optional<HandwritingResult>> done) {
            std::optional<Reviewed> reviewed;
            if (!engine::failureOf(done) && done.result())
                reviewed = Reviewed{done.result()->text, done.result()->font};
            engine::finishWith(promise, reviewed);
        });
        return promise->future();
    }
    // The destructor body runs before the members are destroyed, so a settings callback that is
    // still held elsewhere finds the flag cleared before the queue goes.
    ~EditorHandwritingQueue() override { *alive_ = false; }

private:
    AutoHandwritingQueue queue_;
    // Shared so that a callback's copy of the flag stays readable after this object is destroyed.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The editor's view of an audio-layer session.
class EditorRecordingSession final : public EditorRecording {
public:
    EditorRecordingSession(const NotebookPtr& notebook, Library* library, Callbacks callbacks)
        : session_(notebook, library) {
        // The session asks the editor for the current page and asks it to move to a page through
        // these two callbacks; the editor's movePage becomes the session's openPage.
        session_.currentPageId = std::move(callbacks.currentPageId);
        session_.openPage = std::move(callbacks.movePage);
        connect(&session_, &RecordingSession::changed, this, &EditorRecording::changed);
    }

    // What the editor stamps and notes goes to the capturing session: the one recording
    // this notebook (perhaps in another pane), else its own.
    bool recording() const override { return capturing().recording(); }
    std::optional<QString> recordingId() const override { return capturing().recordingId(); }
    std::optional<qint64> elapsedMs() const override { return capturing().elapsedMs(); }
    bool bookmark() override { return capturing().bookmark(); }
    void visitPage(const QString& pageId) override { capturing().visitPage(pageId); }
    // Playback uses this pane's own session even while another one captures. The interface returns
    // nothing here, so the future is handed to startDetached.
    void playInk(const Ink& ink) override { engine::startDetached(session_.playInk(ink)); }
    void playReference(const QString& audioId, qint64 milliseconds) override {
        engine::startDetached(session_.playReference(audioId, milliseconds));
    }
    bool busy() const override { return session_.busy(); }
    QString liveText() const override { return session_.liveText(); }
    QString lastCreated() const override { return session_.lastCreated(); }
    int recordingCount() const override { return int(session_.notebook()->recordings.size()); }
    QFuture<void> showRecordings(QWidget* context, QWidget* anchor, bool side) override {
        // The namespace is needed: inside the class the member of the same name hides the free
        // function, and the unqualified call would not compile.
        return notes::showRecordings(context, &session_, anchor, side);
    }
    // The view is given the address of a member of this object, so it should not be used after
    // this object is gone.
    QWidget* transcriptView(qsizetype index, QWidget* parent) override {
        return new RecordingTranscript(&session_, index, parent);
    }
    // Ends only this pane's own session. A recording of the same notebook that was started in
    // another pane stays with that pane.
    QFuture<bool> finish() override { return session_.finish(); }
    void dispose() override { session_.dispose(); }

private:
    // Looked up again on every call instead of being cached, because a recording may start or stop
    // between two calls. For example, with one notebook in two panes and the left one recording, a
    // bookmark set in the right pane lands in the left pane's session; with no active session it
    // goes to the right pane's own.
    RecordingSession& capturing() {
        RecordingSession* active = RecordingSession::activeFor(*session_.notebook());
        return active ? *active : session_;
    }
    const RecordingSession& capturing() const {
        const RecordingSession* active = RecordingSession::activeFor(*session_.notebook());
        return active ? *active : session_;
    }

    RecordingSession session_;
};

// The figure dialog's steps for an editor's request: the AI sharing consent, a coach
// client of the dialog's own (made on first use, closed with the dialog), the account's
// token, the page drawn in the request's pen on the source page's paper, and the editor's
// inserter.
MathDrawingSteps figureSteps(QWidget* editor, const FigureRequest& request) {
    // A shared cell that starts out empty. The sending and disposing steps are separate closures,
    // and both have to see the client that the first one creates later, so they share the cell and
    // not a client.
    auto client = std::make_shared<std::unique_ptr<StudyCoachClient>>();
    QPointer<QWidget> view(editor);
    // The pen and the source page are copied out because the request is only a reference and
    // openFigure's copy of it ends before the dialog calls the steps.
    const FigurePen pen = request.pen;
    const NotePagePtr source = request.source;
    return MathDrawingSteps{
        .confirmSharing =
            [view](int images, bool signedIn, bool notebook) {
                // With the editor gone there is no widget to ask on, and the answer is then no
                // consent.
                if (!view)
                    return engine::readyFuture(false);
                return confirmAiSharing(aiSharingStepsFor(view), images, signedIn, notebook);
            },
        .capture = request.capture,
        .sendImage =
            [client](QString prompt, QByteArray png, QString display) {
                // The first image creates the client and later images reuse it, so a dialog that
                // sends nothing never creates one.
                if (!*client)
                    *client = std::make_unique<StudyCoachClient>();
                return engine::onUiThread((*client)->sendImage(prompt, png, display),
                                          [](const StudyCoachReply& reply) { return reply.text; });
            },
        .token = [] { return NotesAccount::token(); },
        .buildPage =
            [pen, source](const MathDrawing& figure) {
                // The source page is dereferenced here, so a request has to carry one whenever a
                // page is to be built.
                return figure.pageAfter(*source, MathPageStyle{.color = pen.color,
                                                               .linePattern = pen.linePattern,
                                                               .penStyle = pen.penStyle,
                                                               .strokeWidth = pen.width,
                                                               .marker = pen.marker});
            },
        .save = request.insert,
        .dispose =
            [client] {
                // The cell is still empty when no image was sent, and then there is nothing to
                // close.
                if (*client)
                    (*client)->dispose();
            },
    };
}

// Opens the dialog on a new request or on a figure that already exists as text. Text that does not
// parse finishes the future with false before a dialog appears, so the caller gets the same kind
// of answer as from the dialog and no exception.
QFuture<bool> openFigure(QWidget* editor, FigureRequest request) {
    std::optional<MathDrawing> existing;
    if (request.existing) {
        try {
            existing = MathDrawing::parse(*request.existing);
        } catch (...) {
            return engine::readyFuture(false);
        }
    }
    // A blank expression is replaced by the title only when there is a figure to take it from; an
    // expression with visible text is kept. The title has to be read on this line, as the next one
    // moves the figure away.
    const QString expression = existing && request.expression.trimmed().isEmpty() ? existing->title() : request.expression;
    return showMathDrawing(editor, std::move(existing), figureSteps(editor, request), expression);
}

}  // namespace

// Fills hooks that belong to the classes or the program and not to one editor, so a single call
// serves all editors and has to come before the first of them uses a hook. The installed functions
// capture nothing from here; what they need arrives as arguments.
void installEditorServices() {
    // "Sagebloom" opens the coach chat in the floating coach card (a form sheet on a
    // phone); figure requests are recognised and figure answers read as the writing aids
    // define them.
    // The coach's login-required dialog opens the login screen in the mode chosen there.
    setCoachLoginOpener([](QWidget* context, bool registering) {
        auto closed = engine::startedPromise<void>();
        // The login result is dropped. The future tells the coach only that the screen has closed,
        // not whether the user signed in.
        engine::whenDone(showNotesLogin(context, LoginScreenOptions{.registering = registering}),
                         [closed](QFuture<std::optional<bool>>) { closed->finish(); });
        return closed->future();
    });
    setCoachCardOpener([](QWidget* context, CoachCardBuilder content) {
        return showFloatingNotesCard(context, [content](FloatingCardClose close, FloatingCardMove move) {
            return content(std::move(close), std::move(move));
        });
    });
    EditorCoach::setOpener([](QWidget* editor) {
        NotesCoachPanelSteps steps;
        steps.isFigureRequest = [](const QString& text) { return MathDrawing::isRequest(text); };
        steps.parseFigure = [](const QString& content) -> std::optional<QString> {
            // Parsing doubles as the test for a figure: ordinary chat text makes it throw, and the
            // empty result then means that the answer holds no figure.
            try {
                return MathDrawing::parse(content).title();
            } catch (...) {
                return std::nullopt;
            }
        };
        // Figure requests and figure answers become pages after the current page.
        QPointer<EditorScreenState> state(qobject_cast<EditorScreenState*>(editor));
        // For a widget that is not a page editor the cast gives null, both figure steps stay unset
        // and the chat still opens.
        if (state) {
            steps.onDrawFigure = [state](QString request) {
                // Checked again at the time of the call, since the chat card may still be open
                // when the editor has been deleted. The request is then answered with false.
                return state ? state->drawMath(request) : engine::readyFuture(false);
            };
            steps.onAddFigure = [state](const QString& content) {
                if (state)
                    engine::startDetached(state->drawMath(QString(), {.existing = content}));
            };
        }
        return openNotesCoach(editor, std::move(steps));
    });
    EditorFigures::setOpener(openFigure);
    // "選択範囲をSagebloomに質問" opens the study coach on the selection; its requests
    // come back to the editor that asked.
    EditorCoach::setStudyOpener([](QWidget* editor, EditorStudyQuestion question, EditorStudyHooks hooks) {
        // The editor's question is copied field by field into the coach's own material type, which
        // keeps the editor's headers free of coach types. An empty result means there is nothing
        // to ask about, and the call ends as finished without a panel.
        const std::optional<CoachQuestionPages> asked = coachQuestionPages(CoachQuestionMaterial{
            .noteId = question.noteId,
            .noteTitle = question.noteTitle,
            .pages = question.pages,
            .current = question.current,
            .selectionOnly = question.selectionOnly,
            .lasso = question.lasso,
            .selection = question.selection,
            .strokes = question.strokes,
            .objects = question.objects,
            .document = question.document,
        });
        if (!asked)
            return engine::readyFuture();
        // Each hook is copied into its own closure because the hooks parameter ends with this call
        // while the panel goes on using them. The closures break the coach's page and source
        // objects down into the ids, labels and image loader that the editor takes.
        return showStudyCoach(
            editor, asked->initialPage,
            [draw = hooks.drawFigure](const QString& request, const CoachPage& page) {
                return draw ? draw(request, page.source.pageId, page.loadImage) : engine::readyFuture(false);
            },
            [open = hooks.openSource](const CoachSource& source) {
                if (open)
                    open(source.pageId, source.label);
            },
            [paste = hooks.paste](const QString& text, const CoachSource& source, CoachPasteKind kind) {
                // A missing hook gives a failed future and not a finished one, so a paste that
                // went nowhere is not reported as done. The paste kind shrinks to a flag: true for
                // a sticky, false for any other kind.
                return paste ? paste(text, source.noteId, source.pageId, source.label, kind == CoachPasteKind::sticky)
                             : engine::failedFuture<void>(std::make_exception_ptr(std::runtime_error("page removed")));
            },
            asked->pages, [](const QString& text) { return MathDrawing::isRequest(text); });
    });
    // "表・グラフを編集" opens the chart editor in the tool popover.
    EditorCharts::setOpener([](QWidget* editor, const JsonMap& chart) { return showChartEditor(editor, chart); });
    // "学習タイマー", "学習用Webサイト" and the floating timer over the canvas.
    StudyWeb::setSitePicker([](QWidget* opener, QWidget* anchor) { return showWebShortcutsCard(opener, anchor); });
    EditorStudyTools::install({
        .openTimer = [](QWidget* editor, QWidget* anchor) { return openStudyTimer(editor, anchor); },
        .chooseSite = [](QWidget* editor, QWidget* anchor) { return StudyWeb::choose(editor, anchor); },
        .floatingTimer =
            [](QWidget* parent, std::function<void()> hitAreaChanged) -> QWidget* {
            auto* timer = new DraggableStudyTimer(nullptr, parent);
            // The timer is sender and context at once, so the connection and the callback stored
            // in it go when the timer is deleted.
            QObject::connect(timer, &DraggableStudyTimer::hitAreaChanged, timer, std::move(hitAreaChanged));
            return timer;
        },
        .setSafeTop =
            [](QWidget* timer, double safeTop) {
                // The interface passes a plain QWidget, so the type is tested first; null or
                // another widget is ignored.
                if (auto* floating = qobject_cast<DraggableStudyTimer*>(timer))
                    floating->setSafeTop(safeTop);
            },
    });
    // Every call builds a new queue, so pausing or cancelling in one editor leaves the queues of
    // the others alone.
    EditorHandwriting::setFactory(
        [](EditorHandwriting::Callbacks callbacks) { return std::make_unique<EditorHandwritingQueue>(std::move(callbacks)); });
    EditorRecording::setFactory([](const NotebookPtr& notebook, Library* library, EditorRecording::Callbacks callbacks) {
        return std::make_unique<EditorRecordingSession>(notebook, library, std::move(callbacks));
    });
    // The note settings menu's and the writing tools card's "アプリ設定". The library outlives
    // the editors and the sheet they open, so the sheet is handed it without taking a share.
    EditorScreenState::appSettingsSheet = [](QWidget* context, Library* library) {
        // The empty deleter is what keeps the library alive when the sheet drops its last
        // reference. A null library becomes an empty pointer, so the sheet can test for it in the
        // usual way.
        return showAppearanceSettings(context, library ? std::shared_ptr<Library>(library, [](Library*) {})
                                                       : std::shared_ptr<Library>());
    };
    // "新しいページを追加" and the page rail's add open the create card in its pages mode.
    EditorScreenState::pageCreationSheet = [](QWidget* context, NotePagePtr anchor) {
        // The page passed in serves as the template for the new pages, and the pages mode is why
        // only the pages part of the card's result is read below.
        CreateLibraryCardInputs inputs;
        inputs.pagesOnly = true;
        inputs.templatePage = std::move(anchor);
        auto promise = engine::startedPromise<std::optional<PageCreationResult>>();
        engine::whenDone(showCreateLibraryCard(context, inputs),
                         [promise](QFuture<std::optional<CreateLibraryCardResult>> done) {
                             std::optional<PageCreationResult> pages;
                             // As with the handwriting review, the failure is tested before
                             // result() can throw. A failed or dismissed card finishes with an
                             // empty value, which the editor can treat as no pages to add.
                             if (!engine::failureOf(done) && done.result())
                                 pages = done.result()->pages;
                             engine::finishWith(promise, pages);
                         });
        return promise->future();
    };
}

}  // namespace notes
