/*
 * Shows one saved recording with its player and transcript, following a RecordingSession that does
 * the playing and transcribing. Both views remember a list index and the "created" text, and look
 * the record up again whenever they need it, because the notebook's list can change under them.
 * User actions start detached session calls; the views don't wait for them but redraw when the
 * session signals changed or positionChanged. RecordingDetail holds the controls and a
 * RecordingTranscript, which draws the spans as SpanRow widgets and lights the one being played.
 * showRecordingDetail puts the detail in a form sheet and supplies its close action.
 */
#include "audio/RecordingDetail.h"
#include "audio/RecordingViews.h"

#include "audio/RecordingSession.h"
#include "model/LocalDateTime.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "design/NotesHapticSlider.h"
#include "shell/NotesActionButton.h"
#include "design/GlassDialog.h"
#include "design/NotesCardTheme.h"
#include "design/NotesFormSheet.h"
#include "design/NotesColors.h"
#include "design/NotesIcon.h"
#include "design/NotesPopoverHeader.h"
#include "engine/Futures.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QAbstractButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <boost/json.hpp>

namespace notes {

namespace {

// Pads to at least two digits, so 5 gives "05"; a longer number keeps its full length.
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// A record without the field gives an empty string, so callers can compare the result directly.
QString createdOf(const JsonMap& record) { return record.textValue(u"created").value_or(QString()); }

// The remembered index is tried first and accepted only if "created" still matches there, which
// also settles which record is meant if two share the same text. Otherwise the list is searched
// from the start, so a record that moved from index 2 to 3 is still found. Nothing is returned
// once it has been removed.
std::optional<JsonMap> recordAt(const RecordingSession* session, qsizetype index, const QString& created) {
    // The views hold the session in a QPointer, which turns null when the session is destroyed.
    if (!session)
        return std::nullopt;
    const QList<JsonMap>& list = session->notebook()->recordings;
    if (index >= 0 && index < list.size() && createdOf(list[index]) == created)
        return list[index];
    for (const JsonMap& record : list)
        if (createdOf(record) == created)
            return record;
    return std::nullopt;
}

// Same lookup as recordAt, but it gives the present position, or -1 when the record is gone. The
// session must not be null here; the caller checks that first.
qsizetype indexOf(const RecordingSession* session, qsizetype index, const QString& created) {
    const QList<JsonMap>& list = session->notebook()->recordings;
    if (index >= 0 && index < list.size() && createdOf(list[index]) == created)
        return index;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (createdOf(list[i]) == created)
            return i;
    return -1;
}

// Text of nothing but whitespace counts as none. RecordingDetail uses this to choose between the
// transcript and the empty page.
bool hasText(const JsonMap& record) { return !record.textValue(u"text").value_or(QString()).trimmed().isEmpty(); }

// One span of the transcript: its start time and text, the highlighted one on a tint.
class SpanRow : public QWidget {
public:
    SpanRow(const AudioSpan& span, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(10);
        time_ = recordingLabel(RecordingTranscript::startText(span.ms), 12, this, QFont::DemiBold);
        time_->setWordWrap(false);
        time_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        row->addWidget(time_, 0, Qt::AlignTop);
        text_ = recordingLabel(span.text, 15, this);
        text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(text_, 1);
        setCursor(Qt::PointingHandCursor);
        // Each step of the fade asks for a repaint, and paintEvent then reads the value of the
        // moment.
        connect(&tint_, &series::AnimatedValueBase::changed, this, qOverload<>(&QWidget::update));
    }
    // Stopped before the members and the QWidget base are torn down, so the animation doesn't
    // signal a row that is already going away.
    ~SpanRow() override { tint_.stop(); }
    // Called for every shown row when the highlight moves; rows whose state stays the same return
    // early and don't restart their fade.
    void setHighlighted(bool on) {
        if (on == highlighted_)
            return;
        highlighted_ = on;
        // The tint fades in and out; a row that was never shown takes it at once.
        tint_.animateTo(on ? 1.0 : 0.0, isVisible() ? RecordingTranscript::kHighlightMs : 0);
    }
    // How far the highlight's tint is shown now (0..1).
    double tint() const { return tint_.value(); }
    bool highlighted() const { return highlighted_; }

protected:
    // The accent colour is looked up through the widget, so the time label is coloured when the
    // row is shown and not while it is being constructed.
    void showEvent(QShowEvent*) override {
        QPalette palette = time_->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(NotesColors::accent(this)));
        time_->setPalette(palette);
    }
    // A press that is dragged off the row and released outside it is not a tap.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }
    void paintEvent(QPaintEvent*) override {
        if (tint_.value() <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = QColor::fromRgba(NotesColors::accent(this));
        // The full highlight is 8% opaque, and halfway through the fade it is 4%. The clamp keeps
        // the alpha in range whatever value the animation reports.
        tint.setAlphaF(0.08 * std::clamp(tint_.value(), 0.0, 1.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
    }

private:
    std::function<void()> onTap_;
    QLabel* time_;
    QLabel* text_;
    bool highlighted_ = false;
    series::AnimatedValue<double> tint_{0.0};
};

// The round play and pause button.
class PlayButton : public QAbstractButton {
public:
    explicit PlayButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(52, 52);
        setCursor(Qt::PointingHandCursor);
    }
    // The object name and the accessible name follow the state, so a lookup by name must use the
    // one for the current state. The owner sets the state; a click alone does not flip it.
    void setPlaying(bool playing) {
        playing_ = playing;
        setObjectName(playing ? QStringLiteral("recording-detail-pause") : QStringLiteral("recording-detail-play"));
        setAccessibleName(playing ? QStringLiteral("一時停止") : QStringLiteral("再生"));
        update();
    }
    bool playing() const { return playing_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = QColor::fromRgba(NotesColors::accent(this));
        // Being disabled takes precedence over being pressed.
        if (!isEnabled())
            fill.setAlphaF(0.35);
        else if (isDown())
            fill = fill.darker(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        painter.setBrush(series::SeriesTheme::isDark(this) ? QColor(Qt::black) : QColor(Qt::white));
        // The centre of the 52 by 52 button is (26, 26). The pause bars cover x 18 to 23 and 29 to
        // 34, evenly about it. The triangle runs from x 20 to 36, further to the right, because
        // most of its area lies near its left edge.
        const QPointF c = QRectF(rect()).center();
        if (playing_) {
            painter.drawRoundedRect(QRectF(c.x() - 8, c.y() - 9, 5, 18), 1.5, 1.5);
            painter.drawRoundedRect(QRectF(c.x() + 3, c.y() - 9, 5, 18), 1.5, 1.5);
        } else {
            QPainterPath triangle;
            triangle.moveTo(c.x() - 6, c.y() - 10);
            triangle.lineTo(c.x() + 10, c.y());
            triangle.lineTo(c.x() - 6, c.y() + 10);
            triangle.closeSubpath();
            painter.drawPath(triangle);
        }
    }

private:
    bool playing_ = false;
};

}  // namespace

// Transcript view ---------------------------------------------------------------------------

QString RecordingTranscript::startText(qint64 ms) {
    // Negative times count as zero. Minutes are not split into hours: 3,725,000 ms gives 62
    // minutes and 5 seconds, "62:05".
    const qint64 safe = std::max<qint64>(0, ms);
    return QString::number(safe / 60000) + QLatin1Char(':') + twoDigits(int((safe / 1000) % 60));
}

RecordingTranscript::RecordingTranscript(RecordingSession* session, qsizetype index, QWidget* parent)
    : QWidget(parent), session_(session), index_(index) {
    setObjectName(QStringLiteral("recording-transcript"));
    // "created" is taken once, here, and identifies the recording from then on. An index outside
    // the list leaves it empty.
    if (session && index >= 0 && index < session->notebook()->recordings.size())
        created_ = createdOf(session->notebook()->recordings[index]);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(2);
    refresh();
    if (session_) {
        connect(session_, &RecordingSession::changed, this, &RecordingTranscript::sessionChanged);
        connect(session_, &RecordingSession::positionChanged, this, &RecordingTranscript::highlight);
    }
}

std::optional<JsonMap> RecordingTranscript::record() const { return recordAt(session_, index_, created_); }

// Runs on every change of the session, many of which don't concern this transcript. The rows are
// rebuilt only when the segments differ from those last shown; otherwise the rows and the number
// of pages opened stay as they are. If the record is gone, the last content stays on screen.
void RecordingTranscript::sessionChanged() {
    const std::optional<JsonMap> now = record();
    if (!now)
        return;
    const auto* segments = now->object().if_contains("segments");
    // No "segments" key gives an empty byte array, which differs from every serialized value,
    // since even an empty list serializes as "[]".
    const QByteArray content = segments ? QByteArray::fromStdString(boost::json::serialize(*segments)) : QByteArray();
    if (content != segments_)
        refresh();
    else
        highlight();
}

// Reads the record anew and goes back to the first page. The segments are stored in the same
// serialized form that sessionChanged compares against.
void RecordingTranscript::refresh() {
    const std::optional<JsonMap> now = record();
    shown_ = kPage;
    spans_ = now ? audioSegments(*now) : QList<AudioSpan>();
    const auto* segments = now ? now->object().if_contains("segments") : nullptr;
    segments_ = segments ? QByteArray::fromStdString(boost::json::serialize(*segments)) : QByteArray();
    // The old index pointed into the previous spans, so it is dropped before the new rows are
    // built from it; highlight then finds the right one.
    highlighted_ = -1;
    rebuild();
    highlight();
}

void RecordingTranscript::rebuild() {
    // The layout hands over each item it gives up, so the item is deleted here. Its widget belongs
    // to the parent widget and is deleted separately, and only later, because this can run inside
    // a signal of one of those widgets.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old widgets may live on until the event loop runs, but nothing here may reach them
    // through these members any more.
    rows_.clear();
    more_ = nullptr;
    plain_ = nullptr;
    // Without timed spans the plain text is shown as one block, with no rows to tap or highlight.
    if (spans_.isEmpty()) {
        const std::optional<JsonMap> now = record();
        plain_ = recordingLabel(now ? now->textValue(u"text").value_or(QString()) : QString(), 15, this);
        plain_->setObjectName(QStringLiteral("recording-transcript-text"));
        plain_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column_->addWidget(plain_);
        return;
    }
    // With 70 spans the pages show 30, then 60, then 70 rows. At the third, shown_ is 90, which
    // exceeds the span count, so the button is left out.
    const int count = std::min<int>(shown_, int(spans_.size()));
    for (int i = 0; i < count; ++i) {
        auto* row = new SpanRow(spans_[i], [this, i] { tapSpan(i); }, this);
        row->setObjectName(QStringLiteral("recording-span-%1").arg(i));
        // After opening another page highlighted_ is still valid, so a span that was being played
        // beyond the old page gets its tint as soon as its row exists.
        row->setHighlighted(i == highlighted_);
        rows_ << row;
        column_->addWidget(row);
    }
    if (spans_.size() > shown_) {
        more_ = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("続きを表示"), this);
        more_->setObjectName(QStringLiteral("recording-transcript-more"));
        more_->setLeadingIcon([](QRgb color, qreal ratio) { return recordingGlyph(QStringLiteral("more"), 18, color, ratio); });
        connect(more_, &QAbstractButton::clicked, this, [this] {
            shown_ += kPage;
            rebuild();  // the rows and this button go later, not inside this call
        });
        column_->addWidget(more_, 0, Qt::AlignLeft);
    }
}

// Finds the span under the playback position, or -1 when another recording is loaded or the
// position falls in a gap. This runs on each position signal, so it returns early while the span
// stays the same.
void RecordingTranscript::highlight() {
    int index = -1;
    if (session_ && session_->loadedCreated() == std::optional<QString>(created_)) {
        const qint64 position = session_->positionMs();
        for (int i = 0; i < spans_.size(); ++i)
            if (spans_[i].ms <= position && position < spans_[i].endMs) {
                index = i;
                break;
            }
    }
    if (index == highlighted_)
        return;
    highlighted_ = index;
    // highlighted_ may lie beyond the rows shown, in which case no row is lit. The cast relies on
    // rebuild putting nothing but SpanRow widgets in rows_.
    for (int i = 0; i < rows_.size(); ++i)
        static_cast<SpanRow*>(rows_[i])->setHighlighted(i == highlighted_);
}

double RecordingTranscript::rowTint(int i) const {
    return i >= 0 && i < rows_.size() ? static_cast<const SpanRow*>(rows_[i])->tint() : 0.0;
}

// Does nothing while the session records or is busy. The index is checked against the current
// spans, since callers outside this class can pass any number.
void RecordingTranscript::tapSpan(int index) {
    if (!session_ || session_->recording() || session_->busy() || index < 0 || index >= spans_.size())
        return;
    if (const std::optional<JsonMap> now = record())
        engine::startDetached(session_->playAt(*now, spans_[index].ms));
}

// Detail dialog -----------------------------------------------------------------------------

QString RecordingDetail::dateText(const JsonMap& record) {
    const std::optional<QString> created = record.textValue(u"created");
    const std::optional<LocalDateTime> time = created ? LocalDateTime::parse(*created) : std::nullopt;
    if (!time)
        return QStringLiteral("録音の詳細");
    // The year fills %1 first; the second call then fills the four remaining places in order, each
    // padded to two digits.
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(time->year())
        .arg(twoDigits(time->month()), twoDigits(time->day()), twoDigits(time->hour()), twoDigits(time->minute()));
}

// Builds every widget once. Later changes go through refresh, which sets texts, visibility,
// enabled states and the slider's range but creates nothing.
RecordingDetail::RecordingDetail(RecordingSession* session, qsizetype index, std::function<void()> close,
                                 QWidget* parent)
    : QWidget(parent), session_(session), index_(index), close_(std::move(close)) {
    setObjectName(QStringLiteral("recording-detail"));
    if (session && index >= 0 && index < session->notebook()->recordings.size())
        created_ = createdOf(session->notebook()->recordings[index]);
    auto* outerLayout = new QVBoxLayout(this);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outer_ = new QScrollArea(this);
    outer_->setObjectName(QStringLiteral("recording-detail-scroll"));
    outer_->setFrameShape(QFrame::NoFrame);
    outer_->setWidgetResizable(true);
    outer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer_->viewport()->setAutoFillBackground(false);
    outerLayout->addWidget(outer_);
    content_ = new QWidget;
    outer_->setWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(content_);
    header->setObjectName(QStringLiteral("recording-detail-header"));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(18, 0, 18, 12);
    headerColumn->setSpacing(8);
    headerColumn->addWidget(new NotesPopoverHeader(QStringLiteral("録音と文字起こし"),
                                                   [this] {
                                                       // close_ is read at the click, so an action set
                                                       // after construction through setCloseAction is used.
                                                       // An empty one does nothing.
                                                       if (close_)
                                                           close_();
                                                   },
                                                   QStringLiteral("文字起こしを閉じる")));
    date_ = recordingLabel({}, 13, header);
    date_->setObjectName(QStringLiteral("recording-detail-date"));
    headerColumn->addWidget(date_);

    auto* playerBox = new QWidget(header);
    auto* playerRow = new QHBoxLayout(playerBox);
    playerRow->setContentsMargins(10, 10, 10, 10);
    auto* play = new PlayButton(playerBox);
    play->setPlaying(false);
    play_ = play;
    playerRow->addWidget(play_);
    auto* timeColumn = new QVBoxLayout;
    auto* times = new QHBoxLayout;
    position_ = recordingLabel({}, 12, playerBox);
    length_ = recordingLabel({}, 12, playerBox);
    length_->setAlignment(Qt::AlignRight);
    times->addWidget(position_);
    times->addWidget(length_);
    timeColumn->addLayout(times);
    NotesHapticSliderOptions sliderOptions;
    // Starting values only; refresh sets the maximum and step once it knows the recording's
    // length.
    sliderOptions.maximum = 1;
    sliderOptions.step = 1000;
    // The slider counts in milliseconds and the text in whole seconds, rounded down: 65,900 is
    // formatted as 65 seconds.
    sliderOptions.formatter = [](double ms) { return audioDuration(qint64(ms) / 1000); };
    sliderOptions.onChanged = [this](double ms) {
        // Dragging moves the shown position; letting go seeks.
        dragging_ = true;
        position_->setText(audioDuration(qint64(ms) / 1000));
    };
    sliderOptions.onChangeEnd = [this](double ms) {
        // Cleared before the seek, so the position signals that follow move the slider again. The
        // seek is skipped unless this recording is the loaded one.
        dragging_ = false;
        if (session_ && session_->loadedCreated() == std::optional<QString>(created_))
            engine::startDetached(session_->seekLoaded(qint64(std::llround(ms))));
    };
    slider_ = new NotesHapticSlider(std::move(sliderOptions), playerBox);
    slider_->setObjectName(QStringLiteral("recording-detail-slider"));
    slider_->setAccessibleName(QStringLiteral("再生位置"));
    timeColumn->addWidget(slider_);
    playerRow->addLayout(timeColumn, 1);
    headerColumn->addWidget(playerBox);
    connect(play_, &QAbstractButton::clicked, this, [this] {
        const std::optional<JsonMap> now = record();
        if (!session_ || !now)
            return;
        // The button's shown state decides between pausing and resuming, and that state comes from
        // the session through refresh.
        if (static_cast<PlayButton*>(play_)->playing())
            engine::startDetached(session_->pausePlayback());
        else
            engine::startDetached(session_->resumePlayback(*now));
    });

    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(recordingLabel(QStringLiteral("文字起こし"), 15, header, QFont::DemiBold), 1);
    regenerate_ = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("再生成"), header);
    regenerate_->setObjectName(QStringLiteral("recording-detail-regenerate"));
    regenerate_->setToolTip(QStringLiteral("文字起こしを再生成"));
    regenerate_->setAccessibleName(QStringLiteral("文字起こしを再生成"));
    regenerate_->setLeadingIcon(
        [](QRgb color, qreal ratio) { return recordingGlyph(QStringLiteral("regenerate"), 18, color, ratio); });
    headingRow->addWidget(regenerate_);
    copy_ = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("コピー"), header);
    copy_->setObjectName(QStringLiteral("recording-detail-copy"));
    copy_->setToolTip(QStringLiteral("全文をコピー"));
    copy_->setAccessibleName(QStringLiteral("全文をコピー"));
    copy_->setLeadingIcon([](QRgb color, qreal ratio) { return recordingGlyph(QStringLiteral("copy"), 18, color, ratio); });
    headingRow->addWidget(copy_);
    headerColumn->addLayout(headingRow);
    capability_ = recordingLabel({}, 12, header);
    headerColumn->addWidget(capability_);
    progress_ = new RecordingProgress(RecordingProgress::Kind::Bar, header);
    headerColumn->addWidget(progress_);
    column->addWidget(header);
    auto* line = new QFrame(content_);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 70);"));
    column->addWidget(line);

    // Shared by the regenerate and generate buttons. The position in the list is looked up at the
    // click, as it may have changed since the dialog opened, and "created" goes along with it.
    auto transcribe = [this] {
        if (session_ && !session_->busy() && !session_->recording())
            engine::startDetached(session_->transcribeRecord(indexOf(session_, index_, created_), created_));
    };
    connect(regenerate_, &QAbstractButton::clicked, this, transcribe);
    connect(copy_, &QAbstractButton::clicked, this, [this] {
        // Copies the record's whole text, including what lies on transcript pages not yet opened.
        if (const std::optional<JsonMap> now = record())
            QGuiApplication::clipboard()->setText(now->textValue(u"text").value_or(QString()));
    });

    status_ = recordingLabel({}, 13, content_);
    status_->setObjectName(QStringLiteral("recording-detail-status"));
    status_->setContentsMargins(18, 8, 18, 0);
    column->addWidget(status_);

    transcriptScroll_ = new QScrollArea(content_);
    transcriptScroll_->setObjectName(QStringLiteral("recording-detail-transcript-scroll"));
    transcriptScroll_->setFrameShape(QFrame::NoFrame);
    transcriptScroll_->setWidgetResizable(true);
    transcriptScroll_->viewport()->setAutoFillBackground(false);
    // Made without a parent because the scroll area takes ownership in setWidget. It listens to
    // the session itself, so refresh never has to update it.
    transcript_ = new RecordingTranscript(session, index);
    transcript_->setContentsMargins(12, 8, 12, 8);
    transcriptScroll_->setWidget(transcript_);
    column->addWidget(transcriptScroll_, 1);

    empty_ = new QWidget(content_);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(18, 24, 18, 24);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new NotesIcon(QStringLiteral("recording"), std::nullopt, false, 40, empty_), 0,
                           Qt::AlignHCenter);
    emptyTitle_ = recordingLabel({}, 17, empty_, QFont::DemiBold);
    emptyTitle_->setObjectName(QStringLiteral("recording-detail-empty-title"));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle_);
    auto* kept = recordingLabel(QStringLiteral("音声はそのまま残ります。"), 13, empty_);
    kept->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(kept);
    generate_ = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("文字起こしを生成"), empty_);
    generate_->setObjectName(QStringLiteral("recording-detail-generate"));
    generate_->setFullyRounded(true);
    generate_->setMinimumButtonHeight(52);
    generate_->setFixedSize(320, 52);
    generate_->setLeadingIcon(
        [](QRgb color, qreal ratio) { return recordingGlyph(QStringLiteral("subtitles"), 18, color, ratio); });
    connect(generate_, &QAbstractButton::clicked, this, transcribe);
    emptyColumn->addWidget(generate_, 0, Qt::AlignHCenter);
    spinner_ = new RecordingProgress(RecordingProgress::Kind::Spinner, empty_);
    emptyColumn->addWidget(spinner_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // This and the transcript's scroll area have the same stretch and share one place: refresh
    // shows exactly one of them.
    column->addWidget(empty_, 1);

    if (session_) {
        connect(session_, &RecordingSession::changed, this, &RecordingDetail::refresh);
        // Position signals are ignored during a drag. The changed signal still runs refresh then,
        // which is why refresh checks dragging_ itself.
        connect(session_, &RecordingSession::positionChanged, this, [this] {
            if (!dragging_)
                refresh();
        });
    }
    refresh();
}

