/*
 * Lays out a row of equal cells with a disc under the selected tool, and lets a press or a
 * horizontal drag move the disc and pick a tool. The disc aims at the finger's position while one
 * is held and at the last selected tool cell otherwise; an animated value carries it there. Each
 * change of that value places the disc and repaints the mask, which redraws in white what the disc
 * covers. Pointer events move the disc and the scale, the drag recognizer reports the selection,
 * and both end in the same release, which may therefore run twice.
 */
#include "editor/FooterToolTrack.h"

#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr double kDiscRadius = FooterToolTrack::kDiscDiameter / 2;
// The white of the disc is fully opaque up to this share of its radius.
constexpr double kMaskSolid = 0.995;

// Unlike std::clamp this is defined for hi below lo, where lo wins.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// Paints, over the cells, each cell's drawing in white where it lies inside the disc. It
// takes no pointers.
class FooterToolTrack::WhiteMask : public QWidget {
public:
    explicit WhiteMask(FooterToolTrack* track) : QWidget(track), track_(track) {
        // The mask lies above the cells, so without this it would swallow their presses.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QRectF disc = track_->discRect();
        if (!disc.intersects(QRectF(event->rect())))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal dpr = devicePixelRatioF();
        // The gradient is opaque almost to the rim and then fades, which softens the edge. Beyond
        // the radius it continues with its last colour, the transparent one, so anything outside
        // the disc is cleared.
        QRadialGradient white(disc.center(), kDiscRadius);
        white.setColorAt(0, Qt::white);
        white.setColorAt(kMaskSolid, Qt::white);
        white.setColorAt(1, QColor(255, 255, 255, 0));
        for (int i = 0; i < track_->items_.size(); ++i) {
            QWidget* item = track_->items_[i];
            // A slot may be empty until setItem fills it.
            if (!item || !item->isVisible())
                continue;
            // Tool cells are children of the group and the others of the track, so both are mapped
            // to the track, whose coordinates the disc and the mask share.
            const QRect box(item->mapTo(track_, QPoint()), item->size());
            if (!QRectF(box).intersects(disc))
                continue;
            // The item's own drawing, every painted pixel turned white by the mask.
            QImage image(box.size() * dpr, QImage::Format_ARGB32_Premultiplied);
            // With the ratio set, painting stays in logical units: an item of 40 by 40 at ratio 2
            // fills 80 by 80 pixels and stays sharp.
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            // Only the drawing is rendered, not the window background, which would otherwise turn
            // into a white box.
            item->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            {
                // Painting on the image has to end before it is drawn, hence the inner block.
                QPainter tint(&image);
                tint.setRenderHint(QPainter::Antialiasing);
                // Two passes: the first multiplies the item's alpha by the gradient's, the second
                // replaces the colour and keeps that alpha. A pixel at alpha 0.5 well inside the
                // disc becomes white at 0.5, and one outside it drops to 0.
                tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                // The gradient is in track coordinates while the image starts at the item's
                // corner.
                tint.translate(-box.topLeft());
                tint.fillRect(QRectF(box), white);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(QRectF(box), Qt::white);
            }
            painter.drawImage(box.topLeft(), image);
        }
    }

private:
    FooterToolTrack* track_;
};

