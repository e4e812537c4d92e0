// The pen dock's layout: the body on its edge (or the lifted handle), the slot strip with
// its clip, the settings card beside the open slot, and the region that takes pointers.

#include "editor/AnimatedPenSlot.h"
#include "editor/PenDock.h"
#include "editor/PenDockCards.h"

#include "design/GlassCapsule.h"
#include "design/GlassForeground.h"
#include "design/NotesBubbleSurface.h"
#include "design/NotesElasticSurface.h"
#include "design/NotesIcon.h"
#include "design/SafeInsets.h"
#include "shell/NotesAppearance.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/gestures/LongPressRecognizer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWheelEvent>

namespace notes {

namespace {

// Opaque grey given to both eraser kinds in layoutSlots in place of the entry's own colour.
constexpr quint32 kEraserNibColor = 0xFF8E959C;
constexpr double kOverhang = AnimatedPenSlot::kOverhang;

// The laser's text depends on whether it is on, so the same entry can need a different tooltip
// from one layout to the next; layoutSlots therefore sets it again on each pass. The result also
// serves as the slot's accessible name.
QString slotTooltip(const SavedPen& entry, bool laserOn) {
    switch (entry.kind) {
    case DockEntryKind::laser:
        return laserOn ? QStringLiteral("レーザー設定") : QStringLiteral("レーザーペン");
    case DockEntryKind::eraserStroke:
        return QStringLiteral("オブジェクト消しゴム");
    case DockEntryKind::eraserPartial:
        return QStringLiteral("部分消しゴム");
    case DockEntryKind::pen:
        return QStringLiteral("ペン（標準）");
    default:
        return SavedPen::label(entry.kind);
    }
}

}  // namespace

// The capsule and the slot strip inside it, or the round handle while the dock is lifted.
// The slots are its children. It reaches kOverhang beyond the capsule across the dock so
// that a raised nib can show outside it.
class PenDockStrip : public QWidget {
public:
    explicit PenDockStrip(PenDock* dock) : dock_(dock) { setAttribute(Qt::WA_TranslucentBackground); }

    // The capsule in the strip's coordinates.
    QRectF capsule() const {
        // The overhang is taken off across the dock only, so the capsule keeps the strip's full
        // length and slot positions along it need no correction. The lifted handle has no
        // overhang, because layoutBody then gives the body exactly the handle's rectangle.
        const QRectF all = QRectF(rect());
        if (dock_->lifted())
            return all;
        return dock_->vertical() ? all.adjusted(kOverhang, 0, -kOverhang, 0) : all.adjusted(0, kOverhang, 0, -kOverhang);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = GlassForeground::darkBackdropOf(this);
        const GlassCapsule::Look look = GlassCapsule::lookFor(dark, true);
        // The half pixel inset keeps an outline up to 1 px wide inside the capsule, since a stroke
        // lies half on each side of its path. The radius below is half the shorter side, which
        // gives a dock round ends and turns the square handle into a circle.
        const QRectF r = capsule().adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = std::min(r.width(), r.height()) / 2;
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        painter.fillPath(path, look.solidFill);
        painter.setPen(QPen(look.border, look.borderWidth));
        painter.drawPath(path);
        if (dock_->lifted()) {
            const QImage icon = NotesIcon::render(QStringLiteral("pen-dock-handle"), 24,
                                                  GlassForeground::foregroundFor(dark), false, devicePixelRatioF());
            painter.drawImage(QRectF(r.center() - QPointF(12, 12), QSizeF(24, 24)), icon);
        }
    }

    void wheelEvent(QWheelEvent* event) override {
        // Touchpads report pixels, which are used as they are. Otherwise the angle is divided by
        // four, so a usual wheel notch of 120 moves the strip 30 px. The sign is turned around
        // below: scrolling up or left lowers the offset and brings earlier slots back.
        const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
        // A vertical wheel also scrolls a horizontal dock; the horizontal delta counts only when
        // there is no vertical one.
        const double step = -(delta.y() != 0 ? delta.y() : delta.x());
        dock_->jumpScrollTo(dock_->scrollOffset() + step);
        event->accept();
    }

private:
    PenDock* dock_;
};

// The dock's body: the pointer listener and the gestures of the whole dock, around an
// elastic press surface that holds the strip.
class PenDockBody : public QWidget {
public:
    explicit PenDockBody(PenDock* dock) : QWidget(dock) {
        setObjectName(QStringLiteral("movable-pen-dock"));
        setAttribute(Qt::WA_TranslucentBackground);
        strip_ = new PenDockStrip(dock);
        // The strip is handed to the elastic surface, which is itself a child of this body. Slots
        // are in turn parented to the strip, so they sit inside whatever the elastic surface
        // stretches.
        elastic_ = new NotesElasticSurface(strip_, NotesElasticSurface::usualStretch, false, this);
    }