std::optional<JsonMap> RecordingDetail::record() const { return recordAt(session_, index_, created_); }

// Brings every control in line with the session and the record. If either is gone, the dialog
// keeps what it last showed.
void RecordingDetail::refresh() {
    const std::optional<JsonMap> now = record();
    if (!session_ || !now)
        return;
    RecordingSession& s = *session_;
    const bool text = hasText(*now);
    const bool loaded = s.loadedCreated() == std::optional<QString>(created_);
    const bool blocked = s.busy() || s.recording();
    const qint64 seconds = now->integerValue(u"seconds").value_or(0);
    date_->setText(dateText(*now));
    // The session plays one loaded recording, so the pause sign appears only if that is this one
    // and it isn't paused.
    static_cast<PlayButton*>(play_)->setPlaying(loaded && !s.paused());
    play_->setEnabled(!blocked);
    if (!dragging_)
        position_->setText(audioDuration(loaded ? s.positionMs() / 1000 : 0));
    length_->setText(audioDuration(seconds));
    // At least 1, so that a recording without a known length still gives the slider a range above
    // zero.
    const double length = double(std::max<qint64>(1, seconds * 1000));
    // Options are replaced only when the length changes, not on every position signal. Starting
    // from the current options keeps the callbacks and the formatter.
    if (!dragging_ && slider_->options().maximum != length) {
        NotesHapticSliderOptions options = slider_->options();
        options.maximum = length;
        // At most a hundred clicks along a recording, at least one a second.
        options.step = std::max(1000.0, std::ceil(length / 100000.0) * 1000.0);
        slider_->setOptions(std::move(options));
    }
    // The position is held within the stored length, as playback may report slightly more than the
    // whole seconds saved. A recording that isn't loaded sits at 0.
    if (!dragging_)
        slider_->setValue(double(loaded ? std::clamp<qint64>(s.positionMs(), 0, seconds * 1000) : 0));
    slider_->setEnabled(loaded && !blocked);
    regenerate_->setVisible(text && s.transcriptionAvailable());
    regenerate_->setEnabled(!blocked);
    copy_->setVisible(text);
    capability_->setText(capabilityMessage(s.capability()));
    capability_->setVisible(text && !s.transcriptionAvailable());
    progress_->setVisible(s.busy());
    // The status of a running recording is left out here; other non-empty messages are shown.
    const bool showStatus = !s.status().isEmpty() && s.status() != RecordingSession::kStatusRecording;
    status_->setText(s.status());
    status_->setVisible(showStatus);
    transcriptScroll_->setVisible(text);
    empty_->setVisible(!text);
    // Being busy comes first, then the invitation to generate; if transcription isn't available,
    // the reason takes the title's place.
    if (s.busy())
        emptyTitle_->setText(QStringLiteral("文字起こしを生成しています…"));
    else if (s.transcriptionAvailable())
        emptyTitle_->setText(QStringLiteral("録音を、読み返せる文章に"));
    else
        emptyTitle_->setText(capabilityMessage(s.capability()));
    generate_->setVisible(!s.busy() && s.transcriptionAvailable());
    generate_->setEnabled(!blocked);
    spinner_->setVisible(s.busy());
}

