/*
 * Draws the cloud sync sheet and ties the Google Drive page to its controller. When the controller
 * signals a change, NotesDriveSyncPage reads it into a plain view and has cardFor build a new
 * NotesSyncCard, which takes the place of the old one. The flag for the open explanation is shared
 * between successive cards, so it survives the swap. Inside a card, SyncLayout places the parts by
 * hand around a centred status line. Presses travel back through callbacks, and an empty callback
 * means a disabled control. Before Drive sync is turned on, iCloud sync is turned off where it is
 * available.
 */
#include "library/NotesSyncCard.h"

#include "library/LibraryCloud.h"

#include "design/NotesCardTheme.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesIcon.h"
#include "design/NotesSheetConfirm.h"
#include "design/NotesStandardSheetHeader.h"
#include "design/SoftGlassPress.h"
#include "model/Library.h"
#include "shell/SettingsFlow.h"
#include "shell/SettingsRows.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesDialogActions.h"
#include "engine/Async.h"
#include "engine/Futures.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace notes {

namespace {

// On dark themes the accent is plain white instead of the scheme's primary colour, so whatever is
// drawn on top of it needs a dark colour there, as in NotesSyncAction::paintEvent.
QRgb accentOf(const QWidget* widget) {
    return series::SeriesTheme::isDark(widget) ? 0xFFFFFFFF : series::SeriesTheme::of(widget).colorScheme.primary;
}

// Callers cast the layout of the returned box to QVBoxLayout without a check, so it has to stay
// one. With a null parent the caller takes over the box.
QWidget* column(QWidget* parent, QMargins margins = {}) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return box;
}

// An indeterminate linear progress bar.
class SyncProgress : public QWidget {
public:
    explicit SyncProgress(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("sync-progress"));
        setFixedHeight(4);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            // The phase runs over the even numbers 0 to 98, so one sweep takes 50 ticks, about 800
            // ms at 16 ms each.
            phase_ = (phase_ + 2) % 100;
            update();
        });
        timer->start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = QColor::fromRgba(accentOf(this));
        QColor track = accent;
        track.setAlphaF(0.2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        painter.drawRoundedRect(rect(), 2, 2);
        const double w = width() * 0.35;
        // The bar enters from beyond the left edge and leaves past the right one. At a width of
        // 200 it is 70 wide: phase 0 puts it at -70, wholly hidden, and phase 50 at 65, the exact
        // middle. The intersection below cuts off what lies outside the track.
        const double x = (width() + w) * phase_ / 100.0 - w;
        painter.setBrush(accent);
        painter.drawRoundedRect(QRectF(x, 0, w, height()).intersected(QRectF(rect())), 2, 2);
    }

private:
    int phase_ = 0;
};