    QWidget* strip() const { return strip_; }
    NotesElasticSurface* elastic() const { return elastic_; }
    // The widest reach of the stretched look beyond the body, while it is not at rest.
    std::optional<QMarginsF> stretchReach() const {
        if (elastic_->isAtRest())
            return std::nullopt;
        if (auto* effect = qobject_cast<series::SeriesMotionEffect*>(elastic_->graphicsEffect()))
            return effect->fixedMargins();
        return std::nullopt;
    }
    // Whether the dock's pointer region last counted a stretched look.
    bool maskedStretch = false;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The elastic surface is sized first, because the strip takes its size from the surface's
        // new rectangle.
        elastic_->setGeometry(rect());
        strip_->setGeometry(elastic_->rect());
    }

private:
    PenDockStrip* strip_ = nullptr;
    NotesElasticSurface* elastic_ = nullptr;
};

// Views ----------------------------------------------------------------------------------

void PenDock::buildViews() {
    body_ = new PenDockBody(this);
    series::PointerArea* area = series::PointerArea::attach(body_);
    // The body's listener carries a drag on after a slot's drag lifted the dock.
    area->addListener(series::PointerPhase::Down | series::PointerPhase::Move | series::PointerPhase::Up |
                          series::PointerPhase::Cancel,
                      [this](series::PointerEvent& e) {
                          if (e.isDown())
                              bodyPointerDown(e.pointer);
                          else if (e.isMove())
                              bodyPointerMove(e.pointer, layerPoint(e.windowPosition));
                          else
                              bodyPointerUp(e.pointer);
                      });
    auto* tap = new series::TapRecognizer(area);
    connect(tap, &series::TapRecognizer::tap, this, [this] { bodyTap(); });
    area->addRecognizer(tap);
    auto* pan = new series::DragRecognizer(series::DragRecognizer::Axis::Free, area);
    pan->startAt(series::DragRecognizer::StartAt::Down);
    connect(pan, &series::DragRecognizer::dragStart, this,
            [this](const series::DragDetails& d) { bodyPanStart(layerPoint(d.windowPosition)); });
    connect(pan, &series::DragRecognizer::dragUpdate, this,
            [this](const series::DragDetails& d) { bodyPanUpdate(layerPoint(d.windowPosition)); });
    connect(pan, &series::DragRecognizer::dragEnd, this, [this] { bodyPanEnd(); });
    // A cancelled drag ends like a finished one, so the dock is not left waiting for an end that
    // does not come.
    connect(pan, &series::DragRecognizer::dragCancel, this, [this] { bodyPanEnd(); });
    area->addRecognizer(pan);
    auto* hold = new series::LongPressRecognizer(area);
    connect(hold, &series::LongPressRecognizer::longPressStart, this,
            [this](const series::TapDetails& d) { bodyLongPressStart(layerPoint(d.windowPosition)); });
    connect(hold, &series::LongPressRecognizer::longPressMoveUpdate, this,
            [this](const series::TapDetails& d) { bodyLongPressMove(layerPoint(d.windowPosition)); });
    connect(hold, &series::LongPressRecognizer::longPressEnd, this, [this] { bodyLongPressEnd(); });
    area->addRecognizer(hold);

    // A stretched body reaches beyond its rectangle: the pointer region grows with it.
    auto* elastic = static_cast<PenDockBody*>(body_)->elastic();
    // Comparing with maskedStretch limits this to the two changes that matter, from rest to
    // stretched and back. Computing the mask on every look change would also make exposeBeneath
    // walk the window's widgets each time.
    connect(elastic, &NotesElasticSurface::lookChanged, this, [this] {
        auto* body = static_cast<PenDockBody*>(body_);
        if (body->maskedStretch != body->stretchReach().has_value())
            updateMask();
    });

}

