// The editor's hooks into its recording session: the recording cell's taps, the
// recordings panel, the chrome following the session, and the transcript card
// "文字起こし" that shows the demonstration text, the live text and the transcripts of
// the notebook's recordings.

#include "editor/EditorRecordingHooks.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"

#include "editor/EditorScreenState.h"
#include "editor/EditorViews.h"

#include "editor/EditorChromeLayer.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorRecording.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "design/NotesIcon.h"
#include "engine/Futures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace notes {

// Two inputs drive one card: taps on the recording cell and notifications from the session.
// recordingTap waits on a timer to choose between the panel and a demonstration typed by
// scheduleTick, while recordingChanged compares a signature to tell a rebuild from a mere text
// update. Both lead to the chrome state's transcriptOpen flag, set inside the editor's change, and
// placeTranscriptPanel turns that flag into a widget. Text reaches the card through refreshCard,
// where an engaged liveTranscript_ wins over the session's live text until closeTranscript clears
// it.
const QString EditorRecordingHooks::kDemoTranscript = QStringLiteral(
    "【デモ：録音していません】\n\n今日は二次関数の復習です。頂点の座標を求めるには、式を平方完成します。\n\n"
    "この文章は表示確認用のサンプルです。実際の文字起こしは録音停止後、対応する端末の中だけで処理されます。");

namespace {

// The card's close button: an 18-px close glyph on a round press highlight.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        // Hover makes Qt repaint the button when the pointer enters or leaves; paintEvent reads
        // underMouse and would otherwise show a stale highlight.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRgb ink = series::Theme::of(this).colorScheme.onSurface;
        if (underMouse() || isDown()) {
            QColor wash = QColor::fromRgba(ink);
            wash.setAlphaF(isDown() ? 0.12 : 0.06);
            painter.setPen(Qt::NoPen);
            painter.setBrush(wash);
            painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        // The glyph is centred by hand: (36 - 18) / 2 = 9 on each side, so a new button size needs
        // a new offset here. Rendering at the device pixel ratio keeps it sharp on dense screens.
        painter.drawImage(QRectF(9, 9, 18, 18),
                          series::SeriesGlyph::render(QStringLiteral("close"), 18, ink, devicePixelRatioF()));
    }
};

// The transcript card: a title row with a close button, the demonstration or live text,
// then the transcript of each recording that has one. Its close button reaches the hooks;
// what it shows the hooks hand it (refresh).
class TranscriptCard : public QWidget {
public:
    TranscriptCard(EditorRecordingHooks* hooks, QWidget* parent) : QWidget(parent), hooks_(hooks) {
        setObjectName(QStringLiteral("editor-transcript-panel"));
        auto* column = new QVBoxLayout(this);
        // The margins keep the square, opaque text box inside the painted rounded card. At the
        // bottom right the box ends 5 px and 6 px inside the card's edges, about 14.9 px from the
        // centre of the 16-px corner, so it does not cover the curve.
        column->setContentsMargins(14, 10, 8, 12);
        column->setSpacing(6);
        auto* header = new QHBoxLayout;
        auto* title = new QLabel(QStringLiteral("文字起こし"), this);
        QFont font = title->font();
        font.setPixelSize(16);
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        header->addWidget(title, 1);
        auto* close = new CloseButton(this);
        close->setObjectName(QStringLiteral("editor-transcript-close"));
        close->setAccessibleName(QStringLiteral("文字起こしを閉じる"));
        close->setToolTip(QStringLiteral("文字起こしを閉じる"));
        connect(close, &QAbstractButton::clicked, this, [this] {
            // The card belongs to the chrome layer, not to the hooks, so it may outlive them; the
            // guarded pointer turns a late click into nothing.
            if (hooks_)
                hooks_->closeTranscript();
        });
        header->addWidget(close);
        column->addLayout(header);
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The text's box and what is in it are opaque, filled with the card's own colour:
        // typing into it repaints those widgets alone, never the page beneath the card
        // (a see-through widget is painted again from the window down).
        viewport_ = scroll->viewport();
        viewport_->setAutoFillBackground(true);
        auto* body = new QWidget;
        body->setAutoFillBackground(true);
        body_ = new QVBoxLayout(body);
        body_->setContentsMargins(0, 0, 6, 0);
        body_->setSpacing(10);
        live_ = new QLabel(body);
        live_->setObjectName(QStringLiteral("editor-transcript-live"));
        live_->setWordWrap(true);
        live_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont liveFont = live_->font();
        liveFont.setPixelSize(15);
        live_->setFont(liveFont);
        live_->setAutoFillBackground(true);
        body_->addWidget(live_);
        // The transcripts have a layout of their own so that refresh can empty it without touching
        // the live label above or the stretch below.
        recordings_ = new QVBoxLayout;
        recordings_->setSpacing(10);
        body_->addLayout(recordings_);
        body_->addStretch(1);
        scroll->setWidget(body);
        column->addWidget(scroll, 1);
        applyFill();  // the viewport's palette passes on to the body and the text
    }

