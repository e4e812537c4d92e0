/*
 * Builds the recording panel, its level meter and recording cards, and the menu and bubble flows
 * around them. The session holds the state: buttons and sliders call into it, its changed signal
 * brings the panel back to refresh(), and refresh() writes what the session now says into the
 * widgets. Cards carry an index into the notebook's recordings, so the list is rebuilt when the
 * shown records change. The menu and bubble functions chain futures; because the session or a
 * widget may go away while one waits, they check guarded pointers again afterwards.
 */
#include "audio/RecorderPanel.h"
#include "audio/RecordingViews.h"

#include "audio/AudioTimeline.h"
#include "audio/RecordingDetail.h"
#include "audio/RecordingSession.h"
#include "model/LocalDateTime.h"
#include "shell/NotesAppearance.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesPopupMenu.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "design/NotesHapticSlider.h"
#include "shell/NotesActionButton.h"
#include "design/NotesColors.h"
#include "design/NotesIcon.h"
#include "design/NotesPopoverHeader.h"
#include "design/ToolBubble.h"
#include "engine/Futures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace notes {

namespace {

constexpr QRgb kRecordingRed = 0xFFF05B52;
// Blocks a new start at this count; mainButtonEnabled() still lets a running recording be stopped.
constexpr int kMaxRecordings = 30;

QColor primaryOf(const QWidget* widget) { return QColor::fromRgba(NotesColors::accent(widget)); }

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

// Level meter ------------------------------------------------------------------------------

RecordingLevel::RecordingLevel(AudioRecorder* recorder, QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("録音中の音量"));
    setObjectName(QStringLiteral("recording-level"));
    setFixedSize(sizeHint());
    for (auto*& height : heights_) {
        height = new series::AnimatedValue<double>(barHeight(0), this);
        // Only the meter's own small rect is painted again.
        connect(height, &series::AnimatedValueBase::changed, this, qOverload<>(&QWidget::update));
    }
    if (recorder) {
        connect(recorder, &AudioRecorder::level, this, &RecordingLevel::addLevel);
        connect(recorder, &AudioRecorder::levelFailed, this, &RecordingLevel::clearLevels);
    }
}

void RecordingLevel::addLevel(double dbfs) {
    // Maps -55 dBFS to 0 and -5 dBFS to 1, so -30 gives 0.5. Minus infinity, for silence, and the
    // recorder's NaN aren't finite and count as 0.
    const double level = std::isfinite(dbfs) ? std::clamp((dbfs + 55) / 50, 0.0, 1.0) : 0.0;
    // Shifts the history one place left: the oldest level moves to the end and is overwritten
    // there, so the newest shows at the right.
    std::rotate(levels_.begin(), levels_.begin() + 1, levels_.end());
    levels_.back() = level;
    animateBars();
}

void RecordingLevel::clearLevels() {
    levels_.fill(0);
    animateBars();
}

RecordingLevel::~RecordingLevel() {
    // Stopped while the meter still exists, because each change of a height calls update() on it.
    for (auto* height : heights_)
        height->stop();
}

void RecordingLevel::animateBars() {
    // levels_ and heights_ run in step: bar i shows level i. All of them move after each new
    // level, since the shift gave each bar its neighbour's value.
    for (std::size_t i = 0; i < heights_.size(); ++i)
        heights_[i]->animateTo(barHeight(levels_[i]), isVisible() ? kBarMs : 0);  // unseen: at once
}

double RecordingLevel::shownHeight(int i) const { return heights_.at(std::size_t(i))->value(); }

void RecordingLevel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kRecordingRed));
    const double cell = 9;  // 5 wide, 2 on each side
    // Five cells of 9 take 45 pixels, centred in the width; each bar begins 2 pixels into its cell
    // and is centred vertically, so it grows both ways.
    const double left = (width() - cell * 5) / 2;
    for (int i = 0; i < 5; ++i) {
        const double h = shownHeight(i);
        painter.drawRoundedRect(QRectF(left + i * cell + 2, (height() - h) / 2, 5, h), 3, 3);
    }
}

// Saved recording card ---------------------------------------------------------------------