// Does nothing when a card exists, so layoutCard can call it on each pass while a card is open.
// The new card starts hidden and is shown only once layoutCard has given it a place, a side and an
// anchor.
void PenDock::makeCard() {
    if (card_)
        return;
    card_ = new NotesBubbleSurface(QStringLiteral("top"), {}, std::nullopt, nullptr, this);
    card_->setObjectName(QStringLiteral("pen-settings-card"));
    cardBox_ = new QWidget;
    cardBox_->setObjectName(QStringLiteral("pen-settings-surface"));
    card_->setChild(cardBox_);
    card_->hide();
}

// QWidget::mapFrom is used here with whole pixels, so the fraction is set aside and added back
// afterwards. For a window x of 10.6 the rounded 11 is mapped and -0.4 is added to the result,
// which keeps slow drags from moving in whole pixel steps.
QPointF PenDock::layerPoint(QPointF windowPosition) const {
    const QWidget* top = window();
    return QPointF(mapFrom(top, windowPosition.toPoint())) + (windowPosition - windowPosition.toPoint());
}

// Called by layoutSlots once for each slot it makes, not on later passes. The id and kind are
// captured by value, and a missing kind means the add slot. Drag and long press both feed dragPen,
// so a pen follows the pointer in the same way however the move began.
void PenDock::wireSlot(QWidget* slot, const QString& id, std::optional<DockEntryKind> kind) {
    series::PointerArea* area = series::PointerArea::attach(slot);
    auto* tap = new series::TapRecognizer(area);
    connect(tap, &series::TapRecognizer::tap, this, [this, id, kind] {
        if (!kind)
            tapAdd();
        else if (*kind == DockEntryKind::laser)
            tapLaser();
        else if (const std::optional<EraserMode> mode = dockEraserMode(*kind))
            tapEraser(*mode);
        else
            select(id);
    });
    area->addRecognizer(tap);
    // Only pen and laser slots move.
    if (!kind || dockEraserMode(*kind))
        return;
    auto* pan = new series::DragRecognizer(series::DragRecognizer::Axis::Free, area);
    // Unlike the body's drag, a slot's drag handles cancel apart from end, so a cancelled move
    // does not go through endPenDrag.
    pan->startAt(series::DragRecognizer::StartAt::Down);
    connect(pan, &series::DragRecognizer::dragStart, this,
            [this, id](const series::DragDetails& d) { slotPanStart(id, layerPoint(d.windowPosition)); });
    connect(pan, &series::DragRecognizer::dragUpdate, this,
            [this](const series::DragDetails& d) { dragPen(layerPoint(d.windowPosition)); });
    connect(pan, &series::DragRecognizer::dragEnd, this, [this] { endPenDrag(); });
    connect(pan, &series::DragRecognizer::dragCancel, this, [this] { slotPanCancel(); });
    area->addRecognizer(pan);
    auto* hold = new series::LongPressRecognizer(area);
    connect(hold, &series::LongPressRecognizer::longPressStart, this,
            [this, id](const series::TapDetails& d) { slotLongPressStart(id, layerPoint(d.windowPosition)); });
    connect(hold, &series::LongPressRecognizer::longPressMoveUpdate, this,
            [this](const series::TapDetails& d) { dragPen(layerPoint(d.windowPosition)); });
    // The flag tells a normal release (false) from a cancelled press (true).
    connect(hold, &series::LongPressRecognizer::longPressEnd, this, [this] { slotLongPressEnd(false); });
    connect(hold, &series::LongPressRecognizer::longPressCancel, this, [this] { slotLongPressEnd(true); });
    area->addRecognizer(hold);
}

// Geometry ---------------------------------------------------------------------------------

PenDockLayoutInputs PenDock::layoutInputs() const {
    const series::SeriesMedia media = series::SeriesMedia::of(this);
    PenDockLayoutInputs in;
    in.layer = QSizeF(size());
    in.phone = series::notesPhone(this);
    in.edge = settings_->penDock;
    // An unknown edge becomes top here. vertical() reads the raw setting and answers false for
    // such a value, so both treat it as a horizontal dock; a new edge name has to be added in both
    // places.
    if (in.edge != u"left" && in.edge != u"right" && in.edge != u"bottom")
        in.edge = QStringLiteral("top");
    // The finite test comes first because std::clamp does not repair a NaN: its comparisons are
    // false and the NaN would pass through into the geometry. Such a value gives the middle, 0.5,
    // while 1.3 becomes 1.0.
    in.along = std::isfinite(settings_->penDockAlong) ? std::clamp(settings_->penDockAlong, 0.0, 1.0) : 0.5;
    in.topRow = settings_->penDockTopRow;
    in.obstacles = fields_.obstacles;
    in.safe = deviceSafeInsets(this);
    in.view = media.padding;
    in.insets = fields_.insets;
    in.railInsets = fields_.railInsets;
    return in;
}

