/*
 * Shows a running study session as a widget with two buttons and keeps its time moving. A rebuild
 * copies the model's state into cached strings and flags, and painting draws from that cache.
 * While the bar is visible and a session exists, a one-shot timer aimed at the next second change
 * repeats the rebuild and schedules its successor. Both buttons go through one control step, which
 * lets a single command run at a time and turns a failure into a snack bar. Asynchronous callbacks
 * hold guarded pointers, because the bar or the model may be gone when they run.
 */
#include "coach/NotesStudyBar.h"

#include "coach/NotesStudy.h"
#include "coach/StudyIcons.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "design/TopSnackBar.h"
#include "engine/Futures.h"
#include "model/AppClock.h"
#include "model/FormatError.h"
#include "shell/NotesActionButton.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/routes/SeriesNavigator.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <boost/json.hpp>

namespace notes {

namespace {

constexpr int kButton = 44;
constexpr int kPadding = 14;

// A missing key and a value that is not a string both give an empty string, so callers need only
// one isEmpty test.
QString textOf(const boost::json::object& record, std::string_view key) {
    const boost::json::value* value = record.if_contains(key);
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->as_string().data(), qsizetype(value->as_string().size()));
}

// The fraction is cut off, so 27.9 becomes 27 and scaled text does not outgrow its box by
// rounding. The floor of 1 is needed because QFont rejects pixel sizes of zero or less.
QFont timeFont(double pixelSize) {
    QFont font;
    font.setPixelSize(std::max(1, int(pixelSize)));
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

NotesStudyBar::NotesStudyBar(NotesStudy* model, bool embedded, QWidget* parent)
    : QWidget(parent), model_(model ? model : NotesStudy::instance()), embedded_(embedded) {
    setObjectName(QStringLiteral("notes-study-bar"));
    setAttribute(Qt::WA_TranslucentBackground);
    pause_ = new StudyIconButton(StudyIcon::Pause, QStringLiteral("一時停止"), kButton, this);
    pause_->setObjectName(QStringLiteral("study-bar-pause"));
    finish_ = new StudyIconButton(StudyIcon::Stop, QStringLiteral("終了して保存"), kButton, this);
    finish_->setObjectName(QStringLiteral("study-bar-finish"));
    finish_->setFilled(true);
    connect(pause_, &QAbstractButton::clicked, this, &NotesStudyBar::pauseOrResume);
    connect(finish_, &QAbstractButton::clicked, this, &NotesStudyBar::finishSession);
    if (model_) {
        model_->watch();
        connection_ = connect(model_, &NotesStudy::changed, this, &NotesStudyBar::modelChanged);
    }
    rebuild();
}

NotesStudyBar::~NotesStudyBar() {
    // The connection and the tick go first, so neither can call into a bar that is being torn
    // down.
    disconnect(connection_);
    tick_.reset();
}

QSize NotesStudyBar::sizeHint() const { return {380, embedded_ ? kEmbeddedHeight : kAloneHeight}; }

void NotesStudyBar::modelChanged() {
    // The pending tick was timed from the old state; after a pause or resume the next second falls
    // at another moment.
    tick_.reset();
    rebuild();
    scheduleTick();
}

void NotesStudyBar::scheduleTick() {
    tick_.reset();
    // A hidden or idle bar keeps no timer. showEvent and modelChanged call here again when that
    // may have changed.
    if (!isVisible() || !model_ || !model_->hasUnfinishedTimer())
        return;
    QPointer<NotesStudyBar> guard(this);
    // With 12,340 ms elapsed the model answers 661, so the tick fires at 13,001 ms, just after the
    // text has changed.
    tick_ = AppClock::current().startTimer(model_->nextSecondTick(), [guard] {
        if (!guard)
            return;
        // The timer is spent; a new one follows the rebuild.
        std::unique_ptr<AppTimer> spent = std::move(guard->tick_);
        // With tick_ emptied above, scheduleTick can store a new timer while the spent one lives
        // until this callback returns.
        if (guard->isVisible() && guard->model_ && guard->model_->hasUnfinishedTimer()) {
            guard->rebuild();
            guard->scheduleTick();
        }
    });
}

void NotesStudyBar::rebuild() {
    ++rebuilds_;
    // The old values are kept to decide at the end how much must be repainted.
    const bool wasActive = active_;
    const QString oldLine = firstLine_;
    const bool oldRunning = running_;
    active_ = model_ && model_->hasUnfinishedTimer();
    if (!active_) {
        firstLine_.clear();
        timeText_.clear();
        running_ = false;
    } else {
        running_ = model_->running();
        QStringList parts{model_->modeLabel()};
        if (!running_)
            parts << QStringLiteral("一時停止中");
        const QString category = textOf(model_->activeSession(), "category_name");
        if (!category.isEmpty())
            parts << category;
        firstLine_ = parts.join(QStringLiteral(" · "));
        timeText_ = model_->timeText();
    }
    pause_->setVisible(active_);
    finish_->setVisible(active_);
    // Taken from busy_ each time, so a model change in the middle of a command does not enable the
    // buttons early.
    pause_->setEnabled(!busy_);
    finish_->setEnabled(!busy_);
    const StudyIcon shown = running_ ? StudyIcon::Pause : StudyIcon::Play;
    if (pause_->icon() != shown)
        pause_->setIcon(shown, running_ ? QStringLiteral("一時停止") : QStringLiteral("再開"));
    // An ordinary tick alters only the time, so only its rectangle is repainted. A new first line,
    // or a change of active or running, repaints the whole bar.
    if (active_ != wasActive || oldLine != firstLine_ || running_ != oldRunning)
        update();
    else
        update(timeRect().toAlignedRect());
    Q_EMIT rebuilt();
}

void NotesStudyBar::control(const std::function<QFuture<void>()>& command) {
    if (busy_ || !model_)
        return;
    // Set before the command runs, since the command may change the model at once and so trigger a
    // rebuild.
    busy_ = true;
    pause_->setEnabled(false);
    finish_->setEnabled(false);
    QPointer<NotesStudyBar> guard(this);
    // The window is remembered so that a failure can still be shown when the bar itself is gone.
    QPointer<QWidget> context = window();
    QFuture<void> running;
    try {
        running = command();
    } catch (...) {
        // An exception thrown before a future exists is wrapped in one, so the single completion
        // path below still clears busy_.
        running = engine::failedFuture<void>(std::current_exception());
    }
    engine::whenDone(running, [guard, context](QFuture<void> done) {
        if (const std::exception_ptr failure = engine::failureOf(done)) {
            // The text serves only to recognise the refusal for length; other failures leave it
            // unmatched and show the general sentence.
            QString message;
            try {
                std::rethrow_exception(failure);
            } catch (const FormatError& error) {
                message = error.message();
            } catch (...) {
            }
            QWidget* on = guard ? static_cast<QWidget*>(guard) : context.data();
            if (on) {
                if (message == kTooLong && guard)
                    guard->offerDiscard(on);
                else
                    showTopSnackBar(on, TopSnackBar{.message = kSaveFailed, .durationMs = kSnackMs});
            }
        }
        if (guard) {
            // Cleared before the rebuild, which enables the buttons from this flag.
            guard->busy_ = false;
            guard->rebuild();
        }
    });
}

void NotesStudyBar::offerDiscard(QWidget* context) {
    // The session cannot be recorded; without a way to end it, it would hold the timer
    // (and every login and account switch) for good.
    auto* action = new NotesActionButton(NotesActionButton::Kind::Text, kDiscard);
    action->setObjectName(QStringLiteral("study-bar-discard"));
    if (!showTopSnackBar(context, TopSnackBar{.message = kTooLong, .action = action, .durationMs = kSnackMs})) {
        // The snack bar was not shown and did not take the button over, so it is deleted here.
        delete action;
        return;
    }
    // The click handler captures these guarded pointers and not the bar, because the snack bar can
    // outlive it.
    QPointer<NotesStudy> model = model_;
    QPointer<QWidget> opener = context;
    connect(action, &QAbstractButton::clicked, action, [model, opener, action] {
        // Disabled at the first click, so a second one cannot open another dialog.
        action->setEnabled(false);
        if (!opener || !model || !series::SeriesNavigator::root(opener))
            return;
        auto asking = showNotesFormSheetFor<bool>(opener, [] {
            auto* body = new QLabel(QStringLiteral("この学習時間は記録されません。タイマーを終了しますか？"));
            body->setWordWrap(true);
            auto* back = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("キャンセル"));
            back->setObjectName(QStringLiteral("study-discard-cancel"));
            auto* go = new NotesActionButton(NotesActionButton::Kind::Filled, kDiscard);
            go->setObjectName(QStringLiteral("study-discard-confirm"));
            auto* dialog = new NotesSheetDialog(kDiscard, body, {back, go});
            dialog->setObjectName(QStringLiteral("study-discard-dialog"));
            QObject::connect(back, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, false); });
            QObject::connect(go, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, true); });
            return dialog;
        });
        engine::whenDone(asking, [model, opener](QFuture<std::optional<bool>> done) {
            // Only an explicit confirmation counts: a sheet closed without an answer has no value
            // and is treated as a cancel.
            if (engine::failureOf(done) || !done.result().value_or(false) || !model)
                return;
            engine::whenDone(model->discard(), [opener](QFuture<void> discarded) {
                if (engine::failureOf(discarded) && opener)
                    showTopSnackBar(opener, TopSnackBar{.message = kSaveFailed, .durationMs = kSnackMs});
            });
        });
    });
}