// "同期について": a dense row that opens the explanation below it.
class AboutRow : public QWidget {
public:
    // The open state lives in a flag shared with the caller, so a row built later with the same
    // flag starts as this one was left. The flag must not be null, since it is read without a
    // check.
    AboutRow(const QString& about, std::shared_ptr<bool> open, QWidget* parent = nullptr)
        : QWidget(parent), open_(std::move(open)) {
        setObjectName(QStringLiteral("sync-about"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        title_ = new SettingsText(QStringLiteral("同期について"), 13, 500, false, Qt::AlignLeft, this);
        title_->setMinimumHeight(40);
        title_->setCursor(Qt::PointingHandCursor);
        // The row watches its title for the mouse release, so a press on the explanation text does
        // not fold it away.
        title_->installEventFilter(this);
        layout->addWidget(title_);
        text_ = new SettingsText(about, 12, 400, true, Qt::AlignLeft, this);
        text_->setObjectName(QStringLiteral("sync-about-text"));
        text_->setContentsMargins(0, 0, 0, 12);
        text_->setVisible(*open_);
        layout->addWidget(text_);
    }

    bool open() const { return *open_; }
    void toggle() {
        *open_ = !*open_;
        text_->setVisible(*open_);
        // Showing or hiding the text does not redraw the chevron by itself; the row paints that,
        // and its direction depends on the flag.
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == title_ && event->type() == QEvent::MouseButtonRelease) {
            toggle();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        // The chevron at the end of the row.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgba(settingsMutedForeground(this)), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // 20 is half the title's minimum height of 40, so the chevron stays level with the title
        // when the text opens below it. It points up when open and down when closed.
        const QPointF c(width() - 10, 20);
        if (*open_)
            painter.drawPolyline(QPolygonF{c + QPointF(-5, 2.5), c + QPointF(0, -2.5), c + QPointF(5, 2.5)});
        else
            painter.drawPolyline(QPolygonF{c + QPointF(-5, -2.5), c + QPointF(0, 2.5), c + QPointF(5, -2.5)});
    }

private:
    std::shared_ptr<bool> open_;
    SettingsText* title_;
    SettingsText* text_;
};

// A text button of the footer's second row, disabled without an action.
class NotesSyncTextButton : public QWidget {
public:
    NotesSyncTextButton(const QString& label, std::function<void()> action, QWidget* parent)
        : QWidget(parent), label_(label), action_(std::move(action)) {
        setAccessibleName(label);
        // The action is fixed at construction, so whether the button is enabled never needs a
        // later update; a changed state gets a new button.
        setEnabled(bool(action_));
        setFixedHeight(40);
        if (action_)
            setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        QFont f = font();
        f.setPixelSize(15);
        // The 24 extra pixels leave 12 on either side of the centred label, so a label 45 wide
        // asks for 69.
        return {int(QFontMetricsF(f).horizontalAdvance(label_)) + 24, 40};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::Medium);
        painter.setFont(f);
        QColor color = QColor::fromRgba(accentOf(this));
        if (!action_)
            color.setAlphaF(0.4);
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignCenter, label_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so this test lets the user cancel by sliding off.
        if (action_ && rect().contains(event->position().toPoint()))
            action_();
    }

private:
    QString label_;
    std::function<void()> action_;
};

}  // namespace

// SyncServiceMark ------------------------------------------------------------------------

