/*
 * Builds a panel of choice rows on a glass backdrop that can be tapped, dragged over and scrolled.
 * Pointer moves go through track(), which finds the row under the pointer, highlights it, starts
 * the edge scrolling and stretches the panel; finish() undoes all that and then passes the row to
 * choose(). In raw mode a drag scrolls instead, and rows are picked by their own taps. Both routes
 * end in choose(), which reports the value to the caller. The highlight is an index into the drag
 * targets, so replacing the rows has to clear it first.
 */
#include "corvelle_ui/controls/SeriesNotesChoices.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/GlassGradient.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAccessibleButton.h"
#include "corvelle_ui/controls/SeriesGlassNavigationMotion.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesNotesSurface.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/gestures/GestureTimer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace series {

namespace {

// Starts from the widget's own font, so the family follows it while size and weight are fixed.
// Measuring and painting both call this; setting the font in one place only would make the text
// miss its rectangles.
QFont titleFont(const QWidget* w) {
    QFont f = w->font();
    f.setPixelSize(int(SeriesChoiceRow::kTitleSize));
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont subtitleFont(const QWidget* w) {
    QFont f = w->font();
    f.setPixelSize(int(SeriesChoiceRow::kSubtitleSize));
    f.setWeight(QFont::Normal);
    return f;
}

// Height of wrapped text; with `lineHeight` each line takes that many times the font
// size, else the font's own line spacing.
qreal textHeight(const QFont& font, const QString& text, qreal width, qreal lineHeight) {
    // The font must have a pixel size, because pixelSize() is -1 for a font set in points and the
    // line-height result would turn negative. The height of 1e6 leaves the text room to wrap, and
    // an empty text is measured as a space so that it still takes one line.
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max<qreal>(1, width), 1e6),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                            text.isEmpty() ? QStringLiteral(" ") : text);
    if (lineHeight <= 0)
        return std::ceil(box.height());
    // The number of lines is recovered from the measured height. A box 40 high with a line spacing
    // of 20 gives 2 lines; with a 16 px font and a lineHeight of 1.4 they take 2 * 16 * 1.4 =
    // 44.8.
    const int lines = std::max(1, int(std::lround(box.height() / metrics.lineSpacing())));
    return lines * font.pixelSize() * lineHeight;
}

// The marker that tells the list's own stretch effect apart from an effect that someone
// else (the panel's entrance) put on the same widget.
constexpr const char* kStretchEffectProperty = "seriesChoiceStretch";

}  // namespace

// ---------------------------------------------------------------------------------------
// SeriesChoiceRow

SeriesChoiceRow::SeriesChoiceRow(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    // Makes Qt send HoverEnter and HoverLeave, which event() turns into the hover wash.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row takes the icon over as its child, and from here on icon_ is the reference the code
    // uses. The icon lets mouse events through, so that a press on it lands on the row.
    if (options_.icon) {
        icon_ = options_.icon;
        options_.icon = nullptr;
        icon_->setParent(this);
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon_->show();
        applyIconLook();
    }
    auto* tap = new TapRecognizer(this);
    PointerArea::attach(this)->addRecognizer(tap);
    // Repaints only on a change. Both tapUp and tapCancel release the press, so the wash also goes
    // when the tap is given up.
    auto setPressed = [this](bool pressed) {
        if (pressed_ == pressed)
            return;
        pressed_ = pressed;
        update();
    };
    connect(tap, &TapRecognizer::tapDown, this, [setPressed] { setPressed(true); });
    connect(tap, &TapRecognizer::tapCancel, this, [setPressed] { setPressed(false); });
    connect(tap, &TapRecognizer::tapUp, this, [setPressed] { setPressed(false); });
    connect(tap, &TapRecognizer::tap, this, &SeriesChoiceRow::activate);
    // Assistive technology runs the same activate() as a tap, so both end in onTap.
    SeriesAccessibleButton::attach(
        this, [] { return true; }, [this] { activate(); });
    setAccessibleName(options_.title);
    if (options_.subtitle)
        setAccessibleDescription(*options_.subtitle);
}

SeriesChoiceRow::~SeriesChoiceRow() = default;

QRgb SeriesChoiceRow::foreground() const { return SeriesTheme::of(this).colorScheme.onSurface; }

QRgb SeriesChoiceRow::tileColor() const { return withOpacity(SeriesTheme::of(this).colorScheme.primary, 0.07); }

// An onSurfaceVariant of 0 counts as not set, and the subtitle then takes the title's colour.
QRgb SeriesChoiceRow::subtitleColor() const {
    const ColorScheme& scheme = SeriesTheme::of(this).colorScheme;
    return scheme.onSurfaceVariant ? scheme.onSurfaceVariant : scheme.onSurface;
}

QRgb SeriesChoiceRow::checkColor() const { return SeriesTheme::of(this).colorScheme.primary; }