    // Shows the current texts: the demonstration text, else the session's live text, and
    // the transcripts of the notebook's recordings; the transcript views are made again
    // only when the recordings with text changed.
    void refresh(const std::optional<QString>& demo, EditorRecording* session, const Notebook& note) {
        // An engaged but empty demonstration text still hides the live text, which is the state
        // right after the double tap, before the first character.
        const QString live = demo ? *demo : (session ? session->liveText() : QString());
        // Only a changed text repaints (the label compares); the tick alone changes nothing.
        live_->setText(live);
        const bool shown = !live.isEmpty() || demo.has_value();
        // isVisibleTo asks whether the label would show if the card did. Plain isVisible is false
        // for everything in a hidden card and would give the wrong answer there.
        if (live_->isVisibleTo(this) != shown)
            live_->setVisible(shown);
        const QList<JsonMap>& records = note.recordings;
        // The signature lists the "created" text of each recording whose transcript is not blank.
        // With recordings A, B and C where B has no text it is "A|C|", so a change to B matters
        // here once it gains text.
        QString signature;
        for (const JsonMap& record : records)
            if (!record.textValue(u"text").value_or(QString()).trimmed().isEmpty())
                signature += record.textValue(u"created").value_or(QString()) + QLatin1Char('|');
        if (signature == signature_)
            return;
        signature_ = signature;
        while (QLayoutItem* item = recordings_->takeAt(0)) {
            // A layout item does not own its widget, so deleting the item alone would leave the
            // old view behind as a child of the body.
            if (QWidget* widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        if (!session)
            return;
        // Runs from the end of the list, so the last recording comes first. The index handed to
        // the session counts all of the notebook's recordings, including the blank ones skipped
        // here.
        for (qsizetype i = records.size() - 1; i >= 0; --i) {
            if (records[i].textValue(u"text").value_or(QString()).trimmed().isEmpty())
                continue;
            if (QWidget* view = session->transcriptView(i, this))
                recordings_->addWidget(view);
        }
    }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // The colour set by applyFill is the viewport's own, so a new palette inherited from above
        // does not replace it; a theme change has to apply it again.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            applyFill();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = series::SeriesTheme::isDark(this);
        const QRectF card = QRectF(rect()).adjusted(3, 2, -3, -6);
        // Six faint layers, widest first, add up to a soft shadow. The widest is 2.4 px wider on
        // each side and reaches 4.8 px lower, which fits the 3-px and 6-px insets of the card, so
        // the widget's edge does not cut it.
        for (int i = 6; i > 0; --i) {
            QColor shadow(0, 0, 0, 6);
            painter.setPen(Qt::NoPen);
            painter.setBrush(shadow);
            painter.drawRoundedRect(card.translated(0, i * 0.6).adjusted(-i * 0.4, 0, i * 0.4, i * 0.2), 16, 16);
        }
        painter.setBrush(dark ? QColor(Qt::black) : QColor(Qt::white));
        painter.drawRoundedRect(card, 16, 16);
    }

private:
    void applyFill() {
        if (!viewport_)
            return;
        const QColor fill = series::SeriesTheme::isDark(this) ? QColor(Qt::black) : QColor(Qt::white);
        QPalette palette = viewport_->palette();
        if (palette.color(QPalette::Window) == fill)
            return;
        palette.setColor(QPalette::Window, fill);
        viewport_->setPalette(palette);
    }

    QPointer<EditorRecordingHooks> hooks_;
    QWidget* viewport_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QLabel* live_ = nullptr;
    QVBoxLayout* recordings_ = nullptr;
    // A computed signature is empty or ends in "|", so this start value matches none and the first
    // refresh always goes past the comparison.
    QString signature_ = QStringLiteral("-");
};

}  // namespace

