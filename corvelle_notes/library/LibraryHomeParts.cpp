/*
 * Draws the small controls of the library screen by hand and turns clicks on them into callbacks.
 * The widgets get their look, child widgets and handlers at construction, adopt those children by
 * reparenting, place them by hand and paint the rest in colours derived mostly from
 * libraryForeground. Clicks fall through the mouse-transparent icons to the pill button around
 * them, which runs its handler; the layout switch and the search frame are built from such
 * buttons. Measuring, placing and painting repeat the same paddings and gaps, so a change to one
 * of these numbers has to be made in all three.
 */
#include "library/LibraryHomeParts.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "design/NotesIcon.h"
#include "library/LibraryFont.h"
#include "library/LibraryForeground.h"
#include "library/LibraryHomeLayout.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace notes {

namespace {

bool isDark(const QWidget* widget) { return series::SeriesTheme::isDark(widget); }

}  // namespace

// LibraryGlyph ------------------------------------------------------------------------

LibraryGlyph::LibraryGlyph(const QString& name, std::optional<QRgb> color, double size, QWidget* parent)
    : QWidget(parent), name_(name), color_(color), size_(size) {
    // Lets a click on the glyph reach the button or frame it sits in.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Reads size_, so it relies on the initialiser list having run; a fractional size is rounded
    // up, 18.5 to 19, so that the strokes aren't cut off.
    setFixedSize(sizeHint());
}

void LibraryGlyph::setColor(std::optional<QRgb> color) {
    color_ = color;
    update();
}

QSize LibraryGlyph::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void LibraryGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without a colour of its own the glyph looks the foreground up at every paint instead of
    // storing it, so the next repaint picks up a change.
    const QColor color = color_ ? QColor::fromRgba(*color_) : libraryForeground(this);
    paintGlyph(painter, name_, QRectF(rect()), color);
}

// Strokes one named glyph centred in the box. The painter comes back with its transform, pen,
// brush and font as they were, which lets LibraryNavRow draw its check mark in the middle of its
// own painting. A name that matches no branch draws nothing.
void LibraryGlyph::paintGlyph(QPainter& painter, const QString& name, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24-unit grid.
    const double s = std::min(box.width(), box.height()) / 24.0;
    // Puts grid point (12, 12) on the centre of the box. The translation has to come before the
    // scaling, since its offset is already in box units: a 40 by 24 box gives s = 1 and a grid
    // origin 8 to the right, not a stretched glyph.
    painter.translate(box.center() - QPointF(12 * s, 12 * s));
    painter.scale(s, s);
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (name == QLatin1String("search")) {
        painter.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        painter.drawLine(QPointF(15.5, 15.5), QPointF(20.5, 20.5));
    } else if (name == QLatin1String("clock")) {
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
    } else if (name == QLatin1String("sort-az")) {
        QFont font = painter.font();
        // Counts in grid units, like the pen width, because the painter is already scaled: in a 48
        // box the letters come out 20 high.
        font.setPixelSize(10);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(1, 1, 12, 11), Qt::AlignCenter, QStringLiteral("A"));
        painter.drawText(QRectF(1, 12, 12, 11), Qt::AlignCenter, QStringLiteral("Z"));
        painter.drawLine(QPointF(18, 4), QPointF(18, 20));
        painter.drawPolyline(QPolygonF({QPointF(15, 17), QPointF(18, 20.5), QPointF(21, 17)}));
    } else if (name == QLatin1String("menu")) {
        for (double y : {6.5, 12.0, 17.5})
            painter.drawLine(QPointF(4, y), QPointF(20, y));
    } else if (name == QLatin1String("delete-forever")) {
        painter.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        painter.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        QPainterPath bin;
        bin.moveTo(6, 6.5);
        bin.lineTo(7, 20.5);
        bin.lineTo(17, 20.5);
        bin.lineTo(18, 6.5);
        painter.drawPath(bin);
        painter.drawLine(QPointF(9.5, 11), QPointF(14.5, 16));
        painter.drawLine(QPointF(14.5, 11), QPointF(9.5, 16));
    } else if (name == QLatin1String("chevron-down")) {
        painter.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
    } else if (name == QLatin1String("chevron-left")) {
        painter.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
    } else if (name == QLatin1String("close")) {
        painter.drawLine(QPointF(6, 6), QPointF(18, 18));
        painter.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (name == QLatin1String("check")) {
        pen.setWidthF(2.4);
        // The painter keeps its own copy of a pen, so the heavier width takes effect only once the
        // pen is set again.
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
    }
    painter.restore();
}