QString SavedRecordingCard::titleOf(const JsonMap& record) {
    // A missing or unreadable date falls back to the plain title. 5 March at 14:07 gives "3月5日
    // 14:07"; month and day aren't padded, hour and minute are.
    const std::optional<QString> created = record.textValue(u"created");
    const std::optional<LocalDateTime> time = created ? LocalDateTime::parse(*created) : std::nullopt;
    if (!time)
        return QStringLiteral("録音");
    return QStringLiteral("%1月%2日  %3:%4")
        .arg(time->month())
        .arg(time->day())
        .arg(twoDigits(time->hour()), twoDigits(time->minute()));
}

QString SavedRecordingCard::subtitleOf(const JsonMap& record) {
    // A record without a length shows 0:00, and a transcript of nothing but spaces counts as audio
    // only. 75 seconds with text gives "1:15  ·  文字起こしあり".
    const qint64 seconds = record.integerValue(u"seconds").value_or(0);
    const bool hasText = !record.textValue(u"text").value_or(QString()).trimmed().isEmpty();
    return audioDuration(seconds) + QStringLiteral("  ·  ") +
           (hasText ? QStringLiteral("文字起こしあり") : QStringLiteral("録音のみ"));
}

SavedRecordingCard::SavedRecordingCard(RecordingSession* session, qsizetype index, QWidget* parent)
    : QWidget(parent), session_(session), index_(index) {
    // The index must be within the recordings. Title and subtitle are copied out here, so the card
    // keeps showing the record as it was at this moment; rebuildList() makes new cards when a
    // record changes.
    const JsonMap& record = session->notebook()->recordings.at(index);
    title_ = titleOf(record);
    subtitle_ = subtitleOf(record);
    const QString id = record.textValue(u"id").value_or(QString());
    setObjectName(QStringLiteral("audio-record-") +
                  (id.isEmpty() ? record.textValue(u"created").value_or(QString()) : id));
    setAccessibleName(title_);
    setFixedHeight(64);
    setCursor(Qt::PointingHandCursor);
    hold_ = new QTimer(this);
    hold_->setSingleShot(true);
    hold_->setInterval(500);
    // A press held for 500 ms asks for the menu. held_ is set even when the session is busy and no
    // menu comes, so that letting go afterwards doesn't open the recording.
    connect(hold_, &QTimer::timeout, this, [this] {
        held_ = true;
        if (session_ && !session_->busy())
            Q_EMIT menuRequested(index_, pressAt_);
    });
}

void SavedRecordingCard::mousePressEvent(QMouseEvent* event) {
    held_ = false;
    pressAt_ = event->globalPosition().toPoint();
    // The right button asks for the menu at once; held_ makes the release that follows do nothing.
    if (event->button() == Qt::RightButton) {
        held_ = true;
        if (session_ && !session_->busy())
            Q_EMIT menuRequested(index_, pressAt_);
        return;
    }
    hold_->start();
}

void SavedRecordingCard::mouseReleaseEvent(QMouseEvent* event) {
    // Stopping the timer first keeps a short press from turning into a menu request later. A
    // release outside the card calls the press off.
    hold_->stop();
    if (held_ || !rect().contains(event->position().toPoint()))
        return;
    // Opening is stricter than the menu: it is also refused while a recording runs.
    if (session_ && !session_->busy() && !session_->recording())
        Q_EMIT chosen(index_);
}

void SavedRecordingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = series::SeriesTheme::isDark(this);
    const QColor primary = primaryOf(this);
    QColor fill = primary;
    fill.setAlphaF(dark ? 0.10 : 0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 14, 14);
    // The sound-wave mark in its rounded square.
    QColor square = primary;
    square.setAlphaF(0.12);
    painter.setBrush(square);
    const QRectF mark(12, (height() - 36) / 2.0, 36, 36);
    painter.drawRoundedRect(mark, 10, 10);
    painter.setPen(QPen(primary, 2.2, Qt::SolidLine, Qt::RoundCap));
    // Heights of the five strokes. They start 9 pixels in and stand 4.5 apart, so they span 18 and
    // leave 9 on the other side of the 36-pixel square.
    static constexpr double kWave[] = {6, 12, 18, 10, 14};
    for (int i = 0; i < 5; ++i) {
        const double x = mark.left() + 9 + i * 4.5;
        painter.drawLine(QPointF(x, mark.center().y() - kWave[i] / 2), QPointF(x, mark.center().y() + kWave[i] / 2));
    }
    const QColor text = palette().color(QPalette::WindowText);
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(text);
    // Text begins at 60, right of the mark that ends at 48, and the 90 taken off the width leaves
    // 30 for the chevron.
    painter.drawText(QRectF(60, 12, width() - 90, 22), Qt::AlignLeft | Qt::AlignVCenter, title_);
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    QColor muted = text;
    muted.setAlphaF(0.6);
    painter.setPen(muted);
    painter.drawText(QRectF(60, 34, width() - 90, 18), Qt::AlignLeft | Qt::AlignVCenter, subtitle_);
    // The chevron.
    painter.setPen(QPen(muted, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double cx = width() - 20, cy = height() / 2.0;
    painter.drawPolyline(QList<QPointF>{{cx - 3, cy - 6}, {cx + 3, cy}, {cx - 3, cy + 6}});
}

QWidget* savedRecordingCard(RecordingSession* session, qsizetype index, QWidget* parent) {
    return new SavedRecordingCard(session, index, parent);
}

// The record circle: a tinted disc holding the microphone or the level meter.
namespace {
constexpr int kCircleMs = 250;

// Shrinks from 92 to 52 pixels while recording and reports a long press or right click through
// onLongPress. It has no Q_OBJECT, hence the plain callback in place of a signal and the
// static_cast in refresh().
class RecordCircle : public QWidget {
public:
    explicit RecordCircle(QWidget* parent) : QWidget(parent), side_(92.0, this) {
        setObjectName(QStringLiteral("audio-current-recording"));
        setFixedSize(92, 92);
        // The one small box whose size follows the animation.
        connect(&side_, &series::AnimatedValueBase::changed, this, [this] {
            // The widget itself is resized in each step, so the layout around it moves along; the
            // rounded side keeps it square.
            const int side = int(std::lround(side_.value()));
            setFixedSize(side, side);
            update();
        });
    }
    ~RecordCircle() override { side_.stop(); }
    void setRecording(bool recording) {
        // refresh() calls this after session changes of any kind, so an unchanged state must not
        // start the animation again.
        if (recording == recording_)
            return;
        recording_ = recording;
        side_.animateTo(recording ? 52.0 : 92.0, isVisible() ? kCircleMs : 0);  // unseen: at once
        update();
    }
    std::function<void(QPoint)> onLongPress;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (!onLongPress)
            return;
        // Kept as a value, because the event is gone when the delayed callback runs.
        const QPoint at = event->globalPosition().toPoint();
        if (event->button() == Qt::RightButton) {
            onLongPress(at);
            return;
        }
        QTimer::singleShot(500, this, [this, at] {
            if (pressed_)
                onLongPress(at);
        });
        pressed_ = true;
    }
    void mouseReleaseEvent(QMouseEvent*) override { pressed_ = false; }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = recording_ ? QColor::fromRgba(kRecordingRed) : primaryOf(this);
        fill.setAlphaF(recording_ ? 0.12 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool recording_ = false;
    bool pressed_ = false;
    series::AnimatedValue<double> side_;
};
}  // namespace

// The panel --------------------------------------------------------------------------------

QString RecorderPanel::noiseText(double strength) {
    if (strength <= 0)
        return QStringLiteral("オフ");
    return QString::number(std::lround(strength * 100)) + QLatin1Char('%');
}

// Builds the fixed widgets once and leaves their content and visibility to the refresh() at the
// end. The session must not be null here, since the level meter is wired to its recorder; the
// callbacks below test session_ before using it, as the session may end before the panel.
RecorderPanel::RecorderPanel(RecordingSession* session, QWidget* parent) : QWidget(parent), session_(session) {
    setObjectName(QStringLiteral("recorder-panel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new NotesPopoverHeader(QStringLiteral("録音と文字起こし"), [this] { Q_EMIT closeRequested(); },
                                            QStringLiteral("閉じる")));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("recording-panel-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 8, 18, 18);
    column->setSpacing(10);

    auto* circle = new RecordCircle(body);
    // An empty index stands for the running recording, so the circle offers its menu while
    // recording and not otherwise.
    circle->onLongPress = [this](QPoint at) {
        if (session_ && session_->recording() && !session_->busy())
            openMenu(std::nullopt, at);
    };
    circle_ = circle;
    auto* circleLayout = new QVBoxLayout(circle_);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    auto* micIcon = new NotesIcon(QStringLiteral("recording"), std::nullopt, false, 42, circle_);
    circleLayout->addWidget(micIcon, 0, Qt::AlignCenter);
    level_ = new RecordingLevel(&session->recorder(), circle_);
    circleLayout->addWidget(level_, 0, Qt::AlignCenter);
    // Stored as a property so that refresh() can find the icon and swap it with the level meter.
    circle_->setProperty("micIcon", QVariant::fromValue<QObject*>(micIcon));
    column->addWidget(circle_, 0, Qt::AlignHCenter);

    time_ = recordingLabel({}, 38, body, QFont::DemiBold);
    time_->setObjectName(QStringLiteral("recording-time"));
    time_->setAlignment(Qt::AlignCenter);
    column->addWidget(time_);

    platformLine_ = recordingLabel(QStringLiteral("録音はiOS・Androidで利用できます。"), 13, body);
    platformLine_->setAlignment(Qt::AlignCenter);
    column->addWidget(platformLine_);
    later_ = recordingLabel(QStringLiteral("文字起こしは録音の停止後に作成できます。"), 12, body);
    later_->setAlignment(Qt::AlignCenter);
    column->addWidget(later_);

    noiseCard_ = new QWidget(body);
    auto* noiseColumn = new QVBoxLayout(noiseCard_);
    noiseColumn->setContentsMargins(12, 10, 12, 10);
    auto* noiseRow = new QHBoxLayout;
    noiseRow->addWidget(recordingLabel(QStringLiteral("背景の雑音を軽減"), 14, noiseCard_, QFont::DemiBold), 1);
    noiseValue_ = recordingLabel({}, 14, noiseCard_, QFont::DemiBold);
    noiseValue_->setObjectName(QStringLiteral("recording-noise-value"));
    noiseRow->addWidget(noiseValue_);
    noiseColumn->addLayout(noiseRow);
    NotesHapticSliderOptions noiseOptions;
    noiseOptions.minimum = 0;
    noiseOptions.maximum = 1;
    noiseOptions.step = 0.05;
    noiseOptions.formatter = [](double value) { return noiseText(value); };
    // 0.37 times 20 is 7.4, which rounds to 7 and gives 0.35. noiseDragging_ keeps refresh() from
    // writing to the slider during the drag; the value label still follows the session.
    noiseOptions.onChanged = [this](double value) {
        // The value snaps to steps of 0.05 and applies to the session while dragging.
        const double snapped = double(std::lround(value * 20)) / 20;
        noiseDragging_ = true;
        noise_->setValue(snapped);
        if (session_)
            session_->setNoiseStrength(snapped);
    };
    // The session already follows the drag; the preference is stored once, on release, so a drag
    // doesn't save at each step. The flag is cleared first, so refreshes reach the slider again. A
    // failed save leaves the chosen strength in the session and shows up as its status text.
    noiseOptions.onChangeEnd = [this](double value) {
        noiseDragging_ = false;
        if (!session_)
            return;
        const double released = double(std::lround(value * 20)) / 20;
        session_->setNoiseStrength(released);
        NotesAppearance& appearance = NotesAppearance::instance();
        appearance.recordingNoiseReduction = released;
        const QPointer<RecordingSession> session = session_;
        engine::whenDone(appearance.update(false), QPointer<QObject>(this), [session](QFuture<bool> saved) {
            if (session && !engine::answeredYes(saved))
                session->setStatusText(QStringLiteral("雑音軽減の設定を保存できませんでした。"));
        });
    };
    noise_ = new NotesHapticSlider(std::move(noiseOptions), noiseCard_);
    noise_->setObjectName(QStringLiteral("recording-noise-reduction"));
    noise_->setAccessibleName(QStringLiteral("背景の雑音を軽減"));
    noiseColumn->addWidget(noise_);
    noiseColumn->addWidget(
        recordingLabel(QStringLiteral("停止後に背景音・低い雑音を軽減します。声と重なる音は残ることがあります。"), 12, noiseCard_));
    column->addWidget(noiseCard_);

    progress_ = new RecordingProgress(RecordingProgress::Kind::Bar, body);
    column->addWidget(progress_);
    status_ = recordingLabel({}, 13, body);
    status_->setObjectName(QStringLiteral("recording-status"));
    status_->setAlignment(Qt::AlignCenter);
    column->addWidget(status_);
    retry_ = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("保存を再試行"), body);
    retry_->setObjectName(QStringLiteral("recording-retry"));
    connect(retry_, &QAbstractButton::clicked, this, [this] {
        if (session_)
            engine::startDetached(session_->retrySave());
    });
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    main_ = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("録音を始める"), body);
    main_->setObjectName(QStringLiteral("recording-main-button"));
    main_->setFullyRounded(true);
    main_->setMinimumButtonHeight(52);
    main_->setFixedHeight(52);
    main_->setCursor(Qt::PointingHandCursor);
    main_->setLeadingIcon([](QRgb color, qreal ratio) { return recordingGlyph(QStringLiteral("record"), 18, color, ratio); });
    connect(main_, &QAbstractButton::clicked, this, &RecorderPanel::pressMain);
    column->addWidget(main_);

    list_ = new QWidget(body);
    list_->setObjectName(QStringLiteral("audio-recordings-list"));
    auto* listColumn = new QVBoxLayout(list_);
    listColumn->setContentsMargins(0, 6, 0, 0);
    listColumn->setSpacing(4);
    auto* heading = new QHBoxLayout;
    heading->addWidget(recordingLabel(QStringLiteral("このノートの録音"), 14, list_, QFont::DemiBold), 1);
    count_ = recordingLabel({}, 13, list_);
    count_->setObjectName(QStringLiteral("audio-recordings-count"));
    heading->addWidget(count_);
    listColumn->addLayout(heading);
    cards_ = new QVBoxLayout;
    cards_->setSpacing(4);
    listColumn->addLayout(cards_);
    column->addWidget(list_);

    player_ = new QWidget(body);
    player_->setObjectName(QStringLiteral("recording-panel-player"));
    auto* playerColumn = new QVBoxLayout(player_);
    playerColumn->setContentsMargins(0, 0, 0, 0);
    // The slider counts in milliseconds. Maximum and step are starting values; refresh() sets them
    // from the length once a recording is loaded.
    NotesHapticSliderOptions positionOptions;
    positionOptions.maximum = 1;
    positionOptions.step = 1000;
    positionOptions.formatter = [](double ms) { return audioDuration(qint64(ms) / 1000); };
    // positionDragging_ goes up before the seek, so position reports during the drag don't move
    // the slider under the finger.
    positionOptions.onChanged = [this](double ms) {
        // Dragging seeks the player to the dragged millisecond.
        positionDragging_ = true;
        if (session_)
            engine::startDetached(session_->seekLoaded(qint64(std::llround(ms))));
    };
    positionOptions.onChangeEnd = [this](double) {
        positionDragging_ = false;
        // Shown again on the next turn: the slider is still inside its own call here.
        QMetaObject::invokeMethod(this, &RecorderPanel::refresh, Qt::QueuedConnection);
    };
    position_ = new NotesHapticSlider(std::move(positionOptions), player_);
    position_->setObjectName(QStringLiteral("recording-panel-position"));
    position_->setAccessibleName(QStringLiteral("再生位置"));
    playerColumn->addWidget(position_);
    positionText_ = recordingLabel({}, 12, player_);
    positionText_->setAlignment(Qt::AlignCenter);
    playerColumn->addWidget(positionText_);
    column->addWidget(player_);
    column->addStretch(1);

    if (session_) {
        // A device plugged in or taken away since the last look shows at once.
        session_->checkInput();
        connect(session_, &RecordingSession::changed, this, &RecorderPanel::refresh);
        // Position reports refresh the panel unless no recording is loaded or the slider is being
        // dragged; the release then queues the missed refresh.
        connect(session_, &RecordingSession::positionChanged, this, [this] {
            if (session_ && session_->loadedCreated() && !positionDragging_)
                refresh();
        });
    }
    refresh();
}