void RecordingDetail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Below 300 high the whole content is laid out 320 high and scrolls.
    const bool cramped = event->size().height() < 300;
    content_->setMinimumHeight(cramped ? 320 : 0);
    outer_->setVerticalScrollBarPolicy(cramped ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QFuture<void> showRecordingDetail(QWidget* context, RecordingSession* session, qsizetype index) {
    if (!context || !session)
        return engine::readyFuture();
    // Not waited for: the sheet opens at once, and the controls follow when the session signals a
    // change.
    engine::startDetached(session->check());
    // The builder below may run after the session is gone; the detail then gets a null pointer,
    // which its constructor accepts.
    const QPointer<RecordingSession> guard(session);
    QFuture<QVariant> shown = showNotesFormSheet(context, [guard, index]() -> QWidget* {
        GlassDialogOptions options;
        options.showHeader = false;
        options.maxWidth = 620;
        options.padding = QMarginsF(0, 0, 0, 0);
        options.fullScreenOnPhone = true;
        options.scrollable = false;
        options.expand = true;
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        // Created with an empty close action, because the dialog that the action needs doesn't
        // exist until further down.
        auto* detail = new RecordingDetail(guard, index, {}, holder);
        layout->addWidget(new NotesCardTheme(detail));
        options.content = holder;
        auto* dialog = new GlassDialog(options);
        // The close action pops the sheet that holds the dialog.
        const QPointer<QWidget> target(dialog);
        detail->setCloseAction([target] {
            if (target)
                notesPopSheet(target);
        });
        return dialog;
    });
    auto done = engine::startedPromise<void>();
    // Turns the sheet's future into one without a value: whatever the sheet returns is dropped,
    // and callers learn only that it has closed.
    engine::whenDone(shown, [done](QFuture<QVariant>) { done->finish(); });
    return done->future();
}

}  // namespace notes
