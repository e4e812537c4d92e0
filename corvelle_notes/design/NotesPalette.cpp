/*
 * Draws and runs a colour picker: a hue and saturation wheel, a preview bar, an optional row that
 * returns to the starting colour, and a grid of saved colours that can be tapped or dragged into a
 * new order. The current colour lives in hsv_ and the saved list in options_.colors. A pick, a
 * tapped dot or a return to the start goes through changed(), which stores the colour, refreshes
 * the child widgets and then reports it. Adding and removing edit the list, refresh and report it,
 * while a drag hands its new order back through onReordered.
 */
#include "design/NotesPalette.h"

#include "design/NotesIcon.h"
#include "design/NotesSheetConfirm.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

namespace {

constexpr double kHeaderHeight = 52;
constexpr double kBeforeRowHeight = 44;
constexpr double kSavedRowHeight = 40;
constexpr double kRemoveHeight = 40;
constexpr double kGap = 12;

QRgb primaryOf(const QWidget* widget) { return series::SeriesTheme::of(widget).colorScheme.primary; }
QRgb foregroundOf(const QWidget* widget) { return series::SeriesTheme::of(widget).colorScheme.onSurface; }

void drawText(QPainter& painter, const QRectF& box, const QString& text, int size, int weight, QColor color,
              Qt::Alignment align) {
    QFont font = painter.font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, align, text);
}

void drawPlus(QPainter& painter, QPointF c, double r, QColor color) {
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
    painter.drawLine(c - QPointF(0, r), c + QPointF(0, r));
}

// A flat text button with an optional painted glyph before its label.
class PaletteButton : public QAbstractButton {
public:
    enum class Glyph { none, plus, trash };
    PaletteButton(const QString& text, Glyph glyph, std::optional<QRgb> color, QWidget* parent)
        : QAbstractButton(parent), glyph_(glyph), color_(color) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor color = QColor::fromRgba(color_.value_or(primaryOf(this)));
        if (!isEnabled())
            color.setAlphaF(0.38);
        if (isDown())
            p.fillRect(rect(), QColor(color.red(), color.green(), color.blue(), 24));
        QFont font = p.font();
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
        const double glyphWidth = glyph_ == Glyph::none ? 0 : 24;
        // Sets glyph and label against the right edge with 8 to spare; the glyph takes 24 of the
        // width, or nothing when there is none.
        double x = width() - textWidth - glyphWidth - 8;
        if (glyph_ == Glyph::plus) {
            drawPlus(p, QPointF(x + 9, height() / 2.0), 6, color);
        } else if (glyph_ == Glyph::trash) {
            const QImage icon = NotesIcon::render(QStringLiteral("trash"), 18, color.rgba(), false, devicePixelRatioF());
            p.drawImage(QRectF(x, height() / 2.0 - 9, 18, 18), icon);
        }
        drawText(p, QRectF(x + glyphWidth, 0, textWidth + 4, height()), text(), 14, 600, color,
                 Qt::AlignLeft | Qt::AlignVCenter);
    }

private:
    Glyph glyph_;
    std::optional<QRgb> color_;
};

// The circle of the colour before the change, checked while the current colour matches.
class BeforeButton : public QAbstractButton {
public:
    explicit BeforeButton(QWidget* parent) : QAbstractButton(parent) {
        setToolTip(NotesPalette::kBeforeTip);
        setAccessibleName(NotesPalette::kBeforeTip);
        setCursor(Qt::PointingHandCursor);
    }
    void set(quint32 color, bool matches) {
        color_ = color;
        matches_ = matches;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(width() / 2.0 - 15, height() / 2.0 - 15, 30, 30);
        p.setPen(QPen(QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.outline), 1));
        p.setBrush(QColor::fromRgba(color_));
        p.drawEllipse(circle);
        if (matches_) {
            // Chosen from the disc's own colour so that the check stays visible on it: white on
            // dark, black on light.
            const QColor mark = paletteColorIsDark(color_) ? Qt::white : Qt::black;
            p.setPen(QPen(mark, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = circle.center();
            QPainterPath check;
            check.moveTo(c + QPointF(-6, 0));
            check.lineTo(c + QPointF(-2, 4.5));
            check.lineTo(c + QPointF(6.5, -5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(check);
        }
    }

private:
    quint32 color_ = 0xFF000000;
    bool matches_ = false;
};

// The full-width bar of the current colour with its code.
class PreviewBar : public QWidget {
public:
    explicit PreviewBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("current-color-preview"));
    }
    void set(quint32 color) {
        color_ = color;
        setAccessibleName(paletteHexCode(color));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(color_));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        drawText(p, QRectF(rect()), paletteHexCode(color_), 16, 600,
                 paletteColorIsDark(color_) ? Qt::white : Qt::black, Qt::AlignCenter);
    }

private:
    quint32 color_ = 0xFF000000;
};