bool PenDock::vertical() const {
    const QString& edge = settings_->penDock;
    return edge == u"left" || edge == u"right";
}

QRectF PenDock::dockRect() const { return penDockRectangle(layoutInputs()); }

// Where the body should end up, as opposed to bodyRect, which is where the animation has it now. A
// lifted dock is a square handle: its top left is the drag offset while one is set, otherwise it
// is centred on the place the dock would take.
QRectF PenDock::bodyTarget() const {
    if (!lifted_)
        return dockRect();
    const QSizeF handle(kHandleSize, kHandleSize);
    if (dragOffset_)
        return QRectF(*dragOffset_, handle);
    return QRectF(dockRect().center() - QPointF(kHandleSize / 2, kHandleSize / 2), handle);
}

QRectF PenDock::bodyRect() const { return QRectF(bodyPos_.value(), bodySize_.value()); }

// The extra slot is the add button. Thirteen entries make 14 * 42 = 588 px, so a dock 510 px long
// scrolls by up to 78; with ten entries the 462 px fit and the result is 0. It uses dockRect and
// not the animated body, so the range does not vary while the dock moves or is lifted.
double PenDock::maxScrollOffset() const {
    const QRectF dock = dockRect();
    const double extent = vertical() ? dock.height() : dock.width();
    const double length = double(dockPens().size() + 1) * kPenSlotLength;
    return std::max(0.0, length - extent);
}

// Offsets out of range are clamped, so callers such as the wheel handler may simply add their step
// to the current offset.
void PenDock::jumpScrollTo(double offset) {
    scroll_.jumpTo(std::clamp(offset, 0.0, maxScrollOffset()));
    layoutSlots();
}

QWidget* PenDock::slotOf(const QString& id) const { return slots_.value(id); }

// There is no placement without an open card or while the dock is lifted, and layoutCard then
// hides the card. The dock is given by its target rectangle, so the card is placed for where the
// dock will rest and does not chase it during a move.
std::optional<PenCardPlacement> PenDock::cardPlacement() const {
    if (!openId_ || lifted_)
        return std::nullopt;
    PenCardInputs in;
    in.layout = layoutInputs();
    in.area = penDockArea(in.layout);
    in.dock = bodyTarget();
    in.openId = *openId_;
    in.eraserReturn = settings_->eraserReturn;
    in.penCount = int(pens_.size());
    in.cardHeight = cardHeight_;
    // The open id is not always a slot key: the eraser card belongs to whichever slot eraserSlotId
    // names, and the add card to the slot stored under "+".
    const QString slotId = *openId_ == u"eraser" ? eraserSlotId()
                           : *openId_ == u"add"  ? QStringLiteral("+")
                                                 : *openId_;
    // layoutBody parks slots that are out of view at -10000, so an x below -5000 means the slot
    // has no usable centre. slotCenter then stays empty and placePenCard has to do without it.
    if (const QWidget* slot = slots_.value(slotId); slot && !slot->isHidden() && slot->x() > -5000) {
        // The slot's centre on the dock's band.
        const QPointF centre = slot->geometry().center();
        in.slotCenter = QPointF(slot->parentWidget()->mapTo(this, centre.toPoint()));
    }
    return placePenCard(in);
}

// Layout -----------------------------------------------------------------------------------

void PenDock::rebuild() {
    layoutSlots();
    Q_EMIT rebuilt();
}

void PenDock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Makes the next layout jump to the new place instead of animating from a position that
    // belonged to the old layer size.
    bodyPlaced_ = false;
    rebuild();
}

void PenDock::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rebuild();
}