// Keeps the layout of one width. The reference points into that cache, so a call with another
// width overwrites what an earlier caller holds. Width is the only key: a change to the font, icon
// or options must reset geometry_, as event() does for the font.
const SeriesChoiceRow::Geometry& SeriesChoiceRow::geometryFor(qreal width) const {
    if (!geometry_ || geometryWidth_ != width) {
        geometry_ = measure(width);
        geometryWidth_ = width;
    }
    return *geometry_;
}

// Lays the row out from left to right as tile, text and check mark, all centred on the same middle
// line. Parts the row lacks keep an empty rectangle, which paintEvent() takes as the sign to skip
// them.
SeriesChoiceRow::Geometry SeriesChoiceRow::measure(qreal width) const {
    Geometry g;
    qreal left = kPadH;
    qreal right = width - kPadH;
    if (icon_)
        left += kTile + kGap;
    // The check mark takes its width from the text; the gap in front of it is added only in rows
    // with an icon. sizeHint() adds the same amounts, so the two have to change together.
    if (options_.selected)
        right -= kCheck + (icon_ ? kGap : 0);
    // At least 1, so that a row narrower than its paddings and icon still gives the text a valid
    // width.
    const qreal textWidth = std::max<qreal>(1, right - left);
    const qreal titleH = textHeight(titleFont(this), options_.title, textWidth, kTitleHeight);
    const qreal subtitleH = options_.subtitle ? textHeight(subtitleFont(this), *options_.subtitle, textWidth, 0) : 0;
    const qreal columnH = titleH + subtitleH;
    const qreal contentH = std::max({columnH, icon_ ? kTile : 0.0, options_.selected ? kCheck : 0.0});
    // The tallest of text, tile and check mark decides the height, and kMinHeight is the floor.
    // Text of 30 beside a tile of 40 gives 40 plus twice kPadV, and the text is then centred in
    // that.
    g.height = std::max(kMinHeight, std::ceil(contentH + 2 * kPadV));
    const qreal middle = g.height / 2;
    if (icon_)
        g.tile = QRectF(kPadH, middle - kTile / 2, kTile, kTile);
    const qreal top = middle - columnH / 2;
    g.title = QRectF(left, top, textWidth, titleH);
    if (options_.subtitle)
        g.subtitle = QRectF(left, top + titleH, textWidth, subtitleH);
    if (options_.selected)
        g.check = QRectF(width - kPadH - kCheck, middle - kCheck / 2, kCheck, kCheck);
    return g;
}

QRectF SeriesChoiceRow::tileRect() const { return geometryFor(width()).tile; }
QRectF SeriesChoiceRow::titleRect() const { return geometryFor(width()).title; }
QRectF SeriesChoiceRow::subtitleRect() const { return geometryFor(width()).subtitle; }
QRectF SeriesChoiceRow::checkRect() const { return geometryFor(width()).check; }

void SeriesChoiceRow::activate() {
    if (options_.onTap)
        options_.onTap();
}

int SeriesChoiceRow::heightForWidth(int width) const { return int(geometryFor(width).height); }

// The width that takes the longer of title and subtitle without wrapping, rounded up so that no
// fraction of the text is lost. The height is then the one measure() gives for that width.
QSize SeriesChoiceRow::sizeHint() const {
    qreal width = 2 * kPadH + QFontMetricsF(titleFont(this)).horizontalAdvance(options_.title);
    if (options_.subtitle)
        width = std::max(width, 2 * kPadH + QFontMetricsF(subtitleFont(this)).horizontalAdvance(*options_.subtitle));
    if (icon_)
        width += kTile + kGap;
    if (options_.selected)
        width += kCheck + (icon_ ? kGap : 0);
    const int w = int(std::ceil(width));
    return QSize(w, heightForWidth(w));
}

QSize SeriesChoiceRow::minimumSizeHint() const { return QSize(int(2 * kPadH), int(kMinHeight)); }

void SeriesChoiceRow::applyIconLook() {
    if (!icon_)
        return;
    // Icons without a colour of their own take the row's foreground from the icon theme.
    const QRgb color = foreground();
    // A changed copy of the theme is installed on the icon alone, so the rest of the row keeps the
    // original.
    Theme theme = SeriesTheme::of(this);
    theme.iconTheme.color = color;
    theme.iconTheme.size = kIconBox;
    Theme::install(icon_, theme);
    // A glyph has its own size setter. Other widgets get the size through an iconSize property, if
    // their class declares one; setting an undeclared one would merely create a dynamic property
    // that nothing draws from.
    if (auto* glyph = qobject_cast<SeriesGlyph*>(icon_.data()))
        glyph->setGlyphSize(kIconBox);
    else if (icon_->metaObject()->indexOfProperty("iconSize") >= 0)
        icon_->setProperty("iconSize", kIconBox);
    // Remembers the colour that was applied, so that event() can tell whether the theme has since
    // given the row another foreground.
    appliedColor_ = color;
    applied_ = true;
    placeIcon();
    icon_->update();
}

