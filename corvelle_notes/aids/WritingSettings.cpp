/*
 * Builds the writing page of the settings out of rows, a pressure slider and switches, which all
 * read and write one shared NotesAppearance. A change travels the same way from nearly every
 * control: the row's callback writes a field of the store, then changed() runs the action the
 * caller passed in. The pressure slider splits this in two, writing during the move and running
 * the action only once the move has ended. The hand row edits nothing itself; it opens the hand
 * setup and reads the store again when that ends.
 */
#include "aids/WritingSettings.h"

#include "aids/WritingHandSetup.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "design/NotesColors.h"
#include "design/NotesGlassChoices.h"
#include "design/NotesHapticSlider.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesAppearance.h"
#include "shell/SettingsRows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace notes {

namespace {

QWidget* smallText(const QString& text, double size, bool muted, Qt::Alignment alignment, QWidget* parent,
                   int weight = 400) {
    return new SettingsText(text, size, weight, muted, alignment | Qt::AlignVCenter, parent);
}

}  // namespace

// WritingChoiceRow ------------------------------------------------------------------------------

WritingChoiceRow::WritingChoiceRow(const QString& id, const QString& label, const QString& value, Options options,
                                   std::function<void(const QString&)> onChosen, QWidget* parent)
    : QWidget(parent), value_(value), options_(std::move(options)), onChosen_(std::move(onChosen)) {
    // This name is also the prefix of the option keys that open() builds, so it has to be set
    // before the panel can be shown.
    setObjectName(QStringLiteral("writing-shortcut-") + id);
    SettingsRowOptions row;
    row.key = QStringLiteral("writing-shortcut-row-") + id;
    row.title = label;
    // valueText() reads the members, not the parameters: `options` has already been moved from by
    // the time this body runs.
    row.subtitle = valueText();
    row.trailing = SettingsTrailing::Expand;
    row.onTap = [this] { open(); };
    row_ = new SettingsRow(row, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row_);
}

// Looks the current value up among the options by linear search. A value that matches none shows
// the first option's text, while value() still returns the unmatched string; with no options at
// all the text is empty.
QString WritingChoiceRow::valueText() const {
    for (const auto& [value, text] : options_) {
        if (value == value_)
            return text;
    }
    return options_.isEmpty() ? QString() : options_.first().second;
}

// Stores the value before asking for the subtitle, because valueText() derives the text from
// value_. The callback runs even when the same value is chosen again, and the value is not checked
// against the options.
void WritingChoiceRow::choose(const QString& value) {
    value_ = value;
    row_->setSubtitle(valueText());
    if (onChosen_)
        onChosen_(value);
}

// Turns the options into panel choices and waits for the answer without blocking. The answer comes
// later, so the continuation holds the row through a QPointer rather than a bare pointer.
void WritingChoiceRow::open() {
    QList<series::SeriesChoiceOption> choices;
    for (const auto& [value, text] : options_) {
        series::SeriesChoiceOption option;
        option.value = value;
        option.label = series::SeriesView::text(text);
        // Unique within the row as long as the values are, for example
        // "writing-shortcut-eraser-stroke" for the value "stroke" of the row with the id "eraser".
        option.key = objectName() + QLatin1Char('-') + value;
        choices.append(option);
    }
    NotesGlassChoicesArgs args;
    args.textOnly = true;
    args.value = value_;
    const QPointer<WritingChoiceRow> self(this);
    engine::whenDone(showNotesGlassChoices(this, series::seriesAnchorRect(row_), choices, args), self,
                     [self](QFuture<std::optional<series::SeriesChoiceResult>> done) {
                         // Stays empty when taking the result throws, so a failed panel is treated
                         // like one closed without a choice: the row keeps its value and onChosen_
                         // does not run.
                         std::optional<series::SeriesChoiceResult> chosen;
                         try {
                             chosen = engine::takeResult(done);
                         } catch (...) {
                         }
                         if (chosen && chosen->value.isValid())
                             self->choose(chosen->value.toString());
                     });
}

// PressurePreview -------------------------------------------------------------------------------