SyncServiceMark::SyncServiceMark(bool google, std::function<void()> action, const QString& label, QWidget* parent)
    : QWidget(parent), google_(google), action_(std::move(action)), label_(label) {
    setObjectName(google ? QStringLiteral("google-drive-service-mark") : QStringLiteral("icloud-service-mark"));
    // Only the Google mark acts as a button. The iCloud mark gets no tooltip, accessible name or
    // hand cursor, and mouseReleaseEvent ignores it even if an action was passed.
    if (google) {
        setToolTip(label);
        setAccessibleName(label);
        setEnabled(bool(action_));
        if (action_)
            setCursor(Qt::PointingHandCursor);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize SyncServiceMark::sizeHint() const { return {kBox, kBox}; }

// Runs the action without looking at google_ or the pointer; those tests belong to
// mouseReleaseEvent.
void SyncServiceMark::press() {
    if (action_)
        action_();
}

void SyncServiceMark::mouseReleaseEvent(QMouseEvent* event) {
    if (google_ && action_ && rect().contains(event->position().toPoint()))
        press();
}

void SyncServiceMark::paintCloud(QPainter& painter, const QRectF& box, bool google) {
    // A cloud of three lobes over a flat base.
    const double w = box.width();
    const double h = box.height();
    QPainterPath cloud;
    // The lobes overlap each other and the base. Qt's default odd-even rule would leave holes
    // where two shapes cross; the winding rule keeps those areas filled.
    cloud.setFillRule(Qt::WindingFill);
    const double base = box.top() + h * 0.78;
    cloud.addRoundedRect(QRectF(box.left() + w * 0.08, box.top() + h * 0.48, w * 0.84, base - (box.top() + h * 0.48)),
                         h * 0.15, h * 0.15);
    // Both radii of a lobe come from the width, so the lobes stay round even in a box that is not
    // square.
    cloud.addEllipse(QPointF(box.left() + w * 0.32, box.top() + h * 0.52), w * 0.17, w * 0.17);
    cloud.addEllipse(QPointF(box.left() + w * 0.55, box.top() + h * 0.42), w * 0.23, w * 0.23);
    cloud.addEllipse(QPointF(box.left() + w * 0.75, box.top() + h * 0.56), w * 0.15, w * 0.15);
    // Merges the overlapping shapes into one outline before the gradient is applied.
    cloud = cloud.simplified();
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    if (google) {
        gradient.setColorAt(0, QColor(0xFF8FA6BF));
        gradient.setColorAt(1, QColor(0xFF4F6A8A));
    } else {
        gradient.setColorAt(0, QColor(0xFF59BCFF));
        gradient.setColorAt(1, QColor(0xFF187AF2));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(cloud);
    if (!google)
        return;
    // Two arrows, up and down: the notebooks travel both ways.
    QPen arrow(QColor(0xFFFFFFFF), std::max(1.5, w * 0.045));
    // The stroke is 4.5 wide in a box of 100, but in the small mark's box of 20 the share would be
    // 0.9, so the floor of 1.5 keeps the arrows visible.
    arrow.setCapStyle(Qt::RoundCap);
    arrow.setJoinStyle(Qt::RoundJoin);
    painter.setPen(arrow);
    // In a box of 100 the arrows run from 42 to 70, which ends above the cloud's base at 78, with
    // the upward one at 44 and the downward one at 58 across.
    const double top = box.top() + h * 0.42;
    const double bottom = box.top() + h * 0.70;
    const double up = box.left() + w * 0.44;
    const double down = box.left() + w * 0.58;
    const double head = w * 0.06;
    painter.drawLine(QPointF(up, bottom), QPointF(up, top));
    painter.drawPolyline(QPolygonF{QPointF(up - head, top + head), QPointF(up, top), QPointF(up + head, top + head)});
    painter.drawLine(QPointF(down, top), QPointF(down, bottom));
    painter.drawPolyline(
        QPolygonF{QPointF(down - head, bottom - head), QPointF(down, bottom), QPointF(down + head, bottom - head)});
}

void SyncServiceMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double box = std::min(width(), height());
    // SyncLayout may give the mark less than kBox. The cloud then shrinks in the same proportion,
    // so its margin inside the widget keeps its share; at kBox the scale is 1.
    const double scale = box / kBox;
    const double size = (google_ ? kGoogleSize : kICloudSize) * scale;
    const QRectF mark((width() - size) / 2, (height() - size) / 2, size, size);
    paintCloud(painter, mark, google_);
}

// A class local to a member function has that member's access, so Small can call paintCloud. The
// widget has a fixed size but no size hint, which NotesSyncAction::resizeEvent allows for.
QWidget* SyncServiceMark::small(QWidget* parent) {
    class Small : public QWidget {
    public:
        explicit Small(QWidget* parent) : QWidget(parent) {
            setFixedSize(28, 28);
            setObjectName(QStringLiteral("google-drive-small-mark"));
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xFFFFFFFF));
            painter.drawRoundedRect(rect(), 8, 8);
            // 4 pixels off each side of 28 leave a box of 20 for the cloud on its white tile.
            paintCloud(painter, QRectF(rect()).adjusted(4, 4, -4, -4), true);
        }
    };
    return new Small(parent);
}

// NotesSyncAction -------------------------------------------------------------------------