// One saved colour: a 40 x 40 circle with 3 of margin around the colour's disc.
class ColorDot : public QAbstractButton {
public:
    ColorDot(quint32 color, QWidget* parent) : QAbstractButton(parent), color_(color) {
        setObjectName(QStringLiteral("saved-color-%1").arg(color));
        setAccessibleName(QStringLiteral("保存した色 %1").arg(color, 8, 16, QLatin1Char('0')));
        // The checked state marks the current colour. The grid's setSelected sets it; a mouse tap
        // does not toggle it, because the grid's event filter consumes the press and release.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }
    quint32 color() const { return color_; }
    void setHighlighted(bool on) {
        if (highlighted_ != on) {
            highlighted_ = on;
            update();
        }
    }
    void setFaded(bool on) {
        if (faded_ != on) {
            faded_ = on;
            update();
        }
    }
    // Static so that the grid can paint the lifted copy with the same look as the dot itself.
    static void paintDot(QPainter& p, QRectF box, quint32 color, bool highlighted, QRgb primary) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = box.adjusted(3, 3, -3, -3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(color));
        p.drawEllipse(disc);
        if (highlighted)
            p.setPen(QPen(QColor::fromRgba(primary), 2.5));
        else
            p.setPen(QPen(QColor(128, 128, 128, 115), 1));
        p.setBrush(Qt::NoBrush);
        // Half the pen width, so that the ring's stroke stays inside the box: 2.5 / 2 = 1.25 and 1
        // / 2 = 0.5.
        const double inset = highlighted ? 1.25 : 0.5;
        p.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (faded_)
            p.setOpacity(0.2);
        paintDot(p, QRectF(rect()), color_, highlighted_ || isChecked(), primaryOf(this));
    }
    // Taps and long presses are judged by the grid.
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->ignore(); }

private:
    quint32 color_;
    bool highlighted_ = false;
    bool faded_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Colours

PaletteHsv PaletteHsv::fromArgb(quint32 argb) {
    const QColor color = QColor::fromRgba(argb);
    float h = 0, s = 0, v = 0, a = 1;
    color.getHsvF(&h, &s, &v, &a);
    // Qt gives a hue of -1 for greys, which have none; it becomes 0 here. Other hues are scaled
    // from 0..1 to degrees.
    return PaletteHsv{.hue = h < 0 ? 0.0 : h * 360.0, .saturation = s, .value = v, .alpha = a};
}

quint32 PaletteHsv::argb() const {
    // The double fmod brings any finite hue, negative ones included, into the range from 0 up to
    // but not including 360: -30 becomes 330 and 750 becomes 30.
    const double hue01 = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0) / 360.0;
    return QColor::fromHsvF(float(hue01), float(std::clamp(saturation, 0.0, 1.0)), float(std::clamp(value, 0.0, 1.0)),
                            float(std::clamp(alpha, 0.0, 1.0)))
        .rgba();
}

// Drops the alpha and pads to six digits, so 0xFF00AB3C reads #00AB3C.
QString paletteHexCode(quint32 argb) {
    return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

bool paletteColorIsDark(quint32 argb) {
    const QColor c = QColor::fromRgba(argb);
    // The relative luminance against the threshold the theme's brightness estimate uses.
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
    // Solved for the luminance, the limit is about 0.337. Pure red, at 0.2126, gives about 0.069
    // and counts as dark; pure green, at 0.7152, gives about 0.586 and counts as light. The alpha
    // plays no part.
    return (luminance + 0.05) * (luminance + 0.05) <= 0.15;
}

// ---------------------------------------------------------------------------------------
// The wheel

PaletteWheel::PaletteWheel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("color-wheel"));
    setAccessibleName(NotesPalette::kWheelLabel);
    setCursor(Qt::CrossCursor);
}