// The hooks are a direct child of the editor, found again by object name and destroyed with it.
// The name must be set on the new object, or each call would make another one.
EditorRecordingHooks& EditorRecordingHooks::of(EditorScreenState& editor) {
    static const QString kName = QStringLiteral("editor-recording-hooks");
    if (auto* hooks = editor.findChild<EditorRecordingHooks*>(kName, Qt::FindDirectChildrenOnly))
        return *hooks;
    auto* made = new EditorRecordingHooks(recordingHooksView(editor), &editor);
    made->setObjectName(kName);
    return *made;
}

EditorRecordingHooks::EditorRecordingHooks(EditorRecordingHooksView view, QObject* parent)
    : QObject(parent), view_(std::move(view)) {}

void EditorScreenState::recordingChanged() { EditorRecordingHooks::of(*this).recordingChanged(); }

void EditorRecordingHooks::recordingChanged() {
    const EditorRecordingHooksView& editor = view_;
    if (!editor.mounted() || !editor.recordingSession())
        return;
    EditorRecording& session = *editor.recordingSession();
    // Holds what makes the chrome rebuild; for example "1:0:-:3" is recording, not busy, nothing
    // saved yet, three recordings. The live text is left out on purpose of cost: it takes the
    // cheaper path below.
    const QString signature = QStringList{session.recording() ? QStringLiteral("1") : QStringLiteral("0"),
                                          session.busy() ? QStringLiteral("1") : QStringLiteral("0"),
                                          session.lastCreated().isEmpty() ? QStringLiteral("-") : session.lastCreated(),
                                          QString::number(session.recordingCount())}
                                  .join(QLatin1Char(':'));
    if (signature == recordingSignature_) {
        // Live text is typed into the open card in place; nothing else of the chrome changes.
        if (!session.liveText().isEmpty() && !editor.chromeState.transcriptOpen())
            editor.change([&] { editor.chromeState.setTranscriptOpen(true); });
        else if (editor.chromeState.transcriptOpen())
            refreshCard();
        return;
    }
    recordingSignature_ = signature;
    // The change is made even when neither condition holds, because an empty one still rebuilds
    // the chrome for the new signature.
    editor.change([&] {
        if (session.recording())
            editor.chromeState.setAudioReview(false);
        if (!session.liveText().isEmpty())
            editor.chromeState.setTranscriptOpen(true);
    });
}

void EditorRecordingHooks::refreshCard() {
    // The cast relies on placeTranscriptPanel being the one place that sets card_, always to a
    // TranscriptCard. The notebook is dereferenced unchecked, so it must exist while a card does.
    if (card_)
        static_cast<TranscriptCard*>(card_.data())->refresh(liveTranscript_, view_.recordingSession(), *view_.note());
}

void EditorRecordingHooks::recordingTap() {
    const EditorRecordingHooksView& editor = view_;
    if (!editor.recordingSession())
        return;
    if (editor.recordingSession()->recording() || editor.recordingSession()->busy()) {
        // A first tap may still be waiting when recording starts; dropping its timer keeps it from
        // opening the panel a second time.
        tapTimer_.reset();
        engine::startDetached(recordingMenu());
        return;
    }
    // With the first tap at 0 ms, a second at 200 ms finds the timer and falls through to the
    // demonstration. One at 300 ms comes after the timer fired at 280 and counts as a new first
    // tap.
    if (!tapTimer_) {
        const QPointer<EditorRecordingHooks> self(this);
        tapTimer_ = AppClock::current().startTimer(kTapMs, [self] {
            if (!self)
                return;
            // The timer is done: no tap is pending any more. It is let go on the next turn,
            // not inside its own call.
            AppTimer* fired = self->tapTimer_.release();
            QMetaObject::invokeMethod(self, [fired] { delete fired; }, Qt::QueuedConnection);
            engine::startDetached(self->recordingMenu());
        });
        return;
    }
    // A second tap within the tap time: the demonstration transcript instead of the panel.
    tapTimer_.reset();
    // A double tap during typing starts over, so both slots are cleared; a tick left running would
    // advance the new text as well.
    ticks_[0].reset();
    ticks_[1].reset();
    editor.change([&] {
        liveTranscript_ = QString();
        editor.chromeState.setTranscriptOpen(true);
    });
    typed_ = 0;
    typing_ = true;
    scheduleTick();
}