void SeriesChoiceRow::placeIcon() {
    if (!icon_)
        return;
    const QRectF tile = tileRect();
    // toAlignedRect() rounds outwards, so the icon is not cut at a fractional position: a 24 wide
    // box centred on x 40.5 spans 28.5 to 52.5 and becomes 28 to 53.
    icon_->setGeometry(QRectF(tile.center() - QPointF(kIconBox / 2, kIconBox / 2), QSizeF(kIconBox, kIconBox))
                           .toAlignedRect());
}

void SeriesChoiceRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeIcon();
}

bool SeriesChoiceRow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
        hovered_ = true;
        update();
        break;
    case QEvent::HoverLeave:
        hovered_ = false;
        update();
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // The text is measured again with the new font.
        geometry_.reset();
        updateGeometry();
        break;
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
    case QEvent::Show:
        // These events can bring in another theme. Comparing the colours keeps a plain show from
        // installing the same look again.
        if (icon_ && (!applied_ || appliedColor_ != foreground()))
            applyIconLook();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void SeriesChoiceRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Geometry& g = geometryFor(width());
    // The wash lies under everything else in the row. A press outweighs hovering, so a row that is
    // both gets 0.1 and not 0.04.
    if (pressed_ || hovered_) {
        QPainterPath wash;
        wash.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        p.fillPath(wash, QColor::fromRgba(withOpacity(SeriesTheme::of(this).colorScheme.onSurface, pressed_ ? 0.1 : 0.04)));
    }
    if (!g.tile.isEmpty()) {
        QPainterPath tile;
        tile.addRoundedRect(g.tile, kTileRadius, kTileRadius);
        p.fillPath(tile, QColor::fromRgba(tileColor()));
    }
    p.setFont(titleFont(this));
    p.setPen(QColor::fromRgba(foreground()));
    // Each line sits in the middle of a line box of 1.4 times the font size.
    const qreal lead = (kTitleSize * kTitleHeight - QFontMetricsF(p.font()).height()) / 2;
    p.drawText(g.title.adjusted(0, lead, 0, lead), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, options_.title);
    if (options_.subtitle) {
        p.setFont(subtitleFont(this));
        p.setPen(QColor::fromRgba(subtitleColor()));
        p.drawText(g.subtitle, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *options_.subtitle);
    }
    if (!g.check.isEmpty()) {
        // Rendered at the screen's pixel ratio to stay sharp. The image is null when the glyph is
        // unknown or its file is missing, and the row is then painted without a mark.
        const QImage check = SeriesGlyph::render(QStringLiteral("check_rounded"), kCheck, checkColor(), devicePixelRatioF());
        if (!check.isNull())
            p.drawImage(g.check, check);
    }
}

// ---------------------------------------------------------------------------------------
// SeriesChoiceStretch

SeriesChoiceStretch SeriesChoiceStretch::at(QPointF offset, QSizeF size) {
    // The glass controls' rubber band: its sideways move is the shift.
    const SeriesRubberBand band = SeriesRubberBand::of(offset);
    SeriesChoiceStretch s;
    s.scaleX = band.scaleX;
    s.scaleY = band.scaleY;
    s.shiftX = band.move.x();
    const double dy = offset.y();
    // The edge opposite to the pull stays in place: pulling down (dy above 0) pins the top,
    // pulling up pins the bottom, and a purely sideways pull scales about the middle.
    const double y = dy > 0 ? 0 : dy < 0 ? size.height() : size.height() / 2;
    s.origin = QPointF(size.width() / 2, y);
    // Divided by the scale, so that the corner has kRadius again once scaled: a radius of 30 at a
    // scale of 1.2 is stored as 25, and 25 * 1.2 is 30.
    s.radiusX = kRadius / s.scaleX;
    s.radiusY = kRadius / s.scaleY;
    return s;
}

// QTransform applies the last call first: the origin moves to zero, the scale acts, and the point
// moves back with the shift added. With origin x 100, scaleX 1.1 and shiftX 5, x 200 becomes 100,
// then 110, then 215.
QTransform SeriesChoiceStretch::transform() const {
    QTransform t;
    t.translate(origin.x() + shiftX, origin.y());
    t.scale(scaleX, scaleY);
    t.translate(-origin.x(), -origin.y());
    return t;
}

// ---------------------------------------------------------------------------------------
// SeriesChoiceList