bool RecorderPanel::mainButtonEnabled() const {
    if (!session_)
        return false;
    // A start and a stop both need an input, an idle session and no record still waiting to be
    // saved. The limit of 30 applies to starting alone: with 30 saved, a running recording can
    // still be stopped.
    return session_->inputAvailable() && !session_->busy() && !session_->pendingRecord() &&
           (session_->recording() || session_->notebook()->recordings.size() < kMaxRecordings);
}

void RecorderPanel::refresh() {
    if (!session_)
        return;
    RecordingSession& s = *session_;
    const bool recording = s.recording();
    static_cast<RecordCircle*>(circle_)->setRecording(recording);
    if (auto* mic = qobject_cast<QWidget*>(circle_->property("micIcon").value<QObject*>()))
        mic->setVisible(!recording);
    level_->setVisible(recording);
    // Emptied while idle, so the next recording starts from a flat meter instead of the last one's
    // bars.
    if (!recording)
        level_->clearLevels();
    time_->setText(audioDuration(s.elapsedSeconds()));
    platformLine_->setVisible(!s.inputAvailable());
    later_->setVisible(!recording);
    noiseCard_->setVisible(!recording);
    if (!noiseDragging_)
        noise_->setValue(s.noiseStrength());
    noiseValue_->setText(noiseText(s.noiseStrength()));
    noise_->setEnabled(!s.busy());
    progress_->setVisible(s.busy());
    status_->setText(s.status());
    status_->setVisible(!s.status().isEmpty());
    // Offered while a record is still unsaved, and withdrawn while the session is busy so that a
    // second save isn't started on top.
    retry_->setVisible(s.pendingRecord().has_value() && !s.busy());
    main_->setText(recording ? QStringLiteral("停止して保存") : QStringLiteral("録音を始める"));
    if (recording != mainRecording_) {
        mainRecording_ = recording;
        const QString glyph = recording ? QStringLiteral("stop") : QStringLiteral("record");
        main_->setLeadingIcon([glyph](QRgb color, qreal ratio) { return recordingGlyph(glyph, 18, color, ratio); });
    }
    main_->setEnabled(mainButtonEnabled());
    list_->setVisible(!recording);
    rebuildList();

    player_->setVisible(s.loadedCreated().has_value());
    if (s.loadedCreated()) {
        // At least 1 ms, so the slider's range isn't empty while the length is still 0.
        const qint64 duration = std::max<qint64>(1, s.durationMs());
        // Options are exchanged when the length changed. During a drag they stay as they are; the
        // maximum still differs then, so the refresh after the release makes the change.
        if (position_->options().maximum != double(duration)) {
            NotesHapticSliderOptions options = position_->options();
            // 250 s is 250000 ms: 2.5 rounds up to 3, so the step is 3000 ms. For 40 s, 0.4 rounds
            // up to 1 and the step is 1000.
            options.maximum = double(duration);
            // At most a hundred clicks along a recording, at least one a second.
            options.step = std::max(1000.0, std::ceil(double(duration) / 100000.0) * 1000.0);
            if (!positionDragging_)
                position_->setOptions(std::move(options));
        }
        if (!positionDragging_)
            position_->setValue(double(std::clamp<qint64>(s.positionMs(), 0, duration)));
        positionText_->setText(audioDuration(s.positionMs() / 1000) + QStringLiteral(" / ") +
                               audioDuration(s.durationMs() / 1000));
    }
}