void PaletteWheel::setColor(const PaletteHsv& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

QPointF PaletteWheel::markerCentre(const PaletteHsv& color, double side) {
    const double h = color.hue * std::numbers::pi / 180.0;
    // Keeps the marker's centre 5 inside the rim at full saturation. On a wheel 200 wide, hue 90
    // and saturation 1 give (100, 195), straight below the centre, since y grows downwards.
    const double reach = color.saturation * (side / 2 - 5);
    return QPointF(side / 2, side / 2) + QPointF(std::cos(h), std::sin(h)) * reach;
}

void PaletteWheel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc sits in the top left square of the smaller side. pick() measures from the same
    // centre, so the two must change together.
    const double side = std::min(width(), height());
    const QPointF c(side / 2, side / 2);
    const double r = side / 2;
    // Qt's conical gradient runs counter-clockwise from 3 o'clock; the hue grows
    // clockwise on screen, so the stops are laid in reverse.
    QConicalGradient sweep(c, 0);
    for (int i = 0; i <= 12; ++i)
        sweep.setColorAt(1.0 - i / 12.0, QColor::fromHsvF(float((30 * i % 360) / 360.0), 1, 1));
    sweep.setColorAt(0, QColor::fromHsvF(0, 1, 1));
    p.setPen(Qt::NoPen);
    p.setBrush(sweep);
    p.drawEllipse(c, r, r);
    // White fades out towards the rim to show the saturation. The wheel is drawn at full value,
    // whatever the value of the current colour.
    QRadialGradient pale(c, r);
    pale.setColorAt(0, QColor(255, 255, 255, 255));
    pale.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(pale);
    p.drawEllipse(c, r, r);
    const QPointF marker = markerCentre(color_, side);
    p.setBrush(Qt::NoBrush);
    // A wide dark ring under a thin white one keeps the marker visible on both pale and strong
    // colours.
    p.setPen(QPen(QColor(0, 0, 0, 138), 3));
    p.drawEllipse(marker, 6, 6);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawEllipse(marker, 6, 6);
}

void PaletteWheel::mousePressEvent(QMouseEvent* event) {
    if (onPick)
        onPick(event->position());
}

void PaletteWheel::mouseMoveEvent(QMouseEvent* event) {
    // Points dragged beyond the disc are passed on too; pick() limits their saturation to 1, so
    // the marker slides along the rim.
    if ((event->buttons() & Qt::LeftButton) && onPick)
        onPick(event->position());
}

void PaletteWheel::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// ---------------------------------------------------------------------------------------
// The saved colours

SavedColorGrid::SavedColorGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("saved-color-grid"));
    pressTimer_ = new QTimer(this);
    pressTimer_->setSingleShot(true);
    pressTimer_->setInterval(kLiftMs);
    connect(pressTimer_, &QTimer::timeout, this, [this] {
        // A press held for kLiftMs lifts the dot under it. Moving too far or releasing stops the
        // timer and clears the point, so neither ends in a lift.
        if (!pressPoint_)
            return;
        const int index = indexAt(*pressPoint_);
        if (index >= 0)
            lift(index, *pressPoint_);
    });
}

SavedColorGrid::~SavedColorGrid() = default;

// The cell width less 4, capped at kMaxDot; the floor of 0 covers widths too small to leave that
// gap.
double SavedColorGrid::dotSize(double width) { return std::max(0.0, std::min(width / kColumns - 4, kMaxDot)); }

QRectF SavedColorGrid::dotRect(int index, double width) {
    const double cell = width / kColumns;
    const double d = dotSize(width);
    const int row = index / kColumns;
    const int column = index % kColumns;
    // Columns are spaced by the cell width, with the dot centred in its cell, but rows by the
    // dot's size plus kRowGap. gridHeight() uses the same row step and indexAt() tests these
    // rectangles, so layout, height and hit testing must stay in step.
    return QRectF(column * cell + (cell - d) / 2, row * (d + kRowGap), d, d);
}

double SavedColorGrid::gridHeight(int count, double width) {
    // Rounds up: kColumns colours take one row, one more takes two, and an empty list takes no
    // height.
    const int rows = (count + kColumns - 1) / kColumns;
    return rows * (dotSize(width) + kRowGap);
}

int SavedColorGrid::heightForWidth(int width) const { return int(std::ceil(gridHeight(colors_.size(), width))); }