// The rounded box around one row: the highlight of the active row (radius 20, the theme's
// primary at 0.3 in dark, 0.12 in light) fading over 85 ms; a disabled row is drawn
// at an opacity of 0.4 and takes no pointers.
class SeriesChoiceList::RowBox : public QWidget {
public:
    RowBox(QWidget* row, bool enabled, bool dragTarget, QWidget* parent)
        : QWidget(parent), row_(row), enabled_(enabled), dragTarget_(dragTarget), level_(0.0, this) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the row a child of this box, so deleting the box deletes the row with
        // it.
        layout->addWidget(row);
        setSizePolicy(row->sizePolicy());
        if (!enabled) {
            auto* dim = new QGraphicsOpacityEffect(this);
            dim->setOpacity(0.4);
            setGraphicsEffect(dim);
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        connect(&level_, &AnimatedValueBase::changed, this, [this] { update(); });
    }

    QWidget* row() const { return row_; }
    bool enabled() const { return enabled_; }
    bool dragTarget() const { return dragTarget_; }

    void setActive(bool active) { level_.animateTo(active ? 1.0 : 0.0, kHighlightMs, SeriesCurves::linear()); }
    // The alpha follows the fade: in dark mode, halfway through, it is 0.3 * 0.5 = 0.15.
    // rowHighlight() reports this same colour.
    QColor fill() const {
        const Theme theme = SeriesTheme::of(this);
        const double alpha = (theme.isDark() ? 0.3 : 0.12) * level_.value();
        return QColor::fromRgba(withOpacity(theme.colorScheme.primary, alpha));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (level_.value() <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
        p.fillPath(box, fill());
    }

private:
    QWidget* row_;
    bool enabled_;
    bool dragTarget_;
    AnimatedValue<double> level_;
};

SeriesChoiceList::SeriesChoiceList(Fill fill, QMarginsF padding, QWidget* parent)
    : QWidget(parent), fill_(fill), padding_(padding) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The viewport has the size of the list and clips the column, which holds the rows at full
    // height and is moved up by scroll_.
    viewport_ = new QWidget(this);
    column_ = new QWidget(viewport_);
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(padding.toMargins());
    layout->setSpacing(0);
    backdrop_ = new SeriesBackdrop(this, 30);
    shadow_ = new ShadowRegistration(this, {});
    // Its changes run applyStretch(), which reads the shadow, so the shadow has to exist before
    // this is connected.
    stretch_ = new AnimatedValue<QPointF>(QPointF(), this);
    connect(stretch_, &AnimatedValueBase::changed, this, &SeriesChoiceList::applyStretch);
    timer_ = GestureTimer::create(this);
    connect(timer_, &GestureTimer::timeout, this, &SeriesChoiceList::tick);

    PointerArea* area = PointerArea::attach(this);
    makeDrag(false);
    // This listener stays registered in both modes; onPointer() returns at once unless raw mode is
    // on.
    area->addListener(PointerPhase::Move | PointerPhase::Up | PointerPhase::Cancel,
                      [this](PointerEvent& event) { onPointer(event); });
    // Comes last because it uses the backdrop, the shadow and, through updateShadow(), the
    // stretch.
    refreshGlass();
}

SeriesChoiceList::~SeriesChoiceList() {
    if (timer_)
        timer_->stop();
}

// The axis is given when a recognizer is built, so a change means a new one. The old one is
// deleted later, since this may be called from within one of its own signals.
void SeriesChoiceList::setVerticalDrag(bool vertical) {
    if (verticalDrag_ == vertical)
        return;
    verticalDrag_ = vertical;
    PointerArea::attach(this)->removeRecognizer(drag_);
    drag_->deleteLater();
    makeDrag(vertical);
}

void SeriesChoiceList::makeDrag(bool vertical) {
    // The drag starts where the pointer went down, so the first row is tracked at once.
    drag_ = new DragRecognizer(vertical ? DragRecognizer::Axis::Vertical : DragRecognizer::Axis::Free, this);
    drag_->startAt(DragRecognizer::StartAt::Down);
    // In raw mode the recognizer is built and connected but not added, so it gets no pointers from
    // the area; setRawPointers(false) adds it.
    if (!raw_)
        PointerArea::attach(this)->addRecognizer(drag_);
    connect(drag_, &DragRecognizer::dragStart, this, [this](const DragDetails& d) {
        // Set before track(), which starts the edge scrolling only during a drag.
        dragging_ = true;
        track(d.windowPosition);
    });
    connect(drag_, &DragRecognizer::dragUpdate, this, [this](const DragDetails& d) { track(d.windowPosition); });
    connect(drag_, &DragRecognizer::dragEnd, this, [this](const DragDetails&) { finish(false); });
    connect(drag_, &DragRecognizer::dragCancel, this, [this] { finish(true); });
}