NotesSyncAction::NotesSyncAction(const QString& label, QWidget* icon, std::function<void()> action, QWidget* parent)
    : QWidget(parent), label_(label), icon_(icon), action_(std::move(action)) {
    setAccessibleName(label);
    setEnabled(bool(action_));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    if (icon_) {
        // The button adopts the icon, so callers can pass one that has no parent yet.
        icon_->setParent(this);
        // Without this the icon would take the presses that land on it, and the middle of the
        // button would seem dead.
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (action_)
        setCursor(Qt::PointingHandCursor);
}

QSize NotesSyncAction::sizeHint() const { return {240, kHeight}; }

void NotesSyncAction::press() {
    if (action_)
        action_();
}

void NotesSyncAction::mouseReleaseEvent(QMouseEvent* event) {
    if (action_ && rect().contains(event->position().toPoint()))
        press();
}

// Centres the icon and label as one group. With a width of 300, an icon of 28 and a label of 112,
// the group is 28 + 10 + 112 = 150 wide, so the icon starts at 75. The font must match the one in
// paintEvent, or the group drifts off centre.
void NotesSyncAction::resizeEvent(QResizeEvent*) {
    if (!icon_)
        return;
    const QFontMetricsF metrics(font());
    QFont bold = font();
    bold.setPixelSize(16);
    bold.setWeight(QFont::DemiBold);
    const double text = QFontMetricsF(bold).horizontalAdvance(label_);
    // A plain fixed-size widget such as the small Drive mark has an invalid size hint, so its
    // actual size is used instead.
    const QSize is = icon_->sizeHint().isValid() ? icon_->sizeHint() : icon_->size();
    const double total = is.width() + 10 + text;
    icon_->setGeometry(int((width() - total) / 2), (height() - is.height()) / 2, is.width(), is.height());
}

// The colours are worked out at each paint, so a theme change needs no more than a repaint. Only a
// NotesIcon is recoloured, and only when its colour differs; the Drive mark fails the cast and
// keeps its own colours.
void NotesSyncAction::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = series::SeriesTheme::isDark(this);
    QColor fill = QColor::fromRgba(accentOf(this));
    QColor text = dark ? QColor(0xFF14212C) : QColor(0xFFFFFFFF);
    // Without an action the fill and the label both fade. The faded label colour also goes to a
    // named icon, so the two match.
    if (!action_) {
        fill.setAlphaF(0.35);
        text.setAlphaF(0.7);
    }
    // A named icon takes the label's colour.
    if (auto* named = qobject_cast<NotesIcon*>(icon_); named && named->color() != text.rgba())
        named->setColor(text.rgba());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    QFont bold = font();
    bold.setPixelSize(16);
    bold.setWeight(QFont::DemiBold);
    painter.setFont(bold);
    painter.setPen(text);
    // The label is centred in the button when it stands alone. With an icon it is left-aligned
    // from 10 pixels past the icon's edge, which is the gap resizeEvent counted on.
    QRectF area = QRectF(rect()).adjusted(20, 0, -20, 0);
    if (icon_)
        area.setLeft(icon_->geometry().right() + 10);
    painter.drawText(area, (icon_ ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, label_);
}

// SyncSummary ----------------------------------------------------------------------------

SyncSummary::SyncSummary(SyncSummaryValues values, QWidget* parent) : QWidget(parent), values_(std::move(values)) {
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Reads values_ from here on, because the parameter has been moved from.
    layout->addWidget(new SyncServiceMark(values_.google, values_.markAction, values_.markLabel, this), 0,
                      Qt::AlignHCenter);
    layout->addSpacing(24);
    auto* status = new SettingsText(values_.status, 16, 500, false, Qt::AlignHCenter, this);
    status->setObjectName(QStringLiteral("sync-status-label"));
    layout->addWidget(status);
    layout->addSpacing(24);
    layout->addWidget(controls(values_));
}

// The time is shown in the device's zone: 23:30 UTC reads 08:30 of the next day in Japan.
QString SyncSummary::lastSyncedText(const QDateTime& time) {
    return QStringLiteral("最終同期 ") + time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Builds the rows under the status line, without a parent, for the caller to adopt. A value that
// is not set adds neither its row nor its spacing. The status itself is left out, since both users
// of this method show it elsewhere.
QWidget* SyncSummary::controls(const SyncSummaryValues& values, std::shared_ptr<bool> aboutOpen) {
    if (!aboutOpen)
        aboutOpen = std::make_shared<bool>(false);
    QWidget* box = column(nullptr);
    box->setObjectName(QStringLiteral("sync-summary-controls"));
    auto* layout = static_cast<QVBoxLayout*>(box->layout());
    if (values.email) {
        auto* email = new SettingsText(*values.email, 13, 400, true, Qt::AlignHCenter, box);
        email->setObjectName(QStringLiteral("sync-email"));
        layout->addWidget(email);
        layout->addSpacing(12);
    }
    // An unset value means there is no switch at all, which differs from a switch that is off.
    if (values.switchValue) {
        auto* row = new SettingsSwitchRow(QStringLiteral("sync-auto"), QStringLiteral("自動で同期"), QString(),
                                          *values.switchValue, values.switchAction, box);
        // The switch is locked while a sync runs, so it cannot be flipped halfway through.
        row->setEnabled(!values.syncing);
        layout->addWidget(new SettingsRowGroup({row}, false, box));
    }
    if (values.lastSynced) {
        layout->addSpacing(8);
        auto* last = new SettingsText(lastSyncedText(*values.lastSynced), 12, 400, true, Qt::AlignHCenter, box);
        last->setObjectName(QStringLiteral("sync-last-synced"));
        layout->addWidget(last);
    }
    if (values.syncing) {
        layout->addSpacing(12);
        layout->addWidget(new SyncProgress(box));
    }
    layout->addSpacing(12);
    layout->addWidget(new AboutRow(values.about, aboutOpen, box));
    // The stretch must stay the last item: NotesSyncCard inserts its extra options just before it.
    layout->addStretch(1);
    return box;
}

// SyncLayout -----------------------------------------------------------------------------

SyncLayout::SyncLayout(QWidget* header, QWidget* logo, QWidget* status, QWidget* settings, QWidget* footer,
                       QWidget* parent)
    : QWidget(parent), header_(header), logo_(logo), status_(status), settings_(settings), footer_(footer) {
    setObjectName(QStringLiteral("sync-card-viewport"));
    // Later children are stacked above earlier ones, so this order keeps the header on top of
    // anything that reaches under it, and the settings at the bottom.
    for (QWidget* slot : {settings, footer, logo, status, header})
        slot->setParent(this);
}

// Called on each show and resize of the card, so unchanged values return early and skip a second
// layout pass.
void SyncLayout::setInsets(double bottomInset, double centreCompensation) {
    if (bottomInset == bottomInset_ && centreCompensation == centreCompensation_)
        return;
    bottomInset_ = bottomInset;
    centreCompensation_ = centreCompensation;
    place();
}

void SyncLayout::resizeEvent(QResizeEvent*) { place(); }

// The status line is the anchor: the logo is fitted above it and the settings below it, down to
// the footer. Of the parts, the settings give up their height first as the space shrinks, since
// they sit in a scroll area.
void SyncLayout::place() {
    const double w = width();
    const double h = height();
    header_->setGeometry(0, 0, int(w), kHeader);
    const int footerHeight = footer_->sizeHint().height();
    // The footer sits at the bottom above the inset: a height of 660, no inset and a footer of 120
    // put it at 540. In a very low window it stops at the header's lower edge instead of covering
    // it.
    const double footerTop = std::max<double>(kHeader, h - bottomInset_ - footerHeight);
    footer_->setGeometry(0, int(footerTop), int(w), footerHeight);
    // The column keeps 20 pixels free on each side and is at most 400 wide: 360 gives 320, 500
    // gives 400, and below 40 it is 0, never negative.
    const double c = std::clamp(w - 40, 0.0, 400.0);
    const int statusHeight = status_->hasHeightForWidth() ? status_->heightForWidth(int(c)) : status_->sizeHint().height();
    const double statusWidth = std::min<double>(c, std::max(status_->sizeHint().width(), 0));
    const double t = (h - statusHeight) / 2 + centreCompensation_;
    // Centres the status within the column. For a window of 500, a column of 400 and a text of
    // 150, the left edge is 50 + 125 = 175, which leaves 175 on the right too.
    status_->setGeometry(int((w - c) / 2 + (c - statusWidth) / 2), int(t), int(statusWidth), statusHeight);
    // 36 is the 12 kept below the header plus at least 24 above the status. The result is held
    // between 44 and 128, then cut further by the column width and the mark's own hint.
    const double logoMax = std::clamp(t - kHeader - 36, 44.0, 128.0);
    const double logo = std::min<double>({logoMax, c, double(logo_->sizeHint().height())});
    // With enough room the logo ends 48 above the status. When space is tight it starts 12 below
    // the header instead, and that gap closes to 24.
    logo_->setGeometry(int((w - logo) / 2), int(std::max(kHeader + 12.0, t - 48 - logo)), int(logo), int(logo));
    const double settingsTop = t + statusHeight + 24;
    // With the status at 320 and 20 high, the settings start at 364. A footer at 540 leaves them
    // 540 - 364 - 16 = 160. Without room they get a height of 0.
    const double settingsHeight = std::max(0.0, footerTop - settingsTop - 16);
    settings_->setGeometry(int((w - c) / 2), int(settingsTop), int(c), int(settingsHeight));
}

// NotesSyncCard -------------------------------------------------------------------------

NotesSyncCard::NotesSyncCard(const QString& title, std::function<void()> close, const SyncSummaryValues& summary,
                             QList<QWidget*> actions, QList<QWidget*> options, std::shared_ptr<bool> aboutOpen,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sync-card"));
    // The close button and the done button share one callback. There is nothing to confirm or
    // discard, because the switch and the buttons act as soon as they are used.
    auto* header = NotesStandardSheetHeader::withTitle(
        title, NotesStandardSheetHeader::closeButton(QStringLiteral("閉じる"), close),
        new NotesSheetConfirm(close, QStringLiteral("完了"), QStringLiteral("sync-done")));
    header->setObjectName(QStringLiteral("sync-card-header"));
    auto* logo = new SyncServiceMark(summary.google, summary.markAction, summary.markLabel);
    auto* status = new SettingsText(summary.status, 16, 500, false, Qt::AlignHCenter);
    status->setObjectName(QStringLiteral("sync-status-label"));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sync-options-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the scroll area nor its viewport fills its background, so the card's own colour
    // shows through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    QWidget* content = SyncSummary::controls(summary, std::move(aboutOpen));
    auto* contentLayout = static_cast<QVBoxLayout*>(content->layout());
    for (QWidget* option : options)
        contentLayout->insertWidget(contentLayout->count() - 1, option);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turned it on

    QWidget* footer = column(nullptr, QMargins(20, 0, 20, 16));
    footer->setObjectName(QStringLiteral("sync-card-footer"));
    footer->layout()->addWidget(new series::SeriesDialogActions(actions, footer));

    // The parts above were made without a parent; SyncLayout adopts them here.
    layout_ = new SyncLayout(header, logo, status, scroll, footer);
    auto* theme = new NotesCardTheme(layout_, std::nullopt, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(theme);
}

void NotesSyncCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(notesFormSheetColor(this));
    // On wide windows the card is a dialog with rounded corners.
    const double radius = notesPhone(this) ? 0 : 24;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

// The phone test and the insets depend on where the card is shown, so they are read again here and
// not in the constructor. Only a phone layout keeps clear of the bottom padding.
void NotesSyncCard::showEvent(QShowEvent*) {
    layout_->setInsets(notesPhone(this) ? series::SeriesMedia::of(this).padding.bottom() : 0,
                       notesSheetCenterCompensation(this));
}

void NotesSyncCard::resizeEvent(QResizeEvent*) {
    layout_->setInsets(notesPhone(this) ? series::SeriesMedia::of(this).padding.bottom() : 0,
                       notesSheetCenterCompensation(this));
    // The content keeps to the pixels wholly inside the rounded corners, so the header's
    // band does not show square corners over the card's anti-aliased ones.
    if (QWidget* content = layout_->parentWidget()) {
        if (notesPhone(this)) {
            content->clearMask();
        } else {
            // A mask works in whole pixels, hence the half-pixel inset. The radius of 23.5 is the
            // painted 24 less that inset, so both arcs share a centre; change it together with the
            // radius in paintEvent.
            QPainterPath inside;
            inside.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 23.5, 23.5);
            content->setMask(QRegion(inside.toFillPolygon().toPolygon()));
        }
    }
}

// The Drive page --------------------------------------------------------------------------

const QString NotesDriveSyncPage::kTitle = QStringLiteral("Google Drive同期");
// The text tells the user that automatic sync runs through either iCloud or Drive. connectAction
// and switchAction carry that out, so the wording and those two methods must change together.
const QString NotesDriveSyncPage::kAbout = QStringLiteral(
    "非表示ノートを含むノート・写真・PDF・録音を、Quillvane専用の領域に保存します。編集中・起動時・アプリに戻った時に自動同"
    "期します。iCloudとの自動同期はどちらか一方です。連携を解除しても端末のノートは残ります。");

NotesDriveSyncPage::NotesDriveSyncPage(NotesDriveSync* controller, QPointer<Library> library, QWidget* parent)
    : QWidget(parent), controller_(controller), library_(std::move(library)) {
    setObjectName(QStringLiteral("drive-sync-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page is the connection's context, so the connection ends with the page. Without a
    // controller the page stays empty, because rebuild returns at once.
    if (controller_)
        QObject::connect(controller_.data(), &NotesDriveSync::changed, this, [this] { rebuild(); });
    rebuild();
}

// Inside the settings flow, with a page to return to, this goes back one step; otherwise the page
// was opened as a sheet and the sheet is popped.
void NotesDriveSyncPage::close() {
    if (NotesSettingsFlow* flow = NotesSettingsFlow::of(this); flow && flow->depth() > 0)
        flow->back();
    else
        notesPopSheet(this);
}

// Runs for the first connection and for the reconnect button alike. iCloud sync goes off first,
// then Drive connects, and iCloud comes back if Drive did not end up enabled. The steps hold
// guarded pointers, not the page, so they carry on if the page is closed meanwhile.
void NotesDriveSyncPage::connectAction() {
    if (!controller_)
        return;
    NotesICloud* icloud = NotesICloud::of(library_.data());
    // Remembered before iCloud is switched off, since its state can no longer tell afterwards. A
    // missing library counts as off, which also guards the dereference below.
    const bool icloudWasOn = icloud && icloud->enabled() && library_;
    const QPointer<NotesDriveSyncPage> self(this);
    const QPointer<NotesICloud> cloud(icloud);
    const QPointer<NotesDriveSync> drive(controller_);
    const QPointer<Library> library(library_);
    auto connectDrive = [drive, cloud, library, icloudWasOn] {
        if (!drive)
            return;
        engine::whenDone(drive->connect(), drive, [drive, cloud, library, icloudWasOn](QFuture<void>) {
            // Success is read from enabled() and not from the finished future, so a connection
            // that ends without enabling Drive gives iCloud back. If iCloud was off before, it
            // stays off.
            if (drive && !drive->enabled() && icloudWasOn && cloud && library)
                engine::startDetached(cloud->setEnabled(true, *library));
        });
    };
    if (icloudWasOn)
        engine::whenDone(icloud->setEnabled(false, *library_), cloud, [connectDrive](QFuture<void>) { connectDrive(); });
    else
        connectDrive();
}

// Turning on waits for iCloud to be switched off before Drive is enabled, so the two are not
// started side by side. Turning off leaves iCloud alone and goes straight to Drive.
void NotesDriveSyncPage::switchAction(bool on) {
    if (!controller_)
        return;
    const QPointer<NotesDriveSync> drive(controller_);
    NotesICloud* icloud = NotesICloud::of(library_.data());
    if (on && icloud && library_) {
        engine::whenDone(icloud->setEnabled(false, *library_), drive, [drive, on](QFuture<void>) {
            if (drive)
                engine::startDetached(drive->setEnabled(on));
        });
        return;
    }
    engine::startDetached(controller_->setEnabled(on));
}

// Builds the card from plain values and callbacks alone, without touching the controller, so a
// given view and set of actions is all it depends on.
NotesSyncCard* NotesDriveSyncPage::cardFor(const DriveSyncView& view, const DriveSyncPageActions& actions,
                                           std::shared_ptr<bool> aboutOpen, QWidget* parent) {
    // The primary action: none while busy, else connect, or sync while automatic sync is on.
    std::function<void()> primary;
    if (!view.syncing) {
        if (!view.connected)
            primary = actions.connect;
        else if (view.enabled)
            primary = actions.sync;
    }
    SyncSummaryValues values;
    values.google = true;
    // The large mark and the main button share this action, so they are enabled and disabled
    // together.
    values.markAction = primary;
    values.markLabel = view.connected ? QStringLiteral("Google Driveに同期") : QStringLiteral("Google Driveを連携");
    values.status = view.status;
    values.about = kAbout;
    values.syncing = view.syncing;
    values.email = view.email;
    // Before an account is connected the value stays unset, and the controls leave the switch out.
    if (view.connected)
        values.switchValue = view.enabled;
    values.switchAction = actions.setEnabled;
    values.lastSynced = view.lastSynced;

    QWidget* actionColumn = column(nullptr);
    actionColumn->setObjectName(QStringLiteral("sync-actions"));
    auto* actionLayout = static_cast<QVBoxLayout*>(actionColumn->layout());
    auto* main = view.connected
                     ? new NotesSyncAction(QStringLiteral("今すぐ同期"),
                                           new NotesIcon(QStringLiteral("sync"), std::nullopt, false, 24), primary)
                     : new NotesSyncAction(QStringLiteral("Google Driveを連携"), SyncServiceMark::small(), primary);
    main->setObjectName(view.connected ? QStringLiteral("sync-now") : QStringLiteral("sync-connect"));
    // The press effect follows hasAction, so a busy or switched-off button does not react to the
    // finger.
    actionLayout->addWidget(new SoftGlassPress(main, main->hasAction(), actionColumn));
    if (view.connected) {
        QWidget* row = new QWidget(actionColumn);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 0);
        rowLayout->setSpacing(24);
        rowLayout->addStretch(1);
        // During a sync each button gets an empty action, which disables and pales it while it
        // keeps its place in the row.
        auto textButton = [&](const QString& label, const QString& key, const std::function<void()>& action) {
            auto* button = new NotesSyncTextButton(label, view.syncing ? std::function<void()>() : action, row);
            button->setObjectName(key);
            rowLayout->addWidget(button);
        };
        textButton(QStringLiteral("再接続"), QStringLiteral("sync-reconnect"), actions.connect);
        textButton(QStringLiteral("連携を解除"), QStringLiteral("sync-disconnect"), actions.disconnect);
        rowLayout->addStretch(1);
        actionLayout->addWidget(row);
    }
    return new NotesSyncCard(kTitle, actions.close, values, {actionColumn}, {}, std::move(aboutOpen), parent);
}

// Copies the controller's present state into a view and swaps in a fresh card. It runs once from
// the constructor and again on each change signal.
void NotesDriveSyncPage::rebuild() {
    if (!controller_)
        return;
    const NotesDriveSync& drive = *controller_;
    DriveSyncView view;
    view.connected = drive.account().has_value();
    view.enabled = drive.enabled();
    view.syncing = drive.syncing();
    view.status = drive.status();
    view.email = drive.email();
    view.lastSynced = drive.lastSynced();
    // The callbacks are copied into the card's widgets, so they hold a guarded pointer and do
    // nothing once the page is gone.
    const QPointer<NotesDriveSyncPage> self(this);
    DriveSyncPageActions actions;
    actions.connect = [self] {
        if (self)
            self->connectAction();
    };
    actions.sync = [self] {
        if (self && self->controller_)
            engine::startDetached(self->controller_->sync());
    };
    actions.disconnect = [self] {
        if (self && self->controller_)
            engine::startDetached(self->controller_->disconnect());
    };
    actions.setEnabled = [self](bool on) {
        if (self)
            self->switchAction(on);
    };
    actions.close = [self] {
        if (self)
            self->close();
    };
    // The same aboutOpen_ goes to each new card, so an opened explanation does not fold up when a
    // sync starts or ends.
    NotesSyncCard* card = cardFor(view, actions, aboutOpen_, this);
    if (card_) {
        // replaceWidget hands back the old layout item, which now belongs to the caller; deleting
        // it does not delete the card.
        delete layout()->replaceWidget(card_, card);
        card_->hide();
        // Deletion waits for the event loop, because a change signal can arrive while a button of
        // the old card is still inside its own release handler.
        card_->deleteLater();
    } else {
        layout()->addWidget(card);
    }
    card_ = card;
}

// The future finishes when the page is closed, not when a sync is done. Without a controller or a
// context nothing opens and it is finished from the start.
QFuture<void> showNotesDriveSync(QWidget* context, Library* library) {
    NotesDriveSync* controller = NotesDriveSync::of(library);
    if (!controller || !context)
        return engine::readyFuture();
    const QPointer<NotesDriveSync> held(controller);
    const QPointer<Library> lib(library);
    auto promise = engine::startedPromise<void>();
    // Inside the settings flow the page fills it; elsewhere it is a settings card.
    const bool inFlow = NotesSettingsFlow::of(context) != nullptr;
    const QFuture<QVariant> shown = showNotesSettingsPage(
        context,
        [held, lib, inFlow]() -> QWidget* {
            // The guarded controller is read only when the page is built; if it has gone by then,
            // the page gets null and stays empty.
            auto* page = new NotesDriveSyncPage(held.data(), lib);
            if (inFlow)
                return page;
            return new NotesSettingsCardSize(page);
        },
        NotesSettingsPageOptions{.fullPage = true});
    // Drops the page's QVariant result, as callers here wait only for the closing.
    engine::whenDone(shown, [promise](QFuture<QVariant>) { promise->finish(); });
    return promise->future();
}

QFuture<void> showNotesICloudSync(QWidget*, Library* library) {
    (void)NotesICloud::of(library);
    return engine::readyFuture();
}

}  // namespace notes