void RecorderPanel::rebuildList() {
    const QList<JsonMap>& records = session_->notebook()->recordings;
    // The cards are remade only when what they show changed.
    QString signature = QString::number(records.size());
    // Id and creation time are part of the signature because cards keep an index: two records with
    // equal titles and lengths that trade places must still give new cards.
    for (const JsonMap& record : records)
        signature += QLatin1Char('|') + SavedRecordingCard::titleOf(record) + SavedRecordingCard::subtitleOf(record) +
                     record.textValue(u"id").value_or(QString()) + record.textValue(u"created").value_or(QString());
    if (signature == listSignature_)
        return;
    listSignature_ = signature;
    // takeAt() hands over the layout item, which is deleted here, while the widget is hidden and
    // detached at once and destroyed later, from the event loop. A card may still be inside one of
    // its own handlers when the list changes.
    while (QLayoutItem* item = cards_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    count_->setText(QString::number(records.size()) + QStringLiteral("件"));
    if (records.isEmpty()) {
        auto* empty = recordingLabel(QStringLiteral("録音した音声と文字起こしがここに並びます。"), 13, list_);
        empty->setObjectName(QStringLiteral("audio-recordings-empty"));
        cards_->addWidget(empty);
        return;
    }
    // Last record first. Each card keeps the index in the notebook, not its place on the screen:
    // three records give cards with 2, 1 and 0.
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        auto* card = new SavedRecordingCard(session_, i, list_);
        connect(card, &SavedRecordingCard::chosen, this, &RecorderPanel::recordingChosen);
        connect(card, &SavedRecordingCard::menuRequested, this,
                [this](qsizetype index, QPoint at) { openMenu(index, at); });
        cards_->addWidget(card);
    }
}