void NotesStudyBar::pauseOrResume() {
    QPointer<NotesStudy> model = model_;
    control([model] { return model ? model->pauseResume() : engine::readyFuture(); });
}

void NotesStudyBar::finishSession() {
    QPointer<NotesStudy> model = model_;
    // The bar never asks for a pomodoro break, hence false.
    control([model] { return model ? model->finish(false) : engine::readyFuture(); });
}

void NotesStudyBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // No ticks ran while the bar was hidden, so the cached time is old and must be taken again
    // first.
    rebuild();
    scheduleTick();
}

void NotesStudyBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    tick_.reset();
}

void NotesStudyBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

// At the hinted width of 380, the card of height 104 puts the buttons at y 46 with x 322 and 270.
// The embedded bar of height 96 also gives y 46, through its extra 6 pixels.
void NotesStudyBar::layoutButtons() {
    const int pad = embedded_ ? 0 : kPadding;
    const int y = height() - pad - kButton - (embedded_ ? 6 : 0);
    finish_->move(width() - pad - kButton, y);
    pause_->move(width() - pad - 2 * kButton - 8, y);
}

// Ends 8 pixels left of the pause button: at width 380 the card gives 262 against 270. A very
// narrow bar gives width 0, not a negative one.
QRectF NotesStudyBar::timeRect() const {
    const int pad = embedded_ ? 0 : kPadding;
    const double top = pad + 26;
    const double right = width() - pad - 2 * kButton - 16;
    return QRectF(pad, top, std::max(0.0, right - pad), height() - top - pad);
}