// Switches between two ways of using a drag. With the recognizer a drag highlights rows and picks
// the one it ends on; in raw mode onPointer() scrolls the list and a drag picks nothing.
void SeriesChoiceList::setRawPointers(bool raw) {
    if (raw_ == raw)
        return;
    raw_ = raw;
    PointerArea* area = PointerArea::attach(this);
    if (raw)
        area->removeRecognizer(drag_);
    else
        area->addRecognizer(drag_);
}

void SeriesChoiceList::onPointer(PointerEvent& event) {
    if (!raw_)
        return;
    if (event.phase == PointerPhase::Move) {
        // Dragging scrolls the list and stretches the panel; it never highlights.
        dragging_ = true;
        // The content follows the pointer, so moving down lowers the offset: from 40, a move of 12
        // down leads to 28. jumpTo() keeps it within range.
        if (event.delta.y() != 0)
            jumpTo(scroll_ - int(std::lround(event.delta.y())));
        const QPointF q = fromWindow(event.windowPosition);
        // How far the pointer is outside the panel on each axis, 0 while it is inside. In a panel
        // 200 wide, x 230 gives 30 and x -15 gives -15.
        offset_ = QPointF(q.x() - std::clamp<qreal>(q.x(), 0, width()), q.y() - std::clamp<qreal>(q.y(), 0, height()));
        stretch_->animateTo(SeriesMotion::reduced() ? QPointF() : offset_, kStretchMs, SeriesCurves::easeOutCubic());
        Q_EMIT stateChanged();
    } else if (event.phase == PointerPhase::Up || event.phase == PointerPhase::Cancel) {
        // Ends as cancelled even on a normal release, because choosing in this mode is left to the
        // tap of the row itself.
        finish(true);
    }
}

// mapFrom() knows nothing of graphics effects, so rows are hit at their unstretched places even
// while the panel is drawn stretched.
QPointF SeriesChoiceList::fromWindow(QPointF windowPosition) const { return mapFrom(window(), windowPosition); }

void SeriesChoiceList::track(QPointF windowPosition) {
    // Kept for tick(), which repeats this with the same position while the list scrolls under a
    // resting pointer.
    last_ = windowPosition;
    if (!isVisible() || width() <= 0 || height() <= 0)
        return;
    const QPointF l = fromWindow(windowPosition);
    // Right and bottom edges do not count as inside, here and for the rows below, so a point on
    // the border between two rows belongs to the lower one.
    const bool inside = l.x() >= 0 && l.y() >= 0 && l.x() < width() && l.y() < height();
    std::optional<int> next;
    if (inside) {
        const QPoint columnOrigin = column_->mapTo(this, QPoint());
        for (RowBox* row : rows_) {
            QRectF r(row->geometry());
            r.translate(columnOrigin);
            if (l.x() >= r.left() && l.y() >= r.top() && l.x() < r.right() && l.y() < r.bottom()) {
                // The search ends at the row under the pointer even if that row cannot be picked,
                // which leaves no highlight there. The index counts drag targets and not all rows:
                // with one leading row, rows_[2] is target 1.
                if (row->dragTarget() && row->enabled())
                    next = int(targets_.indexOf(row));
                break;
            }
        }
    }
    // Moving the highlight onto a row clicks on a phone.
    if (next != active_ && next && notesPhone(this))
        SeriesHaptics::selectionClick();

    // The scroll zone is a band of kEdge inside the top and bottom edges, extended outside the
    // panel by the kEdgeOutside values. Further out the scrolling stops, although the drag goes
    // on.
    const bool zone = l.x() >= -kEdgeOutsideX && l.x() <= width() + kEdgeOutsideX && l.y() >= -kEdgeOutsideY &&
                      l.y() <= height() + kEdgeOutsideY && (l.y() < kEdge || l.y() > height() - kEdge);
    if (dragging_ && zone) {
        if (!timer_->isActive())
            timer_->start(kScrollMs);
    } else {
        stopAutoScroll();
    }

    offset_ = QPointF(l.x() - std::clamp<qreal>(l.x(), 0, width()), l.y() - std::clamp<qreal>(l.y(), 0, height()));
    if (active_ != next) {
        // The old highlight fades out before the new index is stored; the size test guards against
        // an index that the targets no longer have.
        if (active_ && *active_ < targets_.size())
            targets_[*active_]->setActive(false);
        active_ = next;
        if (active_)
            targets_[*active_]->setActive(true);
    }
    stretch_->animateTo(SeriesMotion::reduced() ? QPointF() : offset_, kStretchMs, SeriesCurves::easeOutCubic());
    Q_EMIT stateChanged();
}