void RecorderPanel::pressMain() {
    // Tested again, since the button shows the state of the last refresh.
    if (!session_ || !mainButtonEnabled())
        return;
    if (session_->recording()) {
        engine::startDetached(session_->stop());
        return;
    }
    // The start is answered later and may not lead to a recording. The panel closes if one is then
    // running; otherwise it stays, where the status text can be read.
    const QPointer<RecorderPanel> self(this);
    engine::whenDone(session_->start(), QPointer<QObject>(this), [self](QFuture<void>) {
        if (self && self->session_ && self->session_->recording())
            Q_EMIT self->closeRequested();
    });
}

void RecorderPanel::openMenu(std::optional<qsizetype> index, QPoint globalPosition) {
    engine::startDetached(recordMenu(this, globalPosition, session_, index));
}

// Menus -------------------------------------------------------------------------------------

QFuture<std::optional<QString>> recordingActions(QWidget* context, QPoint globalPosition) {
    // The popup's position is given as distances to the four window edges. In a 400 by 800 window
    // a press at (100, 300) gives 100, 300, 299 and 499, which leaves a one-pixel box at the
    // press.
    const QPoint local = context->window()->mapFromGlobal(globalPosition);
    const QMarginsF position(local.x(), local.y(), context->window()->width() - local.x() - 1,
                             context->window()->height() - local.y() - 1);
    QList<series::SeriesPopupMenuEntry> entries{series::SeriesPopupMenuEntry::item(
        QStringLiteral("delete"), series::SeriesView::text(QStringLiteral("録音を削除")))};
    auto promise = engine::startedPromise<std::optional<QString>>();
    engine::whenDone(series::showSeriesPopupMenu(context, entries, position), QPointer<QObject>(context),
                     [promise](QFuture<std::optional<QVariant>> chosen) {
                         std::optional<QString> value;
                         // Dismissing the menu and a failed menu both end as no answer, so callers
                         // have one case to handle.
                         try {
                             if (std::optional<QVariant> answer = engine::takeResult(chosen))
                                 value = answer->toString();
                         } catch (...) {
                         }
                         engine::finishWith(promise, value);
                     });
    return promise->future();
}