// LibraryPillButton ---------------------------------------------------------------------

LibraryPillButton::LibraryPillButton(QWidget* icon, Options options, QWidget* parent)
    : QWidget(parent), icon_(icon), options_(std::move(options)) {
    if (!options_.key.isEmpty())
        setObjectName(options_.key);
    if (icon_) {
        // The button becomes the icon's Qt parent and so deletes it with itself; callers hand over
        // an icon they don't own elsewhere.
        icon_->setParent(this);
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Only these two icon types are recoloured to match the label; another widget keeps its
        // own colours. options_ must already be filled, as contentColor() reads it.
        if (auto* glyph = qobject_cast<LibraryGlyph*>(icon_.data()))
            glyph->setColor(contentColor().rgba());
        else if (auto* notesIcon = qobject_cast<NotesIcon*>(icon_.data()))
            notesIcon->setColor(contentColor().rgba());
    }
    setToolTip(options_.tooltip);
    setAccessibleName(options_.text.isEmpty() ? options_.tooltip : options_.text);
    // A button without a handler is disabled from the start, which also makes it paint at 0.4
    // opacity.
    setEnabled(bool(options_.onPressed));
    setCursor(Qt::PointingHandCursor);
    // The button can be reached with Tab, but a click on it leaves the focus where it was, for
    // example in a text field.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(int(options_.height));
}

// The first match wins: a fill forces white even when a colour or the destructive flag is set, an
// explicit colour beats the destructive red, and the foreground is the fallback.
QColor LibraryPillButton::contentColor() const {
    if (options_.fill)
        return Qt::white;
    if (options_.color)
        return QColor::fromRgba(*options_.color);
    if (options_.destructive)
        return QColor::fromRgba(library_home::kRed);
    return libraryForeground(this);
}

void LibraryPillButton::press() {
    if (options_.onPressed && isEnabled())
        options_.onPressed();
}

// Adds up padding, icon, gap and text, measured in the same font that paintEvent uses. A boxed
// button with an 18 icon and 40 of text needs 24 + 18 + 6 + 40 = 88.
QSize LibraryPillButton::sizeHint() const {
    const double pad = options_.boxed || options_.fill ? 12 : 4;
    double width = 2 * pad;
    if (icon_)
        width += icon_->sizeHint().width();
    if (!options_.text.isEmpty()) {
        const QFontMetricsF metrics(libraryFont(font(), options_.fontSize, QFont::DemiBold));
        width += metrics.horizontalAdvance(options_.text) + (icon_ ? 6 : 0);
    }
    // Keeps an icon-only button at least as wide as it is high: unboxed with an 18 icon the sum is
    // 26, so a height of 32 makes it 32 by 32.
    if (options_.text.isEmpty())
        width = std::max(width, options_.height);
    return QSize(int(std::ceil(width)), int(options_.height));
}

void LibraryPillButton::resizeEvent(QResizeEvent*) {
    if (!icon_)
        return;
    const QSize iconSize = icon_->sizeHint();
    const int y = (height() - iconSize.height()) / 2;
    if (options_.text.isEmpty()) {
        icon_->setGeometry((width() - iconSize.width()) / 2, y, iconSize.width(), iconSize.height());
        return;
    }
    const int pad = options_.boxed || options_.fill ? 12 : 4;
    // With the icon after the text, a boxed 88 wide button puts an 18 icon at 88 - 12 - 18 = 58;
    // paintEvent ends the text at 52, which leaves the gap of 6.
    const int x = options_.iconAfter ? width() - pad - iconSize.width() : pad;
    icon_->setGeometry(x, y, iconSize.width(), iconSize.height());
}

void LibraryPillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    // Half a pixel in on each side, so that the antialiased edge stays inside the widget; half the
    // height as radius rounds the ends fully.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    if (options_.fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(*options_.fill));
        painter.drawRoundedRect(box, radius, radius);
    } else if (options_.boxed) {
        // Boxed buttons always show a faint tint that deepens while pressed; plain ones show a
        // tint only while pressed, and filled ones don't change.
        QColor fill = libraryForeground(this);
        fill.setAlphaF(pressed_ ? 0.16 : 0.07);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
    } else if (pressed_) {
        QColor fill = libraryForeground(this);
        fill.setAlphaF(0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
    }
    if (options_.text.isEmpty())
        return;
    const int pad = options_.boxed || options_.fill ? 12 : 4;
    QRectF text = QRectF(rect()).adjusted(pad, 0, -pad, 0);
    if (icon_) {
        const double shift = icon_->sizeHint().width() + 6;
        text = options_.iconAfter ? text.adjusted(0, 0, -shift, 0) : text.adjusted(shift, 0, 0, 0);
    }
    painter.setFont(libraryFont(font(), options_.fontSize, QFont::DemiBold));
    painter.setPen(contentColor());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, options_.text);
}

void LibraryPillButton::mousePressEvent(QMouseEvent* event) {
    // Other buttons don't arm the press. The base handler isn't called, and it would ignore the
    // event, so the press doesn't travel on to the parent.
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    update();
}

void LibraryPillButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool was = pressed_;
    pressed_ = false;
    update();
    // Fires only for a left press that began here and ends inside, so dragging off cancels it. The
    // handler runs last, after the pressed look is cleared, and nothing here touches the button
    // afterwards.
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

// LibraryNavRow -------------------------------------------------------------------------

LibraryNavRow::LibraryNavRow(const QString& label, const QString& icon, bool filledIcon, QRgb symbolColor,
                             bool current, QRgb checkColor, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), label_(label), icon_(icon), filledIcon_(filledIcon), symbol_(symbolColor), current_(current),
      check_(checkColor), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("library-destination-") + label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kHeight);
}

void LibraryNavRow::tap() {
    // A row may be built without a handler; tapping it then does nothing.
    if (onTap_)
        onTap_();
}

QSize LibraryNavRow::sizeHint() const { return QSize(240, kHeight); }

void LibraryNavRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (current_) {
        QColor fill = libraryForeground(this);
        fill.setAlphaF(0.07);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The 2 left free above and below keep the highlights of two touching rows 4 apart.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 12, 12);
    }
    const QRectF symbol(10, (height() - kSymbol) / 2.0, kSymbol, kSymbol);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(symbol_));
    painter.drawRoundedRect(symbol, 8, 8);
    // Renders for the device's pixel ratio and then draws into a 20 by 20 logical box, so the icon
    // keeps its place and size on high-density screens.
    const QImage image = NotesIcon::render(icon_, 20, 0xFFFFFFFF, filledIcon_, painter.device()->devicePixelRatioF());
    painter.drawImage(QRectF(symbol.center() - QPointF(10, 10), QSizeF(20, 20)), image);

    // The check mark starts 32 from the right edge; reserving 36 keeps 4 between it and the label.
    // Other rows need only a margin.
    const double checkRoom = current_ ? 36 : 8;
    const QRectF text(symbol.right() + 12, 0, width() - symbol.right() - 12 - checkRoom, height());
    // Has to come before the label is elided: fontMetrics() measures with the painter's current
    // font, and the current row's bold text is wider.
    painter.setFont(libraryFont(font(), 15, current_ ? QFont::Bold : QFont::DemiBold));
    painter.setPen(libraryForeground(this));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(label_, Qt::ElideRight, int(text.width())));
    if (current_)
        LibraryGlyph::paintGlyph(painter, QStringLiteral("check"), QRectF(width() - 32, (height() - 20) / 2.0, 20, 20),
                                 QColor::fromRgba(check_));
}

void LibraryNavRow::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release, so a press can be dropped by moving off the row first.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

// LibraryLayoutSwitch ---------------------------------------------------------------------