QSize SavedColorGrid::sizeHint() const { return QSize(300, heightForWidth(300)); }

void SavedColorGrid::setColors(const QList<quint32>& colors) {
    // Also absorbs the echo of a drag: the grid has already moved its own colours and onReordered
    // made the palette's list equal, so a later refresh returns here without placing the dots
    // again.
    if (colors == colors_)
        return;
    colors_ = colors;
    rebuildDots();
    placeDots(true);
    updateGeometry();
}

void SavedColorGrid::setSelected(std::optional<quint32> selected) {
    selected_ = selected;
    // The selection is made opaque before it is compared with a dot's key, so 0x00112233 selects
    // the dot 0xFF112233. No selection unchecks the dots. The value is kept so that rebuildDots()
    // can apply it to new dots.
    for (auto it = dots_.cbegin(); it != dots_.cend(); ++it)
        if (it.value())
            it.value()->setChecked(selected_ && (*selected_ | 0xFF000000u) == it.key());
}

QAbstractButton* SavedColorGrid::dotOf(quint32 color) const { return dots_.value(color); }

// Points in the gaps between dots give -1, so a tap there selects nothing and a drag there
// reorders nothing.
int SavedColorGrid::indexAt(QPointF point) const {
    for (int i = 0; i < colors_.size(); ++i)
        if (dotRect(i, width()).contains(point))
            return i;
    return -1;
}