std::function<QFuture<std::optional<QString>>(QWidget*, QPoint)>& recordingActionsChooser() {
    // Returned by reference and kept for the whole run, so assigning to it changes which menu
    // recordMenu() shows.
    static std::function<QFuture<std::optional<QString>>(QWidget*, QPoint)> chooser = recordingActions;
    return chooser;
}

QFuture<void> recordMenu(QWidget* context, QPoint globalPosition, RecordingSession* session,
                         std::optional<qsizetype> index) {
    // Shows the menu, then deletes the saved record at index or, without one, the recording in
    // progress. A busy session gets no menu.
    if (!session || session->busy())
        return engine::readyFuture();
    QString target;
    QString created;
    // Id and creation time are read before the menu opens, because the list may change while it is
    // up.
    if (index) {
        if (*index < 0 || *index >= session->notebook()->recordings.size())
            return engine::readyFuture();
        const JsonMap& record = session->notebook()->recordings.at(*index);
        target = record.textValue(u"id").value_or(QString());
        created = record.textValue(u"created").value_or(QString());
    } else {
        target = session->recordingId().value_or(QString());
    }
    auto done = engine::startedPromise<void>();
    const QPointer<RecordingSession> guard(session);
    engine::whenDone(recordingActionsChooser()(context, globalPosition), QPointer<QObject>(session),
                     [guard, index, target, created, done](QFuture<std::optional<QString>> chosen) {
                         std::optional<QString> answer;
                         try {
                             answer = engine::takeResult(chosen);
                         } catch (...) {
                         }
                         // A dismissed menu leaves answer empty, which also differs from "delete".
                         if (!guard || !guard->alive() || answer != QStringLiteral("delete")) {
                             done->finish();
                             return;
                         }
                         // A stop may have begun while the menu was open. Waiting for it settles
                         // whether the recording still runs or has become a saved record.
                         engine::whenDone(guard->stopInProgress(), QPointer<QObject>(guard.data()),
                                          [guard, index, target, created, done](QFuture<void>) {
                                              if (!guard || !guard->alive()) {
                                                  done->finish();
                                                  return;
                                              }
                                              // Stays this finished future when no case below
                                              // applies, so the chain ends without deleting.
                                              QFuture<void> step = engine::readyFuture();
                                              const QList<JsonMap>& list = guard->notebook()->recordings;
                                              // The ids are compared because a different recording
                                              // could have started since the menu opened; that one
                                              // must not be thrown away.
                                              if (!index && guard->recording() && guard->recordingId() == target) {
                                                  step = guard->discardRecording();
                                              } else if (index) {
                                                  step = guard->deleteRecording(*index, created);
                                              } else {
                                                  // Saved meanwhile: the record of that id.
                                                  for (qsizetype i = 0; i < list.size(); ++i) {
                                                      const JsonMap& record = list[i];
                                                      // An empty target is refused: it would otherwise
                                                      // match a record whose id is an empty text.
                                                      if (!target.isEmpty() &&
                                                          record.textValue(u"id") == std::optional<QString>(target)) {
                                                          step = guard->deleteRecording(
                                                              i, record.textValue(u"created").value_or(QString()));
                                                          // Leaves the loop at once, since the deletion may
                                                          // already be changing the list it walks.
                                                          break;
                                                      }
                                                  }
                                              }
                                              // A failed deletion ends the menu's future like a
                                              // successful one; the failure isn't passed on.
                                              engine::whenDone(step, QPointer<QObject>(guard.data()),
                                                               [done](QFuture<void>) { done->finish(); });
                                          });
                     });
    return done->future();
}