void SeriesChoiceList::tick() {
    if (!isVisible() || !dragging_ || !isScrollable() || !last_)
        return;
    // Armed before the list moves, so that a stop reached through track() below has the last word.
    // It also keeps ticking at the end of the range, where the offset no longer changes.
    timer_->start(kScrollMs);
    // In a list so low that both edge bands overlap, the upper one wins and the list scrolls up.
    const int step = fromWindow(*last_).y() < kEdge ? -kScrollStep : kScrollStep;
    const int next = std::clamp(scroll_ + step, 0, maxScrollOffset());
    if (next != scroll_) {
        jumpTo(next);
        // Other rows now lie under the same pointer position, so the highlight has to be found
        // again.
        track(*last_);
    }
}

void SeriesChoiceList::stopAutoScroll() {
    if (timer_->isActive())
        timer_->stop();
}

bool SeriesChoiceList::isAutoScrolling() const { return timer_->isActive(); }

// Ends a drag. The row is copied before the state is cleared, and choose() runs last: its handler
// may replace the rows, which must find no highlight left and nothing still to do here.
void SeriesChoiceList::finish(bool cancelled) {
    stopAutoScroll();
    const std::optional<int> chosen = active_;
    dragging_ = false;
    if (active_ && *active_ < targets_.size())
        targets_[*active_]->setActive(false);
    active_.reset();
    offset_ = QPointF();
    stretch_->animateTo(QPointF(), kReturnMs, SeriesCurves::easeOutBack());
    Q_EMIT stateChanged();
    if (!cancelled && chosen)
        choose(*chosen);
}

// Drops the highlight and the edge scrolling without choosing anything. setRows() relies on it,
// because active_ would otherwise index the new targets.
void SeriesChoiceList::resetInteraction() {
    stopAutoScroll();
    if (active_ && *active_ < targets_.size())
        targets_[*active_]->setActive(false);
    active_.reset();
    Q_EMIT stateChanged();
}

QPointF SeriesChoiceList::currentStretchOffset() const { return stretch_->value(); }

SeriesChoiceStretch SeriesChoiceList::stretch() const { return SeriesChoiceStretch::at(stretch_->value(), size()); }

void SeriesChoiceList::applyStretch() {
    const SeriesChoiceStretch s = stretch();
    QGraphicsEffect* current = graphicsEffect();
    const bool ours = current && current->property(kStretchEffectProperty).toBool();
    // Back at rest the effect is removed, so that the panel is painted directly again; an effect
    // without the marker is not touched.
    if (s.isIdentity()) {
        if (ours)
            SeriesMotionEffect::release(this);
    } else if (!current || ours) {
        // An effect of someone else (the panel's entrance) is left alone; the stretch
        // shows once it is gone.
        SeriesMotionEffect* effect = SeriesMotionEffect::ensure(this);
        effect->setProperty(kStretchEffectProperty, true);
        // The room around the picture comes from the panel's size and not from the current pull,
        // so it stays the same through a whole stretch. A panel of 200 by 300 gets 32 at the sides
        // and 62 above and below.
        const double reachX = std::ceil(width() * 0.1 + 12);
        const double reachY = std::ceil(height() * 0.2 + 2);
        effect->setFixedMargins(QMarginsF(reachX, reachY, reachX, reachY));
        effect->setOrigin(s.origin);
        effect->setScale(s.scaleX, s.scaleY);
        effect->setTranslation(QPointF(s.shiftX, 0));
    }
    // Only the transform changes: the effect keeps its picture of the panel, so a
    // stretching frame repaints no row and never draws the backdrop again. (The corners
    // therefore scale with the panel.)
    updateShadow();
}

void SeriesChoiceList::updateShadow() {
    // Runs on each change of the stretch, so an unchanged style is not set again.
    const SeriesNotesSurface::Look look = SeriesNotesSurface::lookFor(SeriesTheme::of(this).isDark());
    // The shadow follows the stretched panel (the shadow host paints it untransformed).
    const QRectF painted = stretch().transform().mapRect(QRectF(rect()));
    const ShadowStyle style = ShadowStyle::roundedRect(
        painted, std::min(SeriesChoiceStretch::kRadius, std::min(painted.width(), painted.height()) / 2),
        look.shadowColor, look.shadowOffset, look.shadowBlur);
    if (shadow_->style() != style)
        shadow_->setStyle(style);
}

// Brings sigma, shape, tint and shadow in line with the current size and theme. It must run after
// either changes, since the shape and the gradients are computed for the list's rectangle.
void SeriesChoiceList::refreshGlass() {
    const bool dark = SeriesTheme::of(this).isDark();
    const SeriesNotesSurface::Look look = SeriesNotesSurface::lookFor(dark);
    const QRectF r(rect());
    QPainterPath shape;
    // No more than half the shorter side, so a low or narrow panel ends in round caps.
    const qreal radius = std::min({SeriesChoiceStretch::kRadius, r.width() / 2, r.height() / 2});
    shape.addRoundedRect(r, radius, radius);
    backdrop_->setSigma(look.sigma);
    if (backdrop_->shape() != shape)
        backdrop_->setShape(shape);
    switch (fill_) {
    case Fill::Tinted:
        backdrop_->setTint(QBrush(seriesNotesGlassGradient(dark, false).over(r)));
        break;
    case Fill::Neutral:
        backdrop_->setTint(QBrush(seriesNotesGlassGradient(dark, true).over(r)));
        break;
    case Fill::Solid:
        backdrop_->setTint(QColor::fromRgba(dark ? 0xFF181818 : 0xFFFFFFFF));
        break;
    }
    updateShadow();
    // Recorded for paintEvent(), which compares it with the theme. The repaint requested below
    // then finds them equal, so refreshing from within a paint does not repeat without end.
    appliedDark_ = dark;
    glassApplied_ = true;
    update();
}