// Keeps the dots of colours that remain, so they can glide to their new cells, deletes those whose
// colour is gone and creates the missing ones. Both maps are keyed by colour and must hold the
// same keys; a colour listed twice has a single dot.
void SavedColorGrid::rebuildDots() {
    for (auto it = dots_.begin(); it != dots_.end();) {
        if (!colors_.contains(it.key())) {
            delete it.value().data();
            delete places_.take(it.key());
            it = dots_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < colors_.size(); ++i) {
        const quint32 color = colors_[i];
        if (dots_.contains(color))
            continue;
        auto* dot = new ColorDot(color, this);
        dot->installEventFilter(this);
        dot->show();
        dots_.insert(color, dot);
        // Starts at the colour's own cell, so a new dot appears in place instead of gliding in
        // from the corner.
        auto* place = new series::AnimatedValue<QPointF>(dotRect(i, width()).topLeft(), this);
        place->setObjectName(QStringLiteral("color-position-%1").arg(color));
        // The dot is the connection's context, so the link ends when the dot is deleted. Dot and
        // place are looked up by colour at each step rather than captured.
        connect(place, &series::AnimatedValueBase::changed, dot, [this, color] {
            if (auto* d = dots_.value(color).data())
                d->move(places_.value(color)->value().toPoint());
        });
        places_.insert(color, place);
    }
    setSelected(selected_);
}

void SavedColorGrid::placeDots(bool animate) {
    const double d = dotSize(width());
    for (int i = 0; i < colors_.size(); ++i) {
        const quint32 color = colors_[i];
        QAbstractButton* dot = dots_.value(color);
        series::AnimatedValue<QPointF>* place = places_.value(color);
        if (!dot || !place)
            continue;
        dot->resize(int(std::round(d)), int(std::round(d)));
        const QPointF target = dotRect(i, width()).topLeft();
        // List changes and drags glide; a resize jumps, so that the dots keep up with the new cell
        // width.
        if (animate)
            place->animateTo(target, kMoveMs, QEasingCurve(QEasingCurve::OutBack));
        else
            place->jumpTo(target);
        // Does not wait for the changed signal, so the dot matches the place's current value even
        // when nothing animates.
        dot->move(place->value().toPoint());
    }
}

void SavedColorGrid::resizeEvent(QResizeEvent*) { placeDots(false); }

void SavedColorGrid::paintEvent(QPaintEvent*) {
    if (!lifted_)
        return;
    // The lifted copy follows the pointer above the grid.
    QPainter p(this);
    const double d = dotSize(width());
    ColorDot::paintDot(p, QRectF(liftPoint_ - QPointF(d / 2, d / 2), QSizeF(d, d)), *lifted_, true, primaryOf(this));
}

// Takes the dots' mouse events before the buttons see them and returns true, so tap, long press
// and drag are told apart here. A press sets pressPoint_ and starts the timer; what follows is a
// lift, a cancel or a tap. Positions are mapped to the grid's coordinates, which dotRect() uses
// and which stay fixed while the dots themselves move.
bool SavedColorGrid::eventFilter(QObject* watched, QEvent* event) {
    auto* dot = qobject_cast<QAbstractButton*>(watched);
    if (!dot || dot->parentWidget() != this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPointF point = dot->mapToParent(static_cast<QMouseEvent*>(event)->position());
        pressPoint_ = point;
        pressTimer_->start();
        return true;
    }
    case QEvent::MouseMove: {
        const QPointF point = dot->mapToParent(static_cast<QMouseEvent*>(event)->position());
        // Once a dot is lifted, moves drag it. Before that, moving more than 8 cancels both the
        // pending lift and the tap, so the release selects nothing.
        if (lifted_) {
            dragTo(point);
        } else if (pressPoint_ && QLineF(*pressPoint_, point).length() > 8) {
            pressTimer_->stop();
            pressPoint_.reset();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const QPointF point = dot->mapToParent(static_cast<QMouseEvent*>(event)->position());
        // Stopped first so that no lift can begin after the release. A release that ends a drag is
        // not also taken as a tap.
        pressTimer_->stop();
        if (lifted_)
            drop();
        else if (pressPoint_)
            tapAt(point);
        pressPoint_.reset();
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return QWidget::eventFilter(watched, event);
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SavedColorGrid::tapAt(QPointF point) {
    const int index = indexAt(point);
    if (index >= 0 && onSelected)
        onSelected(colors_[index]);
}

// A second lift during a drag is ignored. The lifted dot stays in the grid, faded, and marks where
// the colour will land.
void SavedColorGrid::lift(int index, QPointF point) {
    if (lifted_ || index < 0 || index >= colors_.size())
        return;
    lifted_ = colors_[index];
    liftPoint_ = point;
    if (auto* dot = static_cast<ColorDot*>(dots_.value(*lifted_).data()))
        dot->setFaded(true);
    update();
}

void SavedColorGrid::dragTo(QPointF point) {
    if (!lifted_)
        return;
    liftPoint_ = point;
    const int over = indexAt(point);
    const int from = colors_.indexOf(*lifted_);
    for (auto it = dots_.cbegin(); it != dots_.cend(); ++it)
        if (it.value())
            static_cast<ColorDot*>(it.value().data())->setHighlighted(false);
    hover_.reset();
    // After a move the lifted colour's index equals the one under the pointer, so resting there
    // does not reorder again. With A, B, C and A dragged onto C, move(0, 2) gives B, C, A.
    if (over >= 0 && over != from) {
        hover_ = over;
        colors_.move(from, over);
        placeDots(true);
        if (onReordered)
            onReordered(colors_);
    }
    update();
}

// The order was already reported at each step of the drag, so this only ends the lifted state and
// restores the dot's look.
void SavedColorGrid::drop() {
    if (!lifted_)
        return;
    if (auto* dot = static_cast<ColorDot*>(dots_.value(*lifted_).data()))
        dot->setFaded(false);
    for (auto it = dots_.cbegin(); it != dots_.cend(); ++it)
        if (it.value())
            static_cast<ColorDot*>(it.value().data())->setHighlighted(false);
    lifted_.reset();
    hover_.reset();
    update();
}

// ---------------------------------------------------------------------------------------
// The palette

NotesPalette::NotesPalette(NotesPaletteOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("notes-palette"));
    hsv_ = PaletteHsv::fromArgb(options_.color);
    // The palette starts opaque, whatever alpha the given colour has.
    hsv_.alpha = 1;

    body_ = new QWidget;
    if (options_.scrollable) {
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area must not resize the body, because relayout() gives it its full content
        // height.
        scroll_->setWidgetResizable(false);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setWidget(body_);
    } else {
        body_->setParent(this);
    }

    if (options_.showHeader) {
        header_ = new QWidget(body_);
        class Title : public QWidget {
        public:
            using QWidget::QWidget;

        protected:
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                drawText(p, QRectF(rect()), kTitle, 17, 600, QColor::fromRgba(foregroundOf(this)), Qt::AlignCenter);
            }
        };
        auto* title = new Title(header_);
        title->setObjectName(QStringLiteral("palette-title"));
        title->setAccessibleName(kTitle);
        confirm_ = new NotesSheetConfirm([this] { confirm(); }, kConfirm, kConfirmKey, header_);
    }
    // The confirm callback decides two things: whether this row exists, and that confirm() calls
    // it in place of onDone.
    if (options_.onConfirm) {
        class Row : public QWidget {
        public:
            using QWidget::QWidget;
        protected:
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                drawText(p, QRectF(0, 0, width() - 48, height()), kBefore, 14, 500,
                         QColor::fromRgba(foregroundOf(this)), Qt::AlignLeft | Qt::AlignVCenter);
            }
        };
        beforeRow_ = new Row(body_);
        auto* before = new BeforeButton(beforeRow_);
        before_ = before;
        connect(before_, &QAbstractButton::clicked, this, [this] { restoreStart(); });
    }
    wheel_ = new PaletteWheel(body_);
    wheel_->onPick = [this](QPointF point) { pick(point); };
    preview_ = new PreviewBar(body_);
    {
        class Row : public QWidget {
        public:
            using QWidget::QWidget;
        protected:
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                drawText(p, QRectF(0, 0, width() / 2.0, height()), kSaved, 14, 600,
                         QColor::fromRgba(foregroundOf(this)), Qt::AlignLeft | Qt::AlignVCenter);
            }
        };
        savedRow_ = new Row(body_);
        add_ = new PaletteButton(kAdd, PaletteButton::Glyph::plus, std::nullopt, savedRow_);
        add_->setObjectName(QStringLiteral("palette-add-color"));
        connect(add_, &QAbstractButton::clicked, this, [this] { addCurrent(); });
    }
    grid_ = new SavedColorGrid(body_);
    grid_->setColors(options_.colors);
    grid_->onSelected = [this](quint32 color) { choose(color); };
    grid_->onReordered = [this](const QList<quint32>& colors) {
        // No refresh is needed: a new order changes neither which colours are saved nor the
        // content height.
        options_.colors = colors;
        if (options_.onColorsChanged)
            options_.onColorsChanged(options_.colors);
    };
    remove_ = new PaletteButton(kRemove, PaletteButton::Glyph::trash, 0xFFD32F2F, body_);
    remove_->setObjectName(QStringLiteral("palette-remove-color"));
    connect(remove_, &QAbstractButton::clicked, this, [this] { removeCurrent(); });
    // Must come last, since it uses the wheel, preview, grid and both buttons without null checks.
    refresh();
}