// Brings body and slots in line with the settings and pens: it sets the body's target, drops and
// creates slots, refreshes each one, limits the scroll and hands over to layoutBody for the actual
// positions. It can be called at any time; before the views exist or while the layer is empty it
// does nothing.
void PenDock::layoutSlots() {
    if (!body_ || size().isEmpty())
        return;
    // The body moves to its place: at once the first time and while it follows the page
    // rail, else animated.
    const QRectF target = bodyTarget();
    if (!bodyPlaced_) {
        bodyPos_.jumpTo(target.topLeft());
        bodySize_.jumpTo(target.size());
        bodyPlaced_ = true;
    } else {
        // A dragged handle uses the follow duration, other moves the longer-lived move setting.
        // While the page rail moves, a duration of 0 keeps the dock level with it, unless a drag
        // is running, which takes precedence.
        int ms = dragOffset_ ? kFollowMs : kMoveMs;
        if (fields_.railMoving && !dragOffset_)
            ms = 0;
        const QEasingCurve curve = lifted_ ? series::SeriesCurves::easeOutBack() : series::SeriesCurves::easeOutCubic();
        bodyPos_.animateTo(target.topLeft(), ms, curve);
        bodySize_.animateTo(target.size(), ms, curve);
    }

    const bool isVertical = vertical();
    const QList<SavedPen> entries = dockPens();
    QStringList wanted;
    for (const SavedPen& entry : entries)
        wanted << entry.id;
    // The add slot shares the map with the pens under this key, so the sweep below must find it in
    // the wanted list or it would be removed and made again on each pass.
    wanted << QStringLiteral("+");
    // Slots of entries that are gone go; new ones are made; the others keep their state.
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (!wanted.contains(it.key()) || !it.value()) {
            if (it.value()) {
                // deleteLater waits for the event loop, so the slot is hidden now to vanish at
                // once. Deferring also matters when the removal was set off by a gesture of that
                // very slot.
                it.value()->hide();
                it.value()->deleteLater();
            }
            it = slots_.erase(it);
        } else {
            ++it;
        }
    }
    const std::optional<QString> raised = raisedId();
    // The bound is inclusive: the last pass, where i equals the number of entries, is the add
    // slot, and entries[i] must not be read in it.
    for (qsizetype i = 0; i <= entries.size(); ++i) {
        const bool add = i == entries.size();
        const QString id = add ? QStringLiteral("+") : entries[i].id;
        const std::optional<DockEntryKind> kind = add ? std::nullopt : std::optional(entries[i].kind);
        const std::optional<EraserMode> eraser = kind ? dockEraserMode(*kind) : std::nullopt;
        auto* slot = static_cast<AnimatedPenSlot*>(slots_.value(id).data());
        if (!slot) {
            const bool slides = kind && !eraser;
            slot = new AnimatedPenSlot(id, kind, int(i), isVertical, slides, static_cast<PenDockBody*>(body_)->strip());
            if (!kind)
                slot->setObjectName(QStringLiteral("add-pen-slot"));
            else if (eraser)
                slot->setObjectName(*eraser == EraserMode::stroke ? QStringLiteral("eraser-nib-stroke")
                                                                  : QStringLiteral("eraser-nib-partial"));
            else
                slot->setObjectName(QStringLiteral("pen-slot-") + id);
            // An offset only shifts slots that already exist, so placing them again through
            // layoutBody is enough and the full pass is not needed.
            connect(slot, &AnimatedPenSlot::offsetChanged, this, [this] { layoutBody(); });
            // A shrinking nib uncovers what lies beneath the dock.
            connect(slot, &AnimatedPenSlot::nibLengthChanged, this,
                    [this, slot] { exposeBeneath(QRegion(QRect(slot->mapTo(this, QPoint()), slot->size()))); });
            wireSlot(slot, id, kind);
            slots_.insert(id, slot);
            slot->show();
        }
        slot->setIndex(int(i), isVertical);
        slot->setKind(kind);
        slot->setEdge(settings_->penDock);
        if (!add) {
            const SavedPen& entry = entries[i];
            slot->setColor(*kind == DockEntryKind::laser ? fields_.laserColor
                           : eraser                       ? kEraserNibColor
                                                          : entry.color);
            slot->setToolTip(slotTooltip(entry, fields_.laserOn));
            slot->setAccessibleName(slot->toolTip());
        } else {
            slot->setToolTip(QStringLiteral("ペンを追加"));
            slot->setAccessibleName(slot->toolTip());
        }
        slot->setRaised(raised && *raised == id);
    }
    // Removing pens shortens the strip. The offset is limited before layoutBody reads it,
    // otherwise the strip could stay scrolled past its last slot.
    if (scroll_.value() > maxScrollOffset())
        scroll_.jumpTo(maxScrollOffset());
    layoutBody();
}