void SeriesChoiceList::paintEvent(QPaintEvent*) {
    // Catches a switch between light and dark that came with none of the events handled in
    // event().
    if (!glassApplied_ || appliedDark_ != SeriesTheme::of(this).isDark())
        refreshGlass();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SeriesNotesSurface::Look look = SeriesNotesSurface::lookFor(appliedDark_);
    // Without a host the list paints its own shadow, clipped to the area outside the panel,
    // because it would otherwise show through the translucent glass.
    if (!shadow_->hosted()) {
        p.save();
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        p.setClipPath(outside.subtracted(backdrop_->shape()));
        shadow_->paintFallback(p);
        p.restore();
    }
    backdrop_->paint(p);
    // The pen is centred on its path, so the path moves in by half the border width and the whole
    // line stays inside the widget. The radius shrinks by the same amount: 30 with a border of 1
    // becomes 29.5.
    const qreal inset = look.borderWidth / 2;
    const QRectF border = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal radius = std::max<qreal>(0, std::min({SeriesChoiceStretch::kRadius, border.width() / 2, border.height() / 2}) - inset);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(look.border, look.borderWidth));
    p.drawRoundedRect(border, radius, radius);
}

// Replaces all rows and takes over their widgets. Leading rows are shown above the choices but are
// not targets, so row indexes elsewhere start at the first row of the second list. The scroll
// offset is kept as far as the new content allows.
void SeriesChoiceList::setRows(QList<Row> leading, QList<Row> rows) {
    resetInteraction();
    auto* layout = static_cast<QVBoxLayout*>(column_->layout());
    // The old rows go on the next turn of the event loop: the row whose tap changed the
    // level is still inside its tap handler.
    for (RowBox* box : rows_) {
        // Until they are deleted the old boxes are still children of the column; taken out of the
        // layout and hidden, they neither take up space nor cover the new rows.
        layout->removeWidget(box);
        box->hide();
        box->deleteLater();
    }
    rows_.clear();
    targets_.clear();
    for (const Row& row : leading) {
        auto* box = new RowBox(row.widget, row.enabled, false, column_);
        if (!row.key.isEmpty())
            box->setObjectName(row.key);
        layout->addWidget(box);
        box->show();
        rows_.append(box);
    }
    for (const Row& row : rows) {
        auto* box = new RowBox(row.widget, row.enabled, row.dragTarget, column_);
        if (!row.key.isEmpty())
            box->setObjectName(row.key);
        layout->addWidget(box);
        box->show();
        rows_.append(box);
        targets_.append(box);
    }
    updateGeometry();
    // Done here too, because the list may keep its size, and then no resize would place the new
    // content.
    placeColumn();
}

QWidget* SeriesChoiceList::rowWidget(int index) const {
    return index >= 0 && index < targets_.size() ? targets_[index]->row() : nullptr;
}

QWidget* SeriesChoiceList::rowBox(int index) const {
    return index >= 0 && index < targets_.size() ? targets_[index] : nullptr;
}

QColor SeriesChoiceList::rowHighlight(int index) const {
    return index >= 0 && index < targets_.size() ? targets_[index]->fill() : QColor(Qt::transparent);
}