void NotesPalette::pick(QPointF point) {
    const double side = wheel_ ? std::min(wheel_->width(), wheel_->height()) : PaletteWheel::kMaxSide;
    const double r = side / 2;
    if (r <= 0)
        return;
    const QPointF d = point - QPointF(r, r);
    PaletteHsv next = hsv_;
    // At value 0 every hue and saturation is black, so a pick would show no change. Raising it to
    // 1 makes the pick visible: from black, a point on the right rim gives pure red.
    next.value = hsv_.value == 0 ? 1.0 : hsv_.value;
    // With y growing downwards the angle runs clockwise, as the wheel is painted. atan2 can be
    // negative, so 360 is added: on a wheel 200 wide the point (100, 50) gives d = (0, -50), an
    // angle of -90, hue 270 and saturation 0.5.
    next.hue = std::fmod(std::atan2(d.y(), d.x()) * 180.0 / std::numbers::pi + 360.0, 360.0);
    next.saturation = std::clamp(std::hypot(d.x(), d.y()) / r, 0.0, 1.0);
    changed(next);
}

void NotesPalette::changed(const PaletteHsv& hsv) {
    hsv_ = hsv;
    // Comes before the callback, so that a listener finds the child widgets already showing the
    // new colour.
    refresh();
    if (options_.onChanged)
        options_.onChanged(value());
}

void NotesPalette::choose(quint32 argb) { changed(PaletteHsv::fromArgb(argb)); }

void NotesPalette::restoreStart() { changed(PaletteHsv::fromArgb(options_.color)); }

bool NotesPalette::canAdd() const { return !options_.colors.contains(value()); }

bool NotesPalette::canRemove() const { return options_.colors.contains(value()); }

void NotesPalette::addCurrent() {
    if (!canAdd())
        return;
    options_.colors.append(value());
    refresh();
    if (options_.onColorsChanged)
        options_.onColorsChanged(options_.colors);
}