void NotesStudyBar::paintEvent(QPaintEvent*) {
    if (!active_)
        return;
    const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int pad = embedded_ ? 0 : kPadding;
    if (!embedded_) {
        // The card stops 3 pixels above the bottom edge to leave room for the shadow, drawn in
        // three passes with offsets 1, 2, 3 and alpha 30, 20, 10.
        const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -3);
        for (int i = 3; i >= 1; --i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 10 * i));
            painter.drawRoundedRect(card.translated(0, 4 - i), kRadius, kRadius);
        }
        painter.setBrush(QColor::fromRgba(scheme.surfaceContainerLow));
        painter.setPen(QPen(QColor::fromRgba(series::withOpacity(scheme.outlineVariant, 0.8)), 1));
        painter.drawRoundedRect(card, kRadius, kRadius);
    }
    const QColor ink = QColor::fromRgba(scheme.onSurface);
    const QColor muted = QColor::fromRgba(scheme.onSurfaceVariant);
    // First line: the state icon and the texts, cut with an ellipsis.
    paintStudyIcon(painter, running_ ? StudyIcon::Timer : StudyIcon::Paused, QRectF(pad, pad, 20, 20),
                   running_ ? QColor::fromRgba(scheme.primary) : muted);
    QFont small = font();
    small.setPixelSize(13);
    small.setWeight(QFont::Medium);
    painter.setFont(small);
    painter.setPen(muted);
    const QRectF line(pad + 26, pad, width() - 2 * pad - 26, 20);
    painter.drawText(line, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(small).elidedText(firstLine_, Qt::ElideRight, line.width()));
    // Second line: the time, scaled down to fit.
    const QRectF box = timeRect();
    double size = 40;
    QFont big = timeFont(size);
    // Measured at size 40 and shrunk in proportion: a text 310 wide in a box of 248 gets size 32.
    // Below 8 it shrinks no further.
    const double needed = QFontMetricsF(big).horizontalAdvance(timeText_);
    if (needed > box.width() && needed > 0) {
        size = std::max(8.0, size * box.width() / needed);
        big = timeFont(size);
    }
    painter.setFont(big);
    painter.setPen(ink);
    painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, timeText_);
}

}  // namespace notes