int SeriesChoiceList::contentHeightFor(int width) const {
    QLayout* layout = column_->layout();
    // Brings a pending layout up to date, so that rows added a moment ago count in the height.
    layout->activate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

int SeriesChoiceList::heightForWidth(int width) const { return contentHeightFor(width); }

QSize SeriesChoiceList::sizeHint() const {
    const int w = std::max(column_->layout()->totalSizeHint().width(), 1);
    return QSize(w, heightForWidth(w));
}

// Lets the list be made smaller than its rows, which is what makes it scroll.
QSize SeriesChoiceList::minimumSizeHint() const { return QSize(0, 0); }

int SeriesChoiceList::maxScrollOffset() const {
    // 0 when the content fits, which also keeps the upper bound of the clamps on the offset from
    // falling below the lower one.
    return std::max(0, column_->height() - viewport_->height());
}

// Clamps the offset, and emits scrolled only if it really changes.
void SeriesChoiceList::jumpTo(int offset) {
    const int next = std::clamp(offset, 0, maxScrollOffset());
    if (next == scroll_)
        return;
    scroll_ = next;
    column_->move(0, -scroll_);
    Q_EMIT scrolled(scroll_);
}

void SeriesChoiceList::revealRow(int index, double alignment) {
    QWidget* box = rowBox(index);
    if (!box)
        return;
    // Puts the row's middle at that fraction of the viewport. A row at y 300, 40 high, in a
    // viewport of 200 at 0.5 gives 300 + 20 - 100 = 220. Alignment 0 uses the row's top instead,
    // as 320 would cut off its upper half.
    const double target = box->y() + box->height() / 2.0 - viewport_->height() * alignment;
    jumpTo(int(std::lround(alignment == 0 ? box->y() : target)));
}

void SeriesChoiceList::placeColumn() {
    viewport_->setGeometry(rect());
    const int columnHeight = std::max(contentHeightFor(width()), 0);
    column_->setGeometry(0, 0, width(), columnHeight);
    // A smaller content or a taller viewport can leave the old offset out of range, so it is
    // clamped before the column moves.
    scroll_ = std::clamp(scroll_, 0, maxScrollOffset());
    column_->move(0, -scroll_);
}

void SeriesChoiceList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeColumn();
    refreshGlass();
}

void SeriesChoiceList::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    // Touchpads report pixels, which are used as they are. A mouse wheel reports 120 for one
    // notch, which scrolls 50 pixels.
    const int delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() * 50 / 120;
    if (!isScrollable()) {
        // With nothing to scroll the event passes on to the parent. A scrollable list accepts it
        // even at its end, so the parent does not start to move there.
        event->ignore();
        return;
    }
    jumpTo(scroll_ - delta);
    event->accept();
}

bool SeriesChoiceList::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::PaletteChange:
        refreshGlass();
        break;
    case QEvent::LayoutRequest:
        placeColumn();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void SeriesChoiceList::hideEvent(QHideEvent* event) {
    // Closing the list ends the auto-scroll.
    stopAutoScroll();
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------------------------------
// SeriesNotesChoices

SeriesNotesChoices::SeriesNotesChoices(Options options, QWidget* parent)
    : SeriesChoiceList(Fill::Tinted, QMarginsF(kPadding, kPadding, kPadding, kPadding), parent),
      options_(std::move(options)) {
    QList<Row> rows;
    // The first option with the current value. If several options share that value they all get
    // the check mark, but only this one gets the fallback name and is scrolled to.
    const std::optional<int> current = currentRow();
    for (int i = 0; i < options_.options.size(); ++i) {
        const SeriesChoiceOption& option = options_.options[i];
        SeriesChoiceRow::Options row;
        row.title = option.label.plainText();
        row.subtitle = option.description;
        row.selected = seriesSameValue(option.value, options_.value);
        // A disabled option gets no handler, so activate() does nothing for it, whether from a tap
        // or from assistive technology.
        if (option.enabled)
            row.onTap = [this, i] { choose(i); };
        Row entry{new SeriesChoiceRow(std::move(row)), option.enabled, true, option.key};
        if (current == i && entry.key.isEmpty())
            entry.key = QStringLiteral("series-notes-choices-current");
        rows.append(entry);
    }
    setRows({}, rows);
    // With scrollChoices a drag scrolls the list; otherwise it highlights the rows and picks one
    // on release.
    setRawPointers(options_.scrollChoices);
}

SeriesNotesChoices::~SeriesNotesChoices() = default;

std::optional<int> SeriesNotesChoices::currentRow() const {
    for (int i = 0; i < options_.options.size(); ++i) {
        if (seriesSameValue(options_.options[i].value, options_.value))
            return i;
    }
    return std::nullopt;
}

// Taps and finished drags both arrive here, so range and enabled state are checked once for both.
// The check mark does not move, as it was set when the rows were built. The handler is called
// last, after which nothing here reads the list.
void SeriesNotesChoices::choose(int index) {
    if (index < 0 || index >= options_.options.size() || !options_.options[index].enabled)
        return;
    if (options_.onSelected)
        options_.onSelected(options_.options[index].value);
}

void SeriesNotesChoices::showEvent(QShowEvent* event) {
    SeriesChoiceList::showEvent(event);
    // Once only, so that a list hidden and shown again keeps the position it was scrolled to.
    if (revealed_)
        return;
    revealed_ = true;
    // After the first frame, the current value's row is scrolled into the middle (the
    // timer forgets the call if the list goes first).
    QTimer::singleShot(0, this, [this] {
        // The list may have been hidden again before the timer ran.
        if (!isVisible())
            return;
        if (const std::optional<int> row = currentRow())
            revealRow(*row, 0.5);
    });
}

}  // namespace series