void NotesPalette::removeCurrent() {
    if (!canRemove())
        return;
    // Removes duplicates as well. The current colour itself stays, so it can be added again at
    // once.
    options_.colors.removeAll(value());
    refresh();
    if (options_.onColorsChanged)
        options_.onColorsChanged(options_.colors);
}

void NotesPalette::confirm() {
    if (options_.onConfirm)
        options_.onConfirm();
    else if (options_.onDone)
        options_.onDone();
}

void NotesPalette::refresh() {
    wheel_->setColor(hsv_);
    static_cast<PreviewBar*>(preview_)->set(value());
    if (before_) {
        const quint32 start = options_.color;
        // Only the red, green and blue bytes are compared, so a difference in alpha alone still
        // shows the check.
        static_cast<BeforeButton*>(before_)->set(start, (start & 0xFFFFFFu) == (value() & 0xFFFFFFu));
    }
    // The colours go in before the selection, because setSelected() marks only dots that exist.
    // The layout comes last, since its height depends on the list and on whether the remove button
    // shows.
    grid_->setColors(options_.colors);
    grid_->setSelected(value());
    add_->setEnabled(canAdd());
    remove_->setVisible(canRemove());
    relayout();
    updateGeometry();
}

// Adds up the same sections as relayout() places, so a change to one needs the same change in the
// other, or the end of the content is cut off. The remove button counts only while it shows, and 8
// is left at the bottom. With header and before row, the wheel starts at 52 + 44 = 96.
int NotesPalette::contentHeight(int w) const {
    double h = 0;
    if (header_)
        h += kHeaderHeight;
    if (beforeRow_)
        h += kBeforeRowHeight;
    h += std::min(double(w), PaletteWheel::kMaxSide) + kGap;
    h += kPreviewHeight + kGap;
    h += kSavedRowHeight;
    h += SavedColorGrid::gridHeight(options_.colors.size(), w);
    if (canRemove())
        h += kRemoveHeight;
    return int(std::ceil(h + 8));
}

int NotesPalette::heightForWidth(int width) const { return contentHeight(width); }

QSize NotesPalette::sizeHint() const { return QSize(340, contentHeight(340)); }

void NotesPalette::resizeEvent(QResizeEvent*) { relayout(); }

void NotesPalette::relayout() {
    const int w = scroll_ ? std::max(0, width() - 2) : width();
    const int h = contentHeight(w);
    if (scroll_) {
        scroll_->setGeometry(rect());
        body_->resize(w, h);
    } else {
        // Without scrolling the body fills the palette even when its content is shorter.
        body_->setGeometry(0, 0, w, std::max(h, height()));
    }
    double y = 0;
    if (header_) {
        header_->setGeometry(0, 0, w, int(kHeaderHeight));
        const QList<QWidget*> children = header_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (child == confirm_) {
                const QSize hint = confirm_->sizeHint();
                confirm_->setGeometry(w - hint.width(), int((kHeaderHeight - hint.height()) / 2), hint.width(),
                                      hint.height());
            } else {
                child->setGeometry(0, 0, w, int(kHeaderHeight));
            }
        }
        // The title covers the full header, so the confirm button must lie above it to receive
        // clicks.
        if (confirm_)
            confirm_->raise();
        y += kHeaderHeight;
    }
    if (beforeRow_) {
        beforeRow_->setGeometry(0, int(y), w, int(kBeforeRowHeight));
        before_->setGeometry(w - 44, 0, 44, int(kBeforeRowHeight));
        y += kBeforeRowHeight;
    }
    const double side = std::min(double(w), PaletteWheel::kMaxSide);
    wheel_->setGeometry(int((w - side) / 2), int(y), int(side), int(side));
    y += side + kGap;
    preview_->setGeometry(0, int(y), w, int(kPreviewHeight));
    y += kPreviewHeight + kGap;
    savedRow_->setGeometry(0, int(y), w, int(kSavedRowHeight));
    add_->setGeometry(w / 2, 0, w - w / 2, int(kSavedRowHeight));
    y += kSavedRowHeight;
    const double gridH = SavedColorGrid::gridHeight(options_.colors.size(), w);
    grid_->setGeometry(0, int(y), w, int(std::ceil(gridH)));
    y += gridH;
    // Placed even while hidden; contentHeight() leaves its row out then.
    remove_->setGeometry(0, int(y), w, int(kRemoveHeight));
}

}  // namespace notes