LibraryLayoutSwitch::LibraryLayoutSwitch(bool listLayout, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("library-layout-switch"));
    // Builds one half of the switch; the half that matches listLayout gets the fill, and with it a
    // white icon.
    auto make = [&](bool list) {
        const bool active = list == listLayout;
        LibraryPillButton::Options options;
        options.tooltip = list ? QStringLiteral("一覧表示") : QStringLiteral("カード表示");
        options.key = list ? QStringLiteral("library-layout-list") : QStringLiteral("library-layout-cards");
        // Each handler holds its own copy of onChanged, since the constructor's argument is gone
        // by the time of a click. The wrapper is never empty, so both halves are enabled and
        // callers must pass a callable onChanged. Pressing the half that is already active reports
        // its value again.
        options.onPressed = [onChanged, list] { onChanged(list); };
        options.boxed = false;
        options.height = 32;
        if (active)
            options.fill = library_home::kPrimaryColor;
        auto* icon = new NotesIcon(list ? QStringLiteral("view-list") : QStringLiteral("all-notes"), std::nullopt,
                                   false, 18);
        auto* button = new LibraryPillButton(icon, options, this);
        button->setFixedWidth(40);
        return button;
    };
    cards_ = make(false);
    list_ = make(true);
    // Two 40 by 32 buttons side by side with a margin of 4 all round: 4 + 40 + 40 + 4 = 88 wide
    // and 4 + 32 + 4 = 40 high.
    setFixedSize(2 * 40 + 8, 40);
    cards_->move(4, 4);
    list_->move(44, 4);
}

void LibraryLayoutSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = libraryForeground(this);
    fill.setAlphaF(0.07);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

// LibrarySearchFrame --------------------------------------------------------------------

LibrarySearchFrame::LibrarySearchFrame(QLineEdit* field, std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), field_(field) {
    setObjectName(QStringLiteral("library-search-frame"));
    glyph_ = new LibraryGlyph(QStringLiteral("search"), std::nullopt, 20, this);
    if (field_) {
        // The frame is now the field's Qt parent and deletes it with itself; a field that is to
        // outlive the frame must be given another parent first.
        field_->setParent(this);
        // Without its own border and background the field lets the rounded box painted by the
        // frame show through.
        field_->setFrame(false);
        QPalette palette = field_->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, libraryForeground(this));
        QColor hint = libraryForeground(this);
        hint.setAlphaF(0.5);
        palette.setColor(QPalette::PlaceholderText, hint);
        field_->setPalette(palette);
        field_->setFont(libraryFont(font(), 15));
        // Changing the parent hides a widget, so a field that was visible before would stay hidden
        // without this.
        field_->show();
    }
    LibraryPillButton::Options options;
    options.tooltip = QStringLiteral("検索をクリア");
    options.key = QStringLiteral("library-search-clear");
    options.onPressed = std::move(onClear);
    options.boxed = false;
    options.height = 32;
    clear_ = new LibraryPillButton(new LibraryGlyph(QStringLiteral("close"), std::nullopt, 18), options, this);
    setFixedHeight(44);
    // Comes last because it needs clear_; it sets the button's first visibility from text the
    // field may already hold.
    refresh();
}

// Shows the clear button only while there is text to clear. The constructor connects none of the
// field's signals, so the button follows the text only when this is called.
void LibrarySearchFrame::refresh() { clear_->setVisible(field_ && !field_->text().isEmpty()); }

QSize LibrarySearchFrame::sizeHint() const { return QSize(320, 44); }

void LibrarySearchFrame::resizeEvent(QResizeEvent*) {
    glyph_->move(14, (height() - glyph_->height()) / 2);
    clear_->setGeometry(width() - 40, (height() - 32) / 2, 32, 32);
    // The left 44 hold the glyph (14 to 34) and a gap of 10, the right 44 the button and its
    // margins; a 320 wide frame leaves 232 for the field. max guards against a negative width in a
    // very narrow frame.
    if (field_)
        field_->setGeometry(44, 4, std::max(0, width() - 44 - 44), height() - 8);
}

void LibrarySearchFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = libraryForeground(this);
    fill.setAlphaF(isDark(this) ? 0.12 : 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
}