// Turns the current animated body rectangle, the scroll and the slot offsets into widget
// positions, then goes on to the card and the mask. It creates no slots, so it is the lighter step
// to call when only positions have changed.
void PenDock::layoutBody() {
    if (!body_)
        return;
    const QRectF rect = bodyRect();
    const bool isVertical = vertical();
    // The body widget reaches kOverhang beyond the capsule across the dock.
    QRectF widgetRect = rect;
    if (!lifted_)
        widgetRect = isVertical ? rect.adjusted(-kOverhang, 0, kOverhang, 0) : rect.adjusted(0, -kOverhang, 0, kOverhang);
    auto* body = static_cast<PenDockBody*>(body_);
    body->setGeometry(widgetRect.toAlignedRect());
    // A side dock does not shift along its length when stretched.
    body->elastic()->setAnchored(isVertical && !lifted_);
    // Asked for explicitly because the strip's look can change, for instance with the backdrop,
    // while its size stays the same, and an unchanged geometry brings no repaint.
    body->strip()->update();

    const QList<SavedPen> entries = dockPens();
    const std::optional<QString> raised = raisedId();
    std::optional<double> activeCenter;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (raised && entries[i].id == *raised)
            activeCenter = double(i) * kPenSlotLength + kPenSlotLength / 2 - scroll_.value();
    const QPainterPath clip = penDockViewportClip(rect.size(), isVertical, activeCenter);
    const double extent = isVertical ? rect.height() : rect.width();
    for (auto it = slots_.cbegin(); it != slots_.cend(); ++it) {
        auto* slot = static_cast<AnimatedPenSlot*>(it.value().data());
        if (!slot)
            continue;
        // With a scroll of 100, slot 3 lies at 126 - 100 = 26 and is shown, while slot 1 lies at
        // 42 - 100 = -58, wholly before the start, and is parked. A slot that is partly in view
        // stays shown and the clip cuts it.
        const double along = slot->index() * kPenSlotLength - scroll_.value() + slot->offset();
        // While lifted the slots are out of the way (they keep a pointer that is down).
        const bool shown = !lifted_ && along > -kPenSlotLength && along < extent;
        if (!shown) {
            slot->move(-10000, -10000);
            continue;
        }
        slot->move(isVertical ? QPoint(0, int(std::lround(along))) : QPoint(int(std::lround(along)), 0));
        // The clip is made in the capsule's coordinates, while a slot starts kOverhang outside the
        // capsule and `along` px down the strip. Shifting by both puts the path in the slot's own
        // coordinates, so all slots together show one continuous clip.
        slot->setClip(clip.translated(isVertical ? QPointF(kOverhang, -along) : QPointF(-along, kOverhang)));
    }
    layoutCard();
}

void PenDock::layoutCard() {
    // The card is made when a card opens and goes once it has closed.
    if (openId_)
        makeCard();
    if (!card_) {
        // No card: the pointer region is the body's alone.
        if (body_)
            updateMask();
        return;
    }
    // The first placement supplies the width that the content needs to work out its height; a
    // second one follows if that height differs from the stored one by more than half a pixel.
    // Smaller differences are ignored so that rounding does not cause a new placement on every
    // pass.
    std::optional<PenCardPlacement> placement = cardPlacement();
    updateCardContent();
    if (placement) {
        // The card is placed by the height its content wants once that is known.
        if (cardContent_) {
            const double wanted = static_cast<PenSettingsCard*>(cardContent_)->preferredHeight(
                int(placement->card.width()));
            if (!cardHeight_ || std::abs(*cardHeight_ - wanted) > 0.5) {
                cardHeight_ = wanted;
                placement = cardPlacement();
            }
        }
    }
    if (!placement || pop_.value() <= 0) {
        card_->hide();
        series::SeriesMotionEffect::release(card_);
        if (!openId_) {
            // Closed: a press may still be running in it, so it goes when the loop next runs.
            card_->deleteLater();
            // Cleared at once although the widget lives until the loop runs, so a card opened in
            // the meantime is built anew and does not reuse the one about to be deleted.
            card_ = nullptr;
            cardBox_ = nullptr;
        }
        updateMask();
        return;
    }
    const QRectF c = placement->card;
    // The card's widget is 20 px larger than the bubble on each side, so the anchor moves by 20 in
    // its coordinates. With the bubble at x 100 and the anchor at 180, the widget starts at 80 and
    // the tip lies at 100 inside it.
    const QPointF tip = placement->anchor - c.topLeft() + QPointF(20, 20);
    card_->setSide(placement->tailSide);
    card_->setAnchor(tip);
    cardBox_->setFixedSize(QSizeF(c.width(), c.height()).toSize());
    card_->setGeometry(QRectF(c.x() - 20, c.y() - 20, c.width() + 40, c.height() + 40).toAlignedRect());
    // The card grows out of its anchor and fades in; closing, it shrinks back into it
    // and lets pointers through to what lies beneath.
    const double t = series::SeriesCurves::easeOutCubic().valueForProgress(pop_.value());
    card_->setAttribute(Qt::WA_TransparentForMouseEvents, cardClosing());
    // Halfway through, the curve gives 1 - 0.5³ = 0.875, used for both scale and opacity. At full
    // size the effect is released, so a resting card is drawn without it.
    if (t < 1) {
        series::SeriesMotionEffect* effect = series::SeriesMotionEffect::ensure(card_);
        effect->setOrigin(tip);
        effect->setScale(t);
        effect->setOpacity(t);
    } else {
        series::SeriesMotionEffect::release(card_);
    }
    card_->show();
    card_->raise();
    if (cardContent_)
        cardContent_->setGeometry(cardBox_->rect());
    updateMask();
}