void EditorRecordingHooks::scheduleTick() {
    // Called from a firing tick in one slot, this fills the other, where the assignment destroys
    // the timer that finished a turn earlier.
    tickSlot_ = 1 - tickSlot_;
    const QPointer<EditorRecordingHooks> self(this);
    ticks_[tickSlot_] = AppClock::current().startTimer(kDemoTickMs, [self] {
        if (!self || !self->typing_)
            return;
        // One tick after the last character ends the typing: 103 units at 45 ms take about 4.6
        // seconds. The finished text stays on the card, since liveTranscript_ is not cleared here.
        if (!self->view_.mounted() || self->typed_ >= kDemoTranscript.size()) {
            self->typing_ = false;
            return;
        }
        ++self->typed_;
        self->liveTranscript_ = kDemoTranscript.left(self->typed_);
        // Typing changes the card's text alone.
        self->refreshCard();
        self->scheduleTick();
    });
}

QFuture<void> EditorRecordingHooks::recordingMenu() {
    const EditorRecordingHooksView& editor = view_;
    if (!editor.recordingSession())
        return engine::readyFuture();
    // Pending automatic handwriting work is cancelled before the panel opens over the editor.
    if (EditorHandwriting* queue = editor.autoHandwriting())
        queue->cancel();
    const bool side = editor.recordingSession()->recording() || editor.recordingSession()->busy();
    auto done = engine::startedPromise<void>();
    const QPointer<EditorRecordingHooks> self(this);
    engine::whenDone(editor.recordingSession()->showRecordings(&editor.context, editor.chromeState.chromeKeys().value(QStringLiteral("recording")), side),
                     [self, done](QFuture<void>) {
                         // The editor may have closed or lost its session while the panel was
                         // open, so everything is checked again rather than captured earlier.
                         if (self && self->view_.mounted() && self->view_.recordingSession()) {
                             const EditorRecordingHooksView& editor = self->view_;
                             const bool open = self->liveTranscript_.has_value() ||
                                               !editor.recordingSession()->liveText().isEmpty();
                             // Compared first, so that closing the panel causes no rebuild when
                             // the card is already in the right state.
                             if (open != editor.chromeState.transcriptOpen())
                                 editor.change([&] { editor.chromeState.setTranscriptOpen(open); });
                         }
                         // Finished outside the check, so a caller waiting on the future is
                         // released even when the hooks are gone.
                         done->finish();
                     });
    return done->future();
}

void EditorRecordingHooks::closeTranscript() {
    // Typing stops before the state change, so no later tick can engage liveTranscript_ again
    // after it is cleared.
    typing_ = false;
    ticks_[0].reset();
    ticks_[1].reset();
    view_.change([this] {
        view_.chromeState.setTranscriptOpen(false);
        liveTranscript_.reset();
    });
}

void EditorRecordingHooks::placeTranscriptPanel(QWidget* layer, const ChromeMetrics& m) {
    if (!view_.chromeState.transcriptOpen() || !view_.tools.editing()) {
        if (card_)
            card_->hide();
        return;
    }
    if (!card_ || card_->parentWidget() != layer) {
        // A card on another layer is replaced, not moved. The chrome key is then set again so that
        // it names the new widget.
        delete card_.data();
        card_ = new TranscriptCard(this, layer);
        view_.chromeState.setChromeKey(QStringLiteral("editor-transcript-panel"), card_);
    }
    refreshCard();
    const double width = m.transcriptWidth;
    const double top = m.safe.top() + 110;
    // On a page 800 high without safe insets the card starts at 110 and is 800 - 110 - 100 = 590
    // high. At a height of 200 the sum is -10, which the lower bound turns into 0.
    const double height = std::max(0.0, m.size.height() - top - (m.safe.bottom() + 100));
    // The card stands 18 px from the rail, on the right for the left-handed layout. With a width
    // of 1200, a rail of 72 and a card of 320, x is 790 there and 90 otherwise.
    const double x = m.leftHand ? m.size.width() - m.railWidth - 18 - width : m.railWidth + 18;
    card_->setGeometry(QRectF(x, top, width, height).toAlignedRect());
    card_->show();
    card_->raise();
}

}  // namespace notes