// LibraryProgress ---------------------------------------------------------------------

LibraryProgress::LibraryProgress(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setObjectName(kind == Kind::Spinner ? QStringLiteral("library-spinner") : QStringLiteral("library-progress"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_ = new QTimer(this);
    timer_->setInterval(33);
    connect(timer_, &QTimer::timeout, this, [this] {
        // One cycle is 60 steps of 33 ms, about two seconds. Both drawings below count on 60
        // steps, so the number can't be changed here alone.
        phase_ = (phase_ + 1) % 60;
        update();
    });
    timer_->start();
    if (kind == Kind::Bar)
        setFixedHeight(3);
}

QSize LibraryProgress::sizeHint() const { return kind_ == Kind::Bar ? QSize(200, 3) : QSize(36, 36); }

void LibraryProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = libraryForeground(this);
    if (kind_ == Kind::Bar) {
        QColor track = color;
        track.setAlphaF(0.15);
        painter.fillRect(rect(), track);
        const double t = phase_ / 60.0;
        const double w = width() * 0.35;
        // The piece starts just outside the left edge and leaves on the right, which hides the
        // jump back to phase 0: at width 200 it is 70 wide and travels from -70 to about 195.
        painter.fillRect(QRectF(-w + t * (width() + w), 0, w, height()), color);
        return;
    }
    // The margin of 3 on each side leaves room for the half of the 3 wide pen that falls outside
    // the arc's box.
    const double side = std::min(width(), height()) - 6;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, counterclockwise, so the minus sign turns it
    // clockwise. At 6 degrees a step, 60 steps make a full turn and the wrap is seamless; the span
    // of 270 leaves a quarter open.
    painter.drawArc(box, -phase_ * 6 * 16, 270 * 16);
}

// LibraryEmptyState -------------------------------------------------------------------

LibraryEmptyState::LibraryEmptyState(QWidget* icon, const QString& text, QWidget* button, QWidget* parent)
    : QWidget(parent), text_(text), icon_(icon), button_(button) {
    setObjectName(QStringLiteral("library-empty"));
    if (icon_) {
        icon_->setParent(this);
        icon_->setObjectName(QStringLiteral("library-empty-icon"));
    }
    if (button_)
        button_->setParent(this);
    // The text is painted, not held in a label, so assistive tools learn it from this name.
    setAccessibleName(text);
}

// Centres icon, text line and button as one stack and leaves a 24 high slot for the text that
// paintEvent fills. With a 64 icon and a 40 button the total is 160; in a height of 400 the icon
// starts at 120, the text at 200 and the button at 240.
void LibraryEmptyState::resizeEvent(QResizeEvent*) {
    const int iconSide = icon_ ? icon_->sizeHint().height() : 0;
    const int buttonHeight = button_ ? button_->sizeHint().height() + 16 : 0;
    const int total = iconSide + 16 + 24 + buttonHeight;
    int y = (height() - total) / 2;
    if (icon_) {
        // Uses the hint's height for both sides, so the icon is expected to be square.
        icon_->setGeometry((width() - iconSide) / 2, y, iconSide, iconSide);
        y += iconSide + 16;
    }
    y += 24 + 16;
    if (button_) {
        const QSize hint = button_->sizeHint();
        button_->setGeometry((width() - hint.width()) / 2, y, hint.width(), hint.height());
    }
}

void LibraryEmptyState::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int iconSide = icon_ ? icon_->sizeHint().height() : 0;
    const int buttonHeight = button_ ? button_->sizeHint().height() + 16 : 0;
    const int total = iconSide + 16 + 24 + buttonHeight;
    // Repeats resizeEvent's sum to find the text slot below the icon; the two must stay in step or
    // the text drifts from the widgets around it.
    const int y = (height() - total) / 2 + iconSide + 16;
    painter.setFont(libraryFont(font(), 16, QFont::DemiBold));
    QColor color = libraryForeground(this);
    color.setAlphaF(0.8);
    painter.setPen(color);
    painter.drawText(QRectF(16, y, width() - 32, 24), Qt::AlignCenter, text_);
}

}  // namespace notes