// The bubble ------------------------------------------------------------------------------

QFuture<void> showRecordings(QWidget* context, RecordingSession* session, QWidget* anchor, bool side) {
    // Shows the panel in a bubble and, when a recording is picked there, its detail view after the
    // bubble has closed. The returned future covers both, so after a choice it ends when the
    // detail does.
    if (!context || !session)
        return engine::readyFuture();
    ToolBubbleOptions options;
    options.anchorKey = anchor;
    options.compact = true;
    options.maxHeight = 600;
    options.passThroughOutside = true;
    options.side = side && !series::notesPhone(context);
    const QPointer<RecordingSession> guard(session);
    auto done = engine::startedPromise<void>();
    const QPointer<QWidget> opener(context);
    QFuture<QVariant> shown = showToolBubble(
        context,
        [guard](QWidget* parent) -> QWidget* {
            auto* panel = new RecorderPanel(guard, parent);
            // Closing pops the bubble without a value, while a choice pops it with the index; that
            // difference is read below.
            QObject::connect(panel, &RecorderPanel::closeRequested, panel, [panel] { popToolBubble(panel); });
            QObject::connect(panel, &RecorderPanel::recordingChosen, panel, [panel](qsizetype index) {
                popToolBubble(panel, QVariant::fromValue(qlonglong(index)));
            });
            return panel;
        },
        options);
    engine::whenDone(shown, QPointer<QObject>(context), [guard, opener, done](QFuture<QVariant> closed) {
        QVariant result;
        try {
            result = engine::takeResult(closed);
        } catch (...) {
        }
        // An invalid result means no choice or a failed bubble. The rest is tested after the wait:
        // the session may have ended and the opener been destroyed or hidden while the bubble was
        // up.
        if (!result.isValid() || !guard || !guard->alive() || !opener || !opener->isVisible()) {
            done->finish();
            return;
        }
        const qsizetype index = qsizetype(result.toLongLong());
        engine::whenDone(showRecordingDetail(opener, guard, index), QPointer<QObject>(opener.data()),
                         [done](QFuture<void>) { done->finish(); });
    });
    return done->future();
}

}  // namespace notes