void PenDock::updateMask() {
    // Only the body's capsule, the raised nib and the card take pointers; everything else
    // passes through to what lies beneath the dock.
    QRegion region(bodyRect().toAlignedRect());
    if (auto* body = static_cast<PenDockBody*>(body_)) {
        const std::optional<QMarginsF> reach = body->stretchReach();
        body->maskedStretch = reach.has_value();
        // A widget mask in Qt limits drawing as well as input, so without this addition the part
        // stretched beyond the body would be cut off.
        if (reach)
            region += QRectF(body->geometry()).marginsAdded(*reach).toAlignedRect();
    }
    if (!lifted_ && body_) {
        const QList<SavedPen> entries = dockPens();
        const std::optional<QString> raised = raisedId();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (!raised || entries[i].id != *raised)
                continue;
            const QRectF r = bodyRect();
            const double centre = double(i) * kPenSlotLength + kPenSlotLength / 2 - scroll_.value();
            const double extent = vertical() ? r.height() : r.width();
            // When the raised slot has been scrolled beyond either end of the dock, no nib window
            // is opened for it.
            if (centre < 0 || centre > extent)
                break;
            // The window matches the 30 px that penDockViewportClip leaves uncut. For the third
            // entry without scroll the centre is 105, so it runs from 90 to 120 along the dock and
            // kOverhang out on both sides.
            const QRectF window = vertical() ? QRectF(r.left() - kOverhang, r.top() + centre - 15,
                                                      r.width() + 2 * kOverhang, 30)
                                             : QRectF(r.left() + centre - 15, r.top() - kOverhang, 30,
                                                      r.height() + 2 * kOverhang);
            region += window.toAlignedRect();
        }
    }
    if (card_ && card_->isVisible() && !cardClosing())
        region += card_->geometry();
    // Taken before setMask replaces the old region: the difference is what the dock covered until
    // now and has just given up.
    const QRegion uncovered = mask() - region;
    setMask(region);
    exposeBeneath(uncovered);
}

// Takes a region in the dock's coordinates and repaints what lies under it. It returns early when
// the dock is hidden or is itself the window, since there is then nothing beneath to redraw.
void PenDock::exposeBeneath(const QRegion& region) {
    QWidget* top = window();
    if (region.isEmpty() || !top || top == this || !isVisible())
        return;
    const QRegion inTop = region.translated(mapTo(top, QPoint()));
    top->update(inTop);
    // A repaint of a view leaves out its opaque children (Qt takes them to be unchanged),
    // so every opaque view beneath the uncovered part, the page canvas above all, is
    // asked to draw it again itself.
    const QList<QWidget*> views = top->findChildren<QWidget*>();
    for (QWidget* view : views) {
        if (!view->testAttribute(Qt::WA_OpaquePaintEvent) && !view->autoFillBackground())
            continue;
        // The dock and its own children lie above the uncovered part, not beneath it, so they are
        // left out.
        if (view == this || isAncestorOf(view) || !view->isVisible())
            continue;
        // The region is moved into the view's coordinates and cut to its bounds, so each view
        // redraws only its share and views elsewhere are not touched.
        const QRegion part = inTop.translated(-view->mapTo(top, QPoint())) & view->rect();
        if (!part.isEmpty())
            view->update(part);
    }
}

}  // namespace notes