PressurePreview::PressurePreview(double exponent, QWidget* parent) : QWidget(parent), exponent_(exponent) {
    setObjectName(QStringLiteral("pressure-curve-preview"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PressurePreview::setExponent(double exponent) {
    if (exponent == exponent_)
        return;
    exponent_ = exponent;
    update();
}

// Samples t^e at t = 0, 0.01 … 1 and flips it, since widget y grows downwards. A margin of 8 px is
// kept above and below. At height 62, t = 0 lands on y = 54 and t = 1 on y = 8; with exponent 2, t
// = 0.5 gives 0.25, so y = 54 - 0.25 * 46 = 42.5.
QList<QPointF> PressurePreview::curvePoints(double exponent, QSizeF size) {
    QList<QPointF> points;
    points.reserve(101);
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        const double y = std::pow(t, exponent);
        points.append(QPointF(size.width() * i / 100.0, (size.height() - 8) - y * (size.height() - 16)));
    }
    return points;
}

void PressurePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(NotesColors::accent(this));
    QColor guide = accent;
    guide.setAlphaF(0.15);
    painter.setPen(QPen(guide, 1));
    // Runs between the same end points as the curve, so at exponent 1 the two coincide. Smaller
    // exponents bend the curve above the guide and larger ones below it. The 8 here must match the
    // margin in curvePoints().
    painter.drawLine(QPointF(0, height() - 8), QPointF(width(), 8));
    const QList<QPointF> points = curvePoints(exponent_, size());
    // first() is valid because curvePoints() returns 101 points whatever the size, even for an
    // empty widget.
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    QPen pen(accent, 3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPath(path);
}

// PressureCurveControl --------------------------------------------------------------------------

PressureCurveControl::PressureCurveControl(NotesAppearance* store, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), store_(store), onChanged_(std::move(onChanged)), value_(store->pressureCurve) {
    setObjectName(QStringLiteral("pressure-curve-control"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    preview_ = new PressurePreview(value_, this);
    column->addWidget(preview_);
    NotesHapticSliderOptions options;
    options.value = value_;
    options.minimum = kMinimum;
    options.maximum = kMaximum;
    options.formatter = [](double value) { return QString::number(value, 'f', 2); };
    // Only records the move. The change action waits for release(), so dragging does not run it
    // for each intermediate value.
    options.onChanged = [this](double value) { move(value); };
    slider_ = new NotesHapticSlider(options, this);
    slider_->setObjectName(QStringLiteral("pressure-curve-slider"));
    // Lets eventFilter() see the slider's input events, from which the end of a move is
    // recognised.
    slider_->installEventFilter(this);
    column->addWidget(slider_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(smallText(QStringLiteral("軽い力で太く"), 11, true, Qt::AlignLeft | Qt::AlignVCenter, this), 1);
    auto* standard = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("標準"), this);
    standard->setObjectName(QStringLiteral("pressure-curve-standard"));
    connect(standard, &QAbstractButton::clicked, this, [this] { resetToStandard(); });
    standard_ = standard;
    row->addWidget(standard);
    row->addWidget(smallText(QStringLiteral("しっかり押して太く"), 11, true, Qt::AlignRight | Qt::AlignVCenter, this), 1);
    column->addLayout(row);
}

PressureCurveControl::~PressureCurveControl() {
    // Closed in the middle of a move: keep the exponent without telling anyone.
    if (dirty_)
        engine::whenDone(store_->update(false), [](QFuture<bool>) {});
}

// Applies a value to the store, the preview and the slider, then marks it as not yet committed.
// Values outside the range are clamped first, so 3.0 is stored as 2.5. A move has to be followed
// by release(), or by the destructor, for the value to be saved.
void PressureCurveControl::move(double value) {
    value_ = std::clamp(value, kMinimum, kMaximum);
    store_->pressureCurve = value_;
    preview_->setExponent(value_);
    // Needed when the value did not come from the slider, as in resetToStandard(), or when
    // clamping altered it.
    if (slider_->value() != value_)
        slider_->setValue(value_);
    dirty_ = true;
}

// Commits a move at most once. Several end events can follow one gesture, such as a button release
// and later a loss of focus; the first clears dirty_ and the rest return here. The flag is cleared
// before the callback, so a nested call does nothing.
void PressureCurveControl::release() {
    if (!dirty_)
        return;
    dirty_ = false;
    if (onChanged_)
        onChanged_();
}

// move() marks the control dirty even when the exponent is already 1.0, so pressing the button
// runs the change action each time.
void PressureCurveControl::resetToStandard() {
    move(1.0);
    release();
}

// Watches for whatever can end a move by mouse, touch, pen or keyboard, and for the loss of focus.
// An event filter runs before the slider receives the event, hence the queued call; if the control
// is destroyed first, Qt drops that call and the destructor saves instead. The event is passed on
// to the base class, not consumed.
bool PressureCurveControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == slider_) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletRelease:
        case QEvent::KeyRelease:
        case QEvent::FocusOut:
            // After the slider has handled the release itself.
            QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// WritingSettings -------------------------------------------------------------------------------

QList<WritingPenChoice> WritingSettings::readPens(const std::vector<boost::json::object>& pens) {
    QList<WritingPenChoice> read;
    for (const boost::json::object& map : pens) {
        const boost::json::value* id = map.if_contains("id");
        const boost::json::value* kind = map.if_contains("kind");
        if (!id || !kind || !id->is_string() || !kind->is_string())
            continue;
        WritingPenChoice pen;
        pen.id = QString::fromUtf8(id->get_string().data(), qsizetype(id->get_string().size()));
        pen.kind = penKindOf(QString::fromUtf8(kind->get_string().data(), qsizetype(kind->get_string().size())));
        // Only the kinds the dock writes with are pens here.
        if (penKindLabel(pen.kind).isEmpty())
            continue;
        // Widths as the pen dock reads them: a finite number, within 1 and the kind's most.
        const double most = pen.kind == PenKind::marker || pen.kind == PenKind::cover ? 100 : 20;
        // With a stored width of 35, a marker keeps 35 while a kind limited to 20 gets 20; 0.2
        // becomes 1. A missing, non-numeric or non-finite width leaves the default of 3 from
        // WritingPenChoice.
        if (const boost::json::value* width = map.if_contains("width"); width && width->is_number()) {
            const double w = width->to_number<double>();
            if (std::isfinite(w))
                pen.width = std::clamp(w, 1.0, most);
        }
        read.append(pen);
    }
    return read;
}

WritingChoiceRow::Options WritingSettings::penOptions(const std::vector<boost::json::object>& pens) {
    WritingChoiceRow::Options options;
    // Has to stay first: valueText() falls back on the first option, so an unknown pen id then
    // reads as this entry.
    options.append({QString::fromLatin1(kPreviousPen), QStringLiteral("直前に使ったペン")});
    for (const WritingPenChoice& pen : readPens(pens))
        options.append({pen.id, penKindLabel(pen.kind) + QStringLiteral("・") + QString::number(pen.width, 'f', 1)});
    return options;
}

// Tells an unset hand from a chosen one. Any stored value other than "left" reads as right-handed.
QString WritingSettings::handText(const std::optional<QString>& handedness) {
    if (!handedness)
        return QStringLiteral("未設定");
    return *handedness == u"left" ? QStringLiteral("左利き") : QStringLiteral("右利き");
}

WritingSettings::WritingSettings(std::function<void()> onChanged, QWidget* penOnly, NotesAppearance* appearance,
                                 QWidget* parent)
    : QWidget(parent), store_(appearance), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("writing-settings"));
    // Resolved once for building the rows. The callbacks call store() again when they run.
    NotesAppearance& prefs = this->store();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto group = [&](const QString& caption, const QList<QWidget*>& rows) {
        column->addWidget(settingsCaption(caption, this));
        column->addSpacing(4);
        column->addWidget(new SettingsRowGroup(rows, false, this));
        column->addSpacing(24);
    };

    // 1. How one writes.
    SettingsRowOptions hand;
    hand.key = QStringLiteral("writing-hand-row");
    hand.title = QStringLiteral("利き手とボタンの配置");
    hand.subtitle = handText(prefs.handedness);
    hand.icon = QStringLiteral("hand");
    hand.trailing = SettingsTrailing::Chevron;
    // The setup changes the hand in the store, not in this row, so the subtitle is read again once
    // the sheet has ended. store_ may be null here, which chooseWritingHand() takes as the
    // process's store.
    hand.onTap = [this] {
        const QPointer<WritingSettings> self(this);
        engine::whenDone(chooseWritingHand(this, false, store_), self, [self](QFuture<void>) { self->refresh(); });
    };
    handRow_ = new SettingsRow(hand);
    QList<QWidget*> first{handRow_};
    if (penOnly)
        first.append(penOnly);
    group(QStringLiteral("書き方"), first);

    // 2. The pen's buttons.
    const auto penValue = [&prefs]() -> QString {
        if (prefs.pencilShortcutPen) {
            for (const WritingPenChoice& pen : readPens(prefs.pens)) {
                if (pen.id == *prefs.pencilShortcutPen)
                    return pen.id;
            }
        }
        return QString::fromLatin1(kPreviousPen);
    };
    penRow_ = new WritingChoiceRow(QStringLiteral("pen"), QStringLiteral("切り替え先のペン"), penValue(),
                                   penOptions(prefs.pens), [this](const QString& value) {
                                       // kPreviousPen is a marker for the row only. It is stored
                                       // as an empty optional, which penValue turns back into the
                                       // marker when the page is next built.
                                       store().pencilShortcutPen =
                                           value == QLatin1String(kPreviousPen) ? std::nullopt : std::optional(value);
                                       changed();
                                   });
    eraserRow_ = new WritingChoiceRow(
        QStringLiteral("eraser"), QStringLiteral("切り替え先の消しゴム"), prefs.pencilShortcutEraser,
        {{QStringLiteral("stroke"), QStringLiteral("オブジェクト消しゴム")},
         {QStringLiteral("partial"), QStringLiteral("部分消しゴム")}},
        [this](const QString& value) {
            store().pencilShortcutEraser = value;
            changed();
        });
    group(QStringLiteral("Apple Pencil・ペンのボタン"), {penRow_, eraserRow_});

    // 3. Pressure.
    auto* pressureBox = new QWidget;
    auto* pressureColumn = new QVBoxLayout(pressureBox);
    pressureColumn->setContentsMargins(SettingsRow::kInset, 14, SettingsRow::kInset, 10);
    pressureColumn->setSpacing(4);
    pressureColumn->addWidget(smallText(QStringLiteral("筆圧カーブ"), 16, false, Qt::AlignLeft, pressureBox, 600));
    pressureColumn->addWidget(smallText(QStringLiteral("力のかけ方に合わせて、線の太さを調整"), 12, true, Qt::AlignLeft,
                                        pressureBox));
    // Takes the resolved store, since the control needs a non-null pointer even when no store was
    // passed to this page.
    pressure_ = new PressureCurveControl(&prefs, [this] { changed(); }, pressureBox);
    pressureColumn->addWidget(pressure_);
    group(QStringLiteral("筆圧"), {pressureBox});

    // 4. Placement and tidying.
    struct Switch {
        const char* field;
        QString title;
        QString subtitle;
        bool AppearanceValues::*member;
    };
    const Switch switches[] = {
        {"snapObjects", QStringLiteral("端点・中央・図形に吸着"), QStringLiteral("近くの目印に合わせて配置"),
         &AppearanceValues::snapObjects},
        {"snapGrid", QStringLiteral("方眼に吸着"), QStringLiteral("用紙の方眼に合わせて配置"), &AppearanceValues::snapGrid},
        {"mathConversion", QStringLiteral("美文字補正で数式を整える"),
         QStringLiteral("累乗・添字・記号を整理。変換前に確認できます"), &AppearanceValues::mathConversion},
    };
    QList<QWidget*> rows;
    for (const Switch& s : switches) {
        // Copied so that the callback can capture it by value; `switches` is a local array and is
        // gone when the user taps.
        auto member = s.member;
        auto* row = new SettingsSwitchRow(QStringLiteral("writing-switch-") + QString::fromLatin1(s.field), s.title,
                                          s.subtitle, prefs.*member, [this, member](bool value) {
                                              store().*member = value;
                                              changed();
                                          });
        switches_.append(row);
        rows.append(row);
    }
    group(QStringLiteral("配置と補正"), rows);
}

// Gives the passed store, or the process-wide one when none was passed.
NotesAppearance& WritingSettings::store() const { return store_ ? *store_ : NotesAppearance::instance(); }

void WritingSettings::changed() {
    if (onChanged_)
        onChanged_();
}

// Finds a row by its object name; `field` comes without the prefix, as in "snapGrid". Returns null
// for an unknown field.
SettingsSwitchRow* WritingSettings::switchRow(const QString& field) const {
    for (SettingsSwitchRow* row : switches_) {
        if (row->objectName() == QStringLiteral("writing-switch-") + field)
            return row;
    }
    return nullptr;
}

void WritingSettings::refresh() {
    handRow_->setSubtitle(handText(store().handedness));
    for (SettingsSwitchRow* row : switches_) {
        // Recovers the field from the row's name: "writing-switch-snapGrid" becomes "snapGrid".
        const QString field = row->objectName().mid(QStringLiteral("writing-switch-").size());
        const NotesAppearance& prefs = store();
        // The last branch takes every name other than the first two as mathConversion, so a switch
        // added to the constructor's table needs a case of its own here, or it would show the
        // wrong value.
        row->setValue(field == u"snapObjects" ? prefs.snapObjects
                      : field == u"snapGrid"  ? prefs.snapGrid
                                              : prefs.mathConversion);
    }
}

}  // namespace notes