// The disc: a circle in 0xFF3E5D83 at 65 %, drawn at its fractional position inside a
// widget one pixel larger on each side. It takes no pointers.
class FooterToolTrack::Disc : public QWidget {
public:
    explicit Disc(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("toolbar-tool-selection"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    void place(const QRectF& disc) {
        disc_ = disc;
        // Rounded outwards and then widened for the smoothed rim: a left edge at 10.4 goes to 10
        // and then to 9.
        const QRect box = disc.toAlignedRect().adjusted(-1, -1, 1, 1);
        if (box != geometry())
            setGeometry(box);
        // Needed even if the box is the same, since the disc may have moved by a fraction of a
        // pixel inside it.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = QColor::fromRgba(kDiscColor);
        fill.setAlphaF(kDiscOpacity);
        painter.setBrush(fill);
        // The disc is kept in the parent's coordinates, so the widget's own position is taken off.
        painter.drawEllipse(disc_.translated(-QPointF(pos())));
    }

private:
    QRectF disc_;
};

FooterToolTrack::FooterToolTrack(QList<QWidget*> items, Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setAttribute(Qt::WA_TranslucentBackground);
    discView_ = new Disc(this);
    toolGroup_ = new QWidget(this);
    toolGroup_->setObjectName(QStringLiteral("footer-tool-group"));
    toolGroup_->setAttribute(Qt::WA_TranslucentBackground);
    for (int i = 0; i < items.size(); ++i) {
        QWidget* item = items[i];
        if (item) {
            // The first kToolCells items go into the group, which alone carries the drag
            // recognizer, so a drag that starts on a later cell does not scrub.
            item->setParent(i < kToolCells ? toolGroup_ : this);
            item->show();
        }
        // A null item is kept too, so that indexes stay the same and setItem can fill the slot.
        items_ << item;
    }
    // Has to exist before the values are connected, because placeDisc updates it.
    mask_ = new WhiteMask(this);

    disc_ = new series::AnimatedValue<double>(0, this);
    scale_ = new series::AnimatedValue<double>(1, this);
    connect(disc_, &series::AnimatedValueBase::changed, this, &FooterToolTrack::placeDisc);
    connect(scale_, &series::AnimatedValueBase::changed, this, &FooterToolTrack::applyScale);
    // The last change may arrive while the animation still counts as running; the finish then lets
    // applyScale drop the effect.
    connect(scale_, &series::AnimatedValueBase::finished, this, &FooterToolTrack::applyScale);

    series::PointerArea::attach(this)->addListener(series::contactPhases(), series::ListenerPhase::Bubble,
                                                   [this](series::PointerEvent& event) { onPointer(event); });
    scrubber_ = new series::DragRecognizer(series::DragRecognizer::Axis::Horizontal);
    connect(scrubber_, &series::DragRecognizer::dragStart, this,
            [this](const series::DragDetails& details) { scrub(details.position.x()); });
    connect(scrubber_, &series::DragRecognizer::dragUpdate, this,
            [this](const series::DragDetails& details) { scrub(details.position.x()); });
    connect(scrubber_, &series::DragRecognizer::dragEnd, this, [this] { release(); });
    connect(scrubber_, &series::DragRecognizer::dragCancel, this, [this] { release(); });
    series::PointerArea::attach(toolGroup_)->addRecognizer(scrubber_);

    // initState: the disc starts on the selected tool cell.
    syncShownIndex();
    disc_->jumpTo(shownIndex_);
    layoutCells();
    setFixedSize(sizeHint());
}

FooterToolTrack::~FooterToolTrack() { series::SeriesMotionEffect::release(this); }

void FooterToolTrack::setConfig(Config config) {
    // Both comparisons need the old config, so they come before the move.
    const bool resize = config.itemShown != config_.itemShown;
    const bool relayout = resize || config.textDirection != config_.textDirection;
    config_ = std::move(config);
    // didUpdateWidget: while the insert cell's tool is current the disc stays where it was.
    const int before = shownIndex_;
    syncShownIndex();
    if (resize)
        setFixedSize(sizeHint());
    if (relayout) {
        layoutCells();
        // The cells change place at once, so the disc jumps with them instead of sliding across.
        disc_->jumpTo(discTarget());
        // The place can change while the value does not: with five cells shown, value 1 sits in
        // slot 1 left to right and in slot 3 right to left.
        placeDisc();
        mask_->update();
    } else if (before != shownIndex_) {
        moveDisc();
    }
    if (before != shownIndex_)
        Q_EMIT stateChanged();
}

void FooterToolTrack::syncShownIndex() {
    if (config_.selectedIndex < kToolCells)
        shownIndex_ = config_.selectedIndex;
}

double FooterToolTrack::discPosition() const { return disc_->value(); }

double FooterToolTrack::discTarget() const { return dragPosition_.value_or(double(shownIndex_)); }

double FooterToolTrack::trackScale() const { return scale_->value(); }

QPointF FooterToolTrack::discCentre() const {
    double v = disc_->value();
    // Values run in reading order and are mirrored only here. With six cells shown, value 1.5 is
    // centred 2 cells from the left, or 5 - 1.5 + 0.5 = 4 cells when mirrored.
    if (config_.textDirection == Qt::RightToLeft)
        v = shownCount() - 1 - v;
    return QPointF((v + 0.5) * kCell, kCell / 2);
}

QRectF FooterToolTrack::discRect() const {
    const QPointF c = discCentre();
    return QRectF(c.x() - kDiscRadius, c.y() - kDiscRadius, kDiscDiameter, kDiscDiameter);
}

QWidget* FooterToolTrack::disc() const { return discView_; }

void FooterToolTrack::setItem(int index, QWidget* item) {
    // Fills only an empty slot after the tool cells; an item already there is not replaced.
    if (index < kToolCells || index >= items_.size() || items_[index] || !item)
        return;
    item->setParent(this);
    item->setVisible(shown(index));
    items_[index] = item;
    layoutCells();
}

void FooterToolTrack::placeDisc() {
    const QRect before = discView_->geometry();
    discView_->place(discRect());
    // The old box is included so that cells the disc has just left lose their white.
    mask_->update(before.united(discView_->geometry()));
}

// Counts the shown items before the index, so hidden ones take no room: with item 4 hidden, item 5
// stands in slot 4.
int FooterToolTrack::slotOf(int index) const {
    int slot = 0;
    for (int i = 0; i < index && i < items_.size(); ++i)
        slot += shown(i) ? 1 : 0;
    return slot;
}

int FooterToolTrack::shownCount() const { return slotOf(int(items_.size())); }

bool FooterToolTrack::shown(int index) const {
    if (index < 0 || index >= items_.size())
        return false;
    // An item without an entry in the list counts as shown.
    return config_.itemShown.isEmpty() || index >= config_.itemShown.size() || config_.itemShown[index];
}

QRectF FooterToolTrack::cellRect(int index) const {
    const int slot = config_.textDirection == Qt::RightToLeft ? shownCount() - 1 - slotOf(index) : slotOf(index);
    return QRectF(slot * kCell, 0, kCell, kCell);
}

// The inverse of discCentre: x at 2.5 cells gives 2, or 3 when six cells are mirrored. Positions
// beyond either end stay on the outer cell, and an empty track gives 0.
double FooterToolTrack::logical(double x) const {
    double p = x / kCell - 0.5;
    const double last = std::max<double>(0, shownCount() - 1);
    if (config_.textDirection == Qt::RightToLeft)
        p = last - p;
    return clampTo(p, 0, last);
}

bool FooterToolTrack::enabled(int index) const {
    if (config_.itemEnabled.isEmpty())
        return true;
    // Once the list has entries, an item without one counts as disabled, the opposite of shown.
    return index >= 0 && index < config_.itemEnabled.size() && config_.itemEnabled[index];
}

void FooterToolTrack::release() {
    // The pointer's end and the recognizer's end or cancel both arrive here; the second finds
    // nothing held and does nothing.
    if (!pressPointer_ && !dragPosition_ && !dragging_ && !lastCell_)
        return;
    pressPointer_.reset();
    // Cleared before moveDisc, so that the target falls back to the selected cell and the move is
    // a timed slide.
    dragPosition_.reset();
    lastCell_.reset();
    dragging_ = false;
    moveDisc();
    scale_->animateTo(1.0, kScaleMs, config_.curve);
    Q_EMIT stateChanged();
}

void FooterToolTrack::scrub(double x) {
    int cell = config_.textDirection == Qt::RightToLeft ? int(std::floor(4 - x / kCell)) : int(std::floor(x / kCell));
    // A drag past either end of the group stays on its outer tool.
    cell = std::clamp(cell, 0, kToolCells - 1);
    // Each cell counts once on entry, however many updates arrive inside it. No cell is remembered
    // at the start of a drag, so the first one always counts.
    if (lastCell_ == cell)
        return;
    lastCell_ = cell;
    series::SeriesHaptics::selectionClick();
    if (cell != config_.selectedIndex && config_.onSelect)
        config_.onSelect(cell);
}

void FooterToolTrack::onPointer(series::PointerEvent& event) {
    if (event.isDown()) {
        // A second finger is ignored while the first is held.
        if (pressPointer_)
            return;
        const double p = logical(event.position.x());
        // Rounds to the nearest cell, so the disc first centres on the pressed one: 1.6 gives 2.
        const int k = int(std::lround(p));
        if (k >= kToolCells || !enabled(k))
            return;
        pressPointer_ = event.pointer;
        dragPosition_ = k;
        moveDisc();
        scale_->animateTo(kPressedScale, kScaleMs, config_.curve);
        Q_EMIT stateChanged();
        return;
    }
    if (!pressPointer_ || event.pointer != *pressPointer_)
        return;
    if (event.isMove()) {
        dragging_ = true;
        // While dragging the fraction is kept, so the disc follows the finger between cells but
        // never leaves the tools.
        dragPosition_ = clampTo(logical(event.position.x()), 0, kToolCells - 1);
        moveDisc();
        Q_EMIT stateChanged();
    } else if (event.isEnd()) {
        release();
    }
}

void FooterToolTrack::moveDisc() {
    // No duration while dragging, or the disc would trail behind the finger.
    const int ms = dragging_ ? 0 : kSlideMs;
    disc_->animateTo(discTarget(), ms, config_.curve);
}

void FooterToolTrack::applyScale() {
    const double s = scale_->value();
    // The effect exists only while the scale is moving or differs from 1; at rest the track is
    // drawn without it.
    if (s == 1.0 && !scale_->isAnimating()) {
        series::SeriesMotionEffect::release(this);
        return;
    }
    series::SeriesMotionEffect::ensure(this)->setScale(s);
}

void FooterToolTrack::layoutCells() {
    const int n = int(items_.size());
    const int tools = std::min(n, kToolCells);
    // The group covers the first slots, or the last ones right to left: with four tools and six
    // cells shown it starts at slot 2.
    const int groupSlot = config_.textDirection == Qt::RightToLeft ? shownCount() - tools : 0;
    toolGroup_->setGeometry(QRect(int(groupSlot * kCell), 0, int(tools * kCell), int(kCell)));
    for (int i = 0; i < n; ++i) {
        QWidget* item = items_[i];
        if (!item)
            continue;
        item->setVisible(shown(i));
        QRectF cell = cellRect(i);
        // cellRect answers in track coordinates, while a tool item is placed inside the group.
        if (i < kToolCells)
            cell.translate(-groupSlot * kCell, 0);
        const QSize size = item->size().isEmpty() ? item->sizeHint() : item->size();
        const QPointF at = cell.center() - QPointF(size.width() / 2.0, size.height() / 2.0);
        item->move(at.toPoint());
    }
    mask_->setGeometry(rect());
    // The stacking is disc, cells, mask: the disc shows behind the drawings and the white lies
    // over them.
    mask_->raise();
    discView_->lower();
    placeDisc();
}

QSize FooterToolTrack::sizeHint() const { return QSize(int(shownCount() * kCell), int(kCell)); }

void FooterToolTrack::resizeEvent(QResizeEvent*) { layoutCells(); }

}  // namespace notes
