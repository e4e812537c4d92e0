/*
 * Shows a list of item ids as cells in a scroll area, as a grid or as list rows, and handles
 * dragging to reorder, pinching to resize and the swipe rows of the list. relayout() is the
 * centre: it works out the layout from the config, the working order of a drag and the pinch
 * state, then drops, creates and moves cells to match. A drag runs from startDrag() through
 * dragUpdate() to endDrag() and finish(), with hover() rewriting the working order on the way. A
 * pinch feeds a live width into the same relayout(). Nothing is laid out until setConfig() has
 * been called.
 */
#include "library/AnimatedNoteGrid.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/gestures/LongPressRecognizer.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "engine/Async.h"
#include "library/LibraryPinchRecognizer.h"
#include "library/LibraryTileDimmed.h"
#include "library/LibraryTileHighlight.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace notes {

using namespace note_grid;

// One cell of the grid: its tile holds the card, fills the cell, and follows the cell's
// animated box. In the list layout the card keeps a stable box of the row's final width
// and 96 high, so its inner layout does not change while the cell's box animates.
class NoteGridCell : public QWidget {
public:
    // Each animation step sets the geometry, and the resize that follows from a changed size calls
    // fit(), so the content keeps up with the cell during a move.
    explicit NoteGridCell(QWidget* parent) : QWidget(parent) {
        m_move = new QVariantAnimation(this);
        m_move->setEasingCurve(series::SeriesCurves::easeOutCubic());
        QObject::connect(m_move, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& v) { setGeometry(v.toRect()); });
    }

    // The cell becomes the parent of `content` and so owns it. The old widget is hidden now but
    // deleted later, so `content` must not be the widget already held. Null leaves the cell empty,
    // which fit() accepts. fit() runs before show() so that the new card does not appear at a
    // stale size.
    void setContent(QWidget* content) {
        if (m_content) {
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = content;
        if (m_content) {
            m_content->setParent(this);
            fit();
            m_content->show();
        }
    }
    QWidget* content() const { return m_content; }

    // Set in the list layout and empty in the grid layout, where the content follows the cell's
    // own box.
    void setStableWidth(std::optional<double> width) {
        if (width == m_stableWidth)
            return;
        m_stableWidth = width;
        fit();
    }

    // Moves to `target` over `ms` (0: at once).
    void moveTo(const QRect& target, int ms) {
        // relayout() can run many times with the same result. A cell already at the target, or on
        // its way there, is left alone, so its animation is not restarted; a running move to the
        // same target also plays on when `ms` is 0.
        if (target == m_target && (m_move->state() == QAbstractAnimation::Running || geometry() == target))
            return;
        m_target = target;
        m_move->stop();
        // The first placement jumps whatever `ms` says, because a new cell has no earlier place in
        // the grid to move from.
        if (ms <= 0 || !m_placed) {
            m_placed = true;
            setGeometry(target);
            return;
        }
        m_move->setDuration(ms);
        // Starting from the current geometry, not from the old target, lets a cell that is
        // redirected halfway go on from where it is seen.
        m_move->setStartValue(geometry());
        m_move->setEndValue(target);
        m_move->start();
    }
    const QRect& target() const { return m_target; }

    // A lifted cell is made fully transparent instead of being hidden: it keeps its place in the
    // layout, and the long press that carries the drag stays alive. Mouse events pass through it
    // meanwhile. Clearing the effect afterwards also deletes it, since the widget owns its
    // graphics effect.
    void setLifted(bool lifted) {
        if (lifted == m_lifted)
            return;
        m_lifted = lifted;
        setAttribute(Qt::WA_TransparentForMouseEvents, lifted);
        if (lifted) {
            auto* clear = new QGraphicsOpacityEffect(this);
            clear->setOpacity(0);
            setGraphicsEffect(clear);
        } else {
            setGraphicsEffect(nullptr);
        }
    }
    bool lifted() const { return m_lifted; }

    series::LongPressRecognizer* longPress = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override { fit(); }

private:
    void fit() {
        if (!m_content)
            return;
        if (m_stableWidth)
            m_content->setGeometry(0, 0, int(std::lround(*m_stableWidth)), int(kListRowHeight));
        else
            m_content->setGeometry(rect());
    }

    // Guarded, because the card can be destroyed by others; fit() and setContent() then see null.
    QPointer<QWidget> m_content;
    std::optional<double> m_stableWidth;
    QVariantAnimation* m_move = nullptr;
    QRect m_target;
    // False until the first moveTo(), which therefore does not animate.
    bool m_placed = false;
    bool m_lifted = false;
};

// The copy that follows the pointer while an item is dragged: the item's feedback card
// in a dimmed tile, with a plus badge while it is held over a sidebar folder row. It
// lives on the window, above everything, and lets every pointer through.
class NoteGridFeedback : public QWidget {
public:
    static constexpr int kMargin = int(LibraryTileHighlight::kOutset);  // the dimmed area beyond the card

    NoteGridFeedback(QWidget* window, QWidget* content, QSize cell) : QWidget(window) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        // The widget is larger than the cell by the margin on each side, so moveFeedback()
        // subtracts the same margin to put the card, not the dimmed edge, under the pointer.
        resize(cell + QSize(2 * kMargin, 2 * kMargin));
        if (content) {
            content->setParent(this);
            content->setAttribute(Qt::WA_TransparentForMouseEvents);
            content->setGeometry(QRect(QPoint(kMargin, kMargin), cell));
            content->show();
        }
        // Made after the card and raised, because a child widget paints over its parent: the
        // dimming and the badge have to come from a sibling above the card.
        m_top = new Top(this);
        m_top->setGeometry(rect());
        m_top->raise();
        raise();
        show();
    }

    void setBadge(bool on) {
        if (on == m_top->badge)
            return;
        m_top->badge = on;
        m_top->update();
    }
    bool badge() const { return m_top->badge; }

private:
    // The dimming over the card and the badge over both.
    class Top : public QWidget {
    public:
        explicit Top(QWidget* parent) : QWidget(parent) {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setObjectName(QStringLiteral("folder-drop-plus"));
        }
        bool badge = false;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(LibraryTileDimmed::kOverlay));
            p.drawRoundedRect(QRectF(rect()), LibraryTileHighlight::kOuterRadius, LibraryTileHighlight::kOuterRadius);
            if (!badge)
                return;
            const QRectF card = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
            // A 30 wide circle reaching 6 beyond the card's right edge and 6 above its top. For a
            // card 200 wide starting at x = m, it spans m + 176 to m + 206. Painting is clipped to
            // the widget, so the margin must leave room for those 6.
            const QRectF circle(card.right() + 6 - 30, card.top() - 6, 30, 30);
            series::SeriesShadow::paintDirect(
                p, series::ShadowStyle::roundedRect(circle, 15, QColor::fromRgba(0x22000000), QPointF(0, 2), 6));
            p.setBrush(QColor::fromRgba(0xFF2EB872));
            p.setPen(QPen(Qt::white, 2));
            // The outline is 2 wide and centred on its path, so the inset of 1 keeps its outer
            // edge on the circle that casts the shadow.
            p.drawEllipse(circle.adjusted(1, 1, -1, -1));
            // The plus glyph of a 22 icon: arms 7/12 of the box, strokes 1/12.
            const double arm = 22.0 * 7 / 24;
            p.setPen(QPen(Qt::white, 22.0 / 12, Qt::SolidLine, Qt::FlatCap));
            const QPointF c = circle.center();
            p.drawLine(c - QPointF(arm, 0), c + QPointF(arm, 0));
            p.drawLine(c - QPointF(0, arm), c + QPointF(0, arm));
        }
    };

    Top* m_top = nullptr;
};

AnimatedNoteGrid::AnimatedNoteGrid(QWidget* parent) : QWidget(parent) {
    m_openRow = new ObservableText(this);
    // The scroll area sits inside this extra widget so that the elastic scale can be applied to
    // the whole gallery at once, without touching the geometry of the cells.
    m_elastic = new QWidget(this);
    m_elastic->setObjectName(QStringLiteral("gallery-edge-elasticity"));
    m_scroll = new QScrollArea(m_elastic);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout() sets the content's size itself; a resizable scroll area would override it.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_content = new QWidget;
    m_scroll->setWidget(m_content);
    // setWidget turns the content's background on; the grid lies on the screen's own.
    m_content->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);

    m_scale = new series::AnimatedValue<double>(1.0, this);
    // Both animated steps and jumps of the scale reach the screen through this signal.
    connect(m_scale, &series::AnimatedValueBase::changed, this, [this] { applyElastic(); });

    // Any scrolling closes an open delete capsule.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_openRow->value())
            m_openRow->clear();
    });

    // Started by the first dragUpdate() of a drag, and stopped by finish() or abandonDrag().
    m_autoScroll = new QTimer(this);
    m_autoScroll->setInterval(kAutoScrollTickMs);
    connect(m_autoScroll, &QTimer::timeout, this, &AnimatedNoteGrid::autoScrollTick);

    // The pinch reads every pointer that goes down on the grid, whoever wins its arena.
    auto* area = series::PointerArea::attach(this);
    area->addListener(series::contactPhases(), series::ListenerPhase::Capture, [this](series::PointerEvent& ev) {
        switch (ev.phase) {
        case series::PointerPhase::Down:
            pinchDown(ev.pointer, ev.windowPosition);
            break;
        case series::PointerPhase::Move:
            pinchMove(ev.pointer, ev.windowPosition);
            break;
        default:
            pinchUp(ev.pointer);
            break;
        }
    });
    // A two-finger pinch is not also read as a drag or a tap.
    auto* contest = new LibraryPinchRecognizer(area);
    // The same layout condition as in pinchDown(): in the list layout two fingers do not compete
    // for a pinch.
    contest->setActive([this] { return !m_config.listLayout; });
    area->addRecognizer(contest);
}

// The drag copy is a child of the window, not of the grid, so it would outlive the grid if it were
// not deleted here.
AnimatedNoteGrid::~AnimatedNoteGrid() {
    m_autoScroll->stop();
    if (m_feedback)
        delete m_feedback.data();
}

void AnimatedNoteGrid::setConfig(AnimatedNoteGridConfig config) {
    // Compared before m_config is replaced. The result decides in animatesMoves() whether cells
    // glide or jump, and it holds until the next setConfig(). A config that differs only in
    // bottomPadding, for instance, makes the cells jump; the first config counts as a change.
    m_layoutChanged = !(m_hasConfig && m_config.listLayout == config.listLayout &&
                        m_config.gridColumns == config.gridColumns && m_config.cardWidth == config.cardWidth &&
                        m_config.items == config.items);
    // Without this the previous observable would still call into the grid after the config has
    // moved on to another one.
    if (m_config.dropHover)
        disconnect(m_config.dropHover, nullptr, this, nullptr);
    m_config = std::move(config);
    m_hasConfig = true;
    if (m_config.dropHover)
        connect(m_config.dropHover, &ObservableText::changed, this, [this] {
            if (m_feedback && m_dragged)
                m_feedback->setBadge(m_config.dropHover && m_config.dropHover->value() == m_dragged &&
                                     !noteGridIsFolder(*m_dragged));
        });

    // An open delete capsule belongs to a list row, so it closes when the layout becomes a grid or
    // its item is gone.
    const QSet<QString> held(m_config.items.begin(), m_config.items.end());
    const auto& open = m_openRow->value();
    if (open && (!m_config.listLayout || !held.contains(*open)))
        m_openRow->clear();

    // A pinch rebuilds the screen at every step with nothing but a new card width: the
    // cards stay, only their boxes change. The carried item keeps its card too: the
    // pointer that carries it went down on that card, and hiding it would cancel the drag.
    if (!pinching()) {
        // Only cells that already exist are refilled here. Those of new ids are filled by
        // ensureCell() during the relayout below, and those of removed ids are deleted there.
        for (auto& [id, cell] : m_cells)
            if (held.contains(id) && !(m_lifted && m_dragged == id))
                fillCell(cell, id);
    }
    relayout();
}

// Gives the box the cell is heading for, in the grid's own coordinates with the scroll offset
// taken into account, so the answer does not depend on how far a move has run. Empty when the id
// has no cell.
std::optional<QRectF> AnimatedNoteGrid::cellTarget(const QString& id) const {
    auto it = m_cells.find(id);
    if (it == m_cells.end())
        return std::nullopt;
    const QRect t = it->second->target();
    return QRectF(m_content->mapTo(const_cast<AnimatedNoteGrid*>(this), t.topLeft()), t.size());
}

QWidget* AnimatedNoteGrid::cellOf(const QString& id) const {
    auto it = m_cells.find(id);
    return it == m_cells.end() ? nullptr : it->second;
}

double AnimatedNoteGrid::elasticScale() const { return noteGridElasticScale(m_overshoot, m_cellWidth); }

// During a pinch the boxes have to follow the fingers directly, so moves are not animated then,
// nor when reduced motion is on. Otherwise they are animated after a config that changed the
// layout and while a drag reorders the items.
bool AnimatedNoteGrid::animatesMoves() const {
    return !series::SeriesMotion::reduced() && !pinching() && (m_layoutChanged || dragging());
}

void AnimatedNoteGrid::resizeEvent(QResizeEvent*) {
    m_elastic->setGeometry(rect());
    m_scroll->setGeometry(m_elastic->rect());
    relayout();
}

bool AnimatedNoteGrid::eventFilter(QObject* watched, QEvent* event) {
    // While a pinch runs the area does not scroll.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel && pinching())
        return true;
    // The content spans the viewport, which narrows when the scroll bar shows.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        m_content->setFixedWidth(std::max(1, m_scroll->viewport()->width()));
    return QWidget::eventFilter(watched, event);
}

// The mapping is done on whole pixels and the lost fraction is added back: 100.6 is mapped as 101
// and then corrected by -0.4.
QPointF AnimatedNoteGrid::fromWindow(QPointF windowPosition) const {
    const QWidget* top = window();
    return QPointF(mapFrom(top, windowPosition.toPoint())) +
           (windowPosition - QPointF(windowPosition.toPoint()));
}

void AnimatedNoteGrid::relayout() {
    if (!m_hasConfig)
        return;
    const series::SeriesMedia media = series::SeriesMedia::of(this);
    // A media size that is not a number fails the comparison with itself below, and the window's
    // own size is used instead.
    QSizeF windowSize = media.size;
    if (!(windowSize.width() == windowSize.width()) || !(windowSize.height() == windowSize.height()))
        windowSize = window()->size();

    // A carried item that the screen no longer shows ends its drag: its cell, and with it
    // the gesture that would have dropped it, is gone. Nothing is saved.
    if (m_dragged && m_lifted && !m_config.items.contains(*m_dragged))
        abandonDrag();

    // Has to follow the check above, since abandonDrag() clears the working order that is read
    // here.
    m_shown = noteGridShown(m_config.items, m_working);

    NoteGridLayoutInput in;
    in.offeredWidth = width();
    in.offeredHeight = height();
    in.windowWidth = windowSize.width();
    in.windowHeight = windowSize.height();
    in.textScale = media.textScale;
    in.itemCount = int(m_shown.size());
    in.listLayout = m_config.listLayout;
    in.cardWidth = m_config.cardWidth;
    in.gridColumns = m_config.gridColumns;
    in.pinching = pinching();
    in.livePinchWidth = m_livePinchWidth;
    // The width from the previous layout, which is overwritten a few lines below; it must be
    // passed in before that.
    in.lastCellWidth = m_cellWidth;
    m_layout = layoutNoteGrid(in);
    m_columns = m_layout.columns;
    m_cellWidth = m_layout.cellWidth;
    m_minimumWidth = m_layout.minimumWidth;
    m_maximumWidth = m_layout.maximumWidth;

    // Together with the wheel events swallowed in eventFilter(), this keeps the content from
    // scrolling under the fingers.
    m_scroll->verticalScrollBar()->setEnabled(!pinching());
    // The viewport's own geometry lags while the grid is hidden, so its width is worked out
    // from the scroll area's: less the scroll bar when the content is taller than the area.
    const int contentHeight = int(std::ceil(m_layout.topMargin + m_layout.contentHeight + m_config.bottomPadding));
    // maximumViewportSize() is the viewport without scroll bars. With room of 800 by 600 and a bar
    // 12 wide, content 900 high gets a width of 788, and content 500 high gets the full 800.
    const QSize room = m_scroll->maximumViewportSize();
    const int bar = contentHeight > room.height() ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    m_content->setFixedSize(std::max(1, room.width() - bar), contentHeight);

    // Cells whose id is gone leave at once.
    const QSet<QString> shown(m_shown.begin(), m_shown.end());
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (!shown.contains(it->first)) {
            // Its card may be handling the very event that removed it.
            it->second->hide();
            it->second->deleteLater();
            // erase() returns the following entry, so the loop advances here without touching the
            // removed one. The id is free at once, and if it comes back it gets a new cell.
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
    placeCells(animatesMoves());
    updateElastic(true);
}

void AnimatedNoteGrid::placeCells(bool animate) {
    const int ms = animate ? kMoveMs : 0;
    // The final row width is handed to the card before the cell starts to move, so the card is
    // laid out once and not at each step of the move.
    const std::optional<double> stable =
        m_layout.listLayout ? std::optional<double>(m_layout.cellWidth) : std::nullopt;
    for (int i = 0; i < m_shown.size(); ++i) {
        const QString& id = m_shown[i];
        NoteGridCell* cell = ensureCell(id);
        const QPointF at = m_layout.position(i);
        const QRectF box(m_layout.sideMargin + at.x(), m_layout.topMargin + at.y(), m_layout.cellWidth,
                         m_layout.cellHeight);
        cell->setStableWidth(stable);
        cell->moveTo(box.toRect(), ms);
        cell->setLifted(m_lifted && m_dragged == id);
    }
}

// The long press is attached once, when the cell is made. Later configs replace just the content,
// so a gesture in progress on the cell is not lost with the card.
NoteGridCell* AnimatedNoteGrid::ensureCell(const QString& id) {
    auto it = m_cells.find(id);
    if (it != m_cells.end())
        return it->second;
    auto* cell = new NoteGridCell(m_content);
    cell->setObjectName(QStringLiteral("grid-") + id);
    m_cells.emplace(id, cell);
    fillCell(cell, id);
    attachLongPress(cell, id);
    cell->show();
    return cell;
}

void AnimatedNoteGrid::fillCell(NoteGridCell* cell, const QString& id) {
    cell->setContent(swipeItem(id));
}

// Only a note in the list layout is wrapped in a swipe row; folders and grid cards are returned
// bare. The card is passed on in `row.content`, and if the swipe builder returns null the card
// itself is used. Without an item builder the result is null and the cell stays empty.
QWidget* AnimatedNoteGrid::swipeItem(const QString& id) {
    QWidget* card = m_config.itemBuilder ? m_config.itemBuilder(id) : nullptr;
    if (!m_config.listLayout || noteGridIsFolder(id) || !m_config.swipeRow || !card)
        return card;
    // The row keeps these callbacks and may call them after the grid is gone, hence the guarded
    // pointer. They read m_config when called, so they use the handlers of the latest config, not
    // those present when the row was built.
    QPointer<AnimatedNoteGrid> self(this);
    NoteGridSwipeRow row;
    row.id = id;
    row.owner = m_openRow;
    row.content = card;
    row.onDelete = [self, id]() -> QFuture<bool> {
        if (!self || !self->m_config.onSwipeTrash)
            return QtFuture::makeReadyFuture(false);
        return self->m_config.onSwipeTrash(id);
    };
    row.enabled = [self, id] {
        return self && !self->dragging() && (!self->m_config.canSwipe || self->m_config.canSwipe(id));
    };
    QWidget* wrapped = m_config.swipeRow(row);
    if (wrapped)
        wrapped->setObjectName(QStringLiteral("library-swipe-") + id);
    return wrapped ? wrapped : card;
}

void AnimatedNoteGrid::attachLongPress(NoteGridCell* cell, const QString& id) {
    auto* area = series::PointerArea::attach(cell);
    // Every pointer down and move on a cell is the last pointer position.
    area->addListener(series::PointerPhases(series::PointerPhase::Down) | series::PointerPhase::Move,
                      series::ListenerPhase::Capture,
                      [this](series::PointerEvent& ev) { m_lastPointer = ev.windowPosition; });
    auto* press = new series::LongPressRecognizer(area);
    press->setDuration(kLongPressMs);
    cell->longPress = press;
    // startDrag() can refuse, but the recognizer still reports its moves and its end. The handlers
    // below therefore check that this cell's item is the one being dragged, and the last two also
    // that it is still lifted, so that a drag already dropped is not ended again.
    connect(press, &series::LongPressRecognizer::longPressStart, this,
            [this, id](const series::TapDetails& d) { startDrag(id, d.windowPosition, d.position); });
    connect(press, &series::LongPressRecognizer::longPressMoveUpdate, this, [this, id](const series::TapDetails& d) {
        if (m_dragged == id)
            dragUpdate(d.windowPosition);
    });
    connect(press, &series::LongPressRecognizer::longPressEnd, this, [this, id](const series::TapDetails& d) {
        if (m_dragged == id && m_lifted)
            endDrag(d.windowPosition);
    });
    connect(press, &series::LongPressRecognizer::longPressCancel, this, [this, id] {
        // A cancel brings no position of its own, so the last one recorded stands in for it.
        if (m_dragged == id && m_lifted)
            endDrag(m_lastPointer.value_or(QPointF()), true);
    });
    area->addRecognizer(press);
}

// ---- Drag ------------------------------------------------------------------------------

bool AnimatedNoteGrid::startDrag(const QString& id, QPointF windowPosition, QPointF grabOffset) {
    // One drag gesture at a time; a drag whose order is still being saved does not count.
    if (pinching() || m_lifted || !m_shown.contains(id))
        return false;
    m_openRow->clear();
    if (noteGridIsFolder(id))
        series::SeriesHaptics::mediumImpact();
    // Makes the clean-up of an earlier drag void. If drag 1 is still being saved when drag 2
    // begins, the callback of drag 1 finds generation 1 against 2 and leaves the new state alone.
    // m_working is not cleared, so the new drag goes on from the order being saved.
    ++m_generation;
    m_dragged = id;
    m_lifted = true;
    m_draggedDistance = 0;
    m_accepted = false;
    m_lastPointer = windowPosition;
    m_dragPosition = windowPosition;
    setLifted(true);
    showFeedback(id, windowPosition, grabOffset);
    // onDragStart may destroy the grid, so the function it returns is stored only if the grid
    // still exists. dragUpdate() calls that function once the pointer has travelled far enough.
    QPointer<AnimatedNoteGrid> self(this);
    auto dismiss = m_config.onDragStart ? m_config.onDragStart(id) : std::function<void()>();
    if (self)
        m_peekDismiss = std::move(dismiss);
    return true;
}

void AnimatedNoteGrid::dragUpdate(QPointF windowPosition) {
    if (!dragging() || !m_lifted)
        return;
    const QPointF step = windowPosition - m_dragPosition;
    // Adds up the path, not the distance from the start: 5 out and 5 back counts as 10.
    m_draggedDistance += std::hypot(step.x(), step.y());
    m_dragPosition = windowPosition;
    if (m_draggedDistance > kPreviewCloseDistance && m_peekDismiss) {
        // Taken out of the member before the call, so that it runs once even if it leads back into
        // this method.
        auto dismiss = std::move(m_peekDismiss);
        m_peekDismiss = nullptr;
        dismiss();
    }
    m_lastPointer = windowPosition;
    if (!m_autoScroll->isActive())
        m_autoScroll->start();
    moveFeedback(windowPosition);
    // Over a reorder zone the outside target is told that nothing hovers there; anywhere else it
    // is given the position. This includes the middle of a folder cell, for which zoneAt() returns
    // nothing.
    if (auto zone = zoneAt(windowPosition)) {
        if (m_config.dragOverElsewhere)
            m_config.dragOverElsewhere(*m_dragged, std::nullopt);
        hover(zone->id, windowPosition, zone->before);
    } else if (m_config.dragOverElsewhere) {
        m_config.dragOverElsewhere(*m_dragged, windowPosition);
    }
}

void AnimatedNoteGrid::endDrag(QPointF windowPosition, bool cancelled) {
    if (!dragging() || !m_lifted)
        return;
    m_lastPointer = windowPosition;
    // The lift ends first, but m_dragged stays set: setLifted(), the callbacks and finish() still
    // need the id.
    m_lifted = false;
    setLifted(false);
    dropFeedback();
    if (m_config.dragOverElsewhere) {
        QPointer<AnimatedNoteGrid> self(this);
        m_config.dragOverElsewhere(*m_dragged, std::nullopt);
        if (!self)
            return;
    }
    bool elsewhere = false;
    if (!cancelled) {
        if (auto zone = zoneAt(windowPosition)) {
            // Applies the drop point to the order once more. The drop counts as accepted even when
            // hover() finds nothing to change.
            hover(zone->id, windowPosition, zone->before);
            m_accepted = true;
        } else if (m_config.dropElsewhere) {
            QPointer<AnimatedNoteGrid> self(this);
            elsewhere = m_config.dropElsewhere(*m_dragged, windowPosition);
            if (!self)
                return;
        }
    }
    finish(elsewhere);
}

void AnimatedNoteGrid::finish(bool takenElsewhere) {
    // Remembered so that a save finishing after another drag has started, or after this one was
    // abandoned, does not wipe the newer state.
    const int generation = m_generation;
    m_autoScroll->stop();
    const bool inside = m_lastPointer && QRectF(rect()).contains(fromWindow(*m_lastPointer));
    QPointer<AnimatedNoteGrid> self(this);
    auto cleanUp = [self, generation] {
        if (!self || generation != self->m_generation)
            return;
        self->m_working.reset();
        self->m_dragged.reset();
        self->m_hoverTarget.reset();
        self->m_hoverBefore.reset();
        self->m_lastPointer.reset();
        self->m_reorderPosition.reset();
        self->relayout();
    };
    // Saves only if a reorder took place during the drag. A drop between the cells, with no zone
    // under it, still counts while the pointer is inside the grid and nothing else took the item.
    // This also holds for a cancelled drag. In the other cases cleanUp() discards the working
    // order and the cells return to their places.
    if (m_dragged && m_hoverTarget && (m_accepted || (!takenElsewhere && inside)) && m_config.onReorder) {
        const QStringList order = m_working ? *m_working : m_config.items;
        QFuture<void> saved = m_config.onReorder(order);
        // The working order stays until the save is done; clearing it sooner would show the old
        // order in the meantime.
        engine::whenDone(saved, self, [cleanUp](QFuture<void>) { cleanUp(); });
        return;
    }
    cleanUp();
}

// Runs inside relayout(), which carries on with the cleared state, so it does not lay out again
// itself. setLifted() and dropFeedback() come before the resets because setLifted() finds the cell
// through m_dragged.
void AnimatedNoteGrid::abandonDrag() {
    if (m_dragged && m_config.dragOverElsewhere)
        m_config.dragOverElsewhere(*m_dragged, std::nullopt);
    ++m_generation;
    m_autoScroll->stop();
    setLifted(false);
    dropFeedback();
    m_lifted = false;
    m_peekDismiss = nullptr;
    m_working.reset();
    m_dragged.reset();
    m_hoverTarget.reset();
    m_hoverBefore.reset();
    m_lastPointer.reset();
    m_reorderPosition.reset();
}

void AnimatedNoteGrid::setLifted(bool lifted) {
    if (!m_dragged)
        return;
    if (auto it = m_cells.find(*m_dragged); it != m_cells.end())
        it->second->setLifted(lifted);
}

// Returns the item to place the dragged one beside: `before` is set for gaps and folder edges, and
// left empty for notes, where hover() picks the side by the pointer's half of the cell. Nothing is
// returned outside the grid, over the middle of a folder or over the dragged item itself.
std::optional<AnimatedNoteGrid::Zone> AnimatedNoteGrid::zoneAt(QPointF windowPosition) const {
    if (!m_dragged)
        return std::nullopt;
    const QPointF inGrid = fromWindow(windowPosition);
    if (!QRectF(rect()).contains(inGrid))
        return std::nullopt;
    const QPointF p = QPointF(m_content->mapFrom(const_cast<AnimatedNoteGrid*>(this), inGrid.toPoint())) +
                      (inGrid - QPointF(inGrid.toPoint()));
    auto accepts = [this](const QString& id) { return id != *m_dragged; };

    // The gaps between columns place the item before the item to their right.
    for (int i = 0; i < m_shown.size(); ++i) {
        auto gap = m_layout.gapBefore(i);
        if (gap && gap->translated(m_layout.sideMargin, m_layout.topMargin).contains(p) && accepts(m_shown[i]))
            return Zone{m_shown[i], true};
    }
    for (const QString& id : m_shown) {
        auto it = m_cells.find(id);
        // While carried, the dragged cell is skipped. On the drop endDrag() has already put it
        // down, and accepts() turns it away instead.
        if (it == m_cells.end() || it->second->lifted())
            continue;
        const QRectF box = it->second->geometry();
        if (!box.contains(p))
            continue;
        if (!accepts(id))
            return std::nullopt;
        if (!noteGridIsFolder(id))
            return Zone{id, std::nullopt};
        // A folder keeps its middle for its own drop target; its edges reorder.
        const double reach = 48 - 12;
        // For a folder row from y = 0 to 96, y below 28 means before, 68 and above means after,
        // and the 40 between belong to the folder. In the grid the reach is 36: in a cell 200
        // wide, x = 35 is before, 164 is after and 100 is the folder's own.
        if (m_layout.listLayout) {
            if (p.y() < box.top() + 28)
                return Zone{id, true};
            if (p.y() >= box.bottom() - 28)
                return Zone{id, false};
        } else {
            if (p.x() < box.left() + reach)
                return Zone{id, true};
            if (p.x() >= box.right() - reach)
                return Zone{id, false};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void AnimatedNoteGrid::hover(const QString& id, QPointF windowPosition, std::optional<bool> before) {
    if (!m_dragged || id == *m_dragged)
        return;
    const QPointF pointer = m_lastPointer.value_or(windowPosition);
    bool side = true;
    if (before) {
        side = *before;
    } else if (auto it = m_cells.find(id); it != m_cells.end() && it->second->isVisible()) {
        const QWidget* cell = it->second;
        const QPointF local = QPointF(cell->mapFrom(window(), pointer.toPoint()));
        side = m_layout.listLayout ? local.y() < cell->height() / 2.0 : local.x() < cell->width() / 2.0;
    }
    // The order already shows this target on this side, so there is nothing to move.
    if (m_hoverTarget == id && m_hoverBefore == side)
        return;
    // Each reorder slides other cells under the pointer. Asking for a minimum distance from the
    // place of the last reorder stops a nearly still pointer from switching the order back and
    // forth.
    if (m_reorderPosition) {
        const QPointF d = pointer - *m_reorderPosition;
        if (std::hypot(d.x(), d.y()) < kReorderStep)
            return;
    }
    const QStringList working = m_working ? *m_working : m_config.items;
    auto moved = noteGridMoved(working, *m_dragged, id, side);
    // No result means the order stays as it is, and the last target and position are kept with it.
    if (!moved)
        return;
    m_working = std::move(*moved);
    m_hoverTarget = id;
    m_hoverBefore = side;
    m_reorderPosition = pointer;
    relayout();
}

// Works from the last known pointer, so the content goes on scrolling while the pointer rests near
// an edge. The value is held within the bar's range: at 495 of 500, a speed of 8 ends at 500. The
// order is not touched here; it changes with the next pointer move.
void AnimatedNoteGrid::autoScrollTick() {
    if (!m_lastPointer)
        return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const double y = fromWindow(*m_lastPointer).y();
    const double speed = noteGridAutoScrollSpeed(y, height());
    if (speed == 0)
        return;
    const double next = std::min(std::max(bar->value() + speed, 0.0), double(bar->maximum()));
    bar->setValue(int(std::lround(next)));
}

bool AnimatedNoteGrid::autoScrollRunning() const { return m_autoScroll->isActive(); }

void AnimatedNoteGrid::showFeedback(const QString& id, QPointF windowPosition, QPointF grabOffset) {
    dropFeedback();
    auto it = m_cells.find(id);
    if (it == m_cells.end())
        return;
    QWidget* content = m_config.feedbackBuilder ? m_config.feedbackBuilder(id) : nullptr;
    const QSize cell = it->second->size();
    m_feedback = new NoteGridFeedback(window(), content, cell);
    m_grabOffset = grabOffset;
    // The left edge of the cell in window coordinates, kept because the copy of a list row does
    // not follow the pointer sideways.
    m_feedbackX = it->second->mapTo(window(), QPoint()).x();
    m_feedback->setBadge(m_config.dropHover && m_config.dropHover->value() == id && !noteGridIsFolder(id));
    moveFeedback(windowPosition);
}

void AnimatedNoteGrid::moveFeedback(QPointF windowPosition) {
    if (!m_feedback)
        return;
    // With the pointer at (300, 200) and a grab offset of (40, 30), the card's corner goes to
    // (260, 170), so the copy stays under the point where it was picked up.
    const QPointF corner = windowPosition - m_grabOffset;
    // In the list layout the copy moves only vertically.
    const double x = m_config.listLayout ? m_feedbackX : corner.x();
    m_feedback->move(QPoint(int(std::lround(x)), int(std::lround(corner.y()))) -
                     QPoint(NoteGridFeedback::kMargin, NoteGridFeedback::kMargin));
}

void AnimatedNoteGrid::dropFeedback() {
    if (m_feedback) {
        m_feedback->hide();
        m_feedback->deleteLater();
        m_feedback = nullptr;
    }
}

// ---- Pinch -----------------------------------------------------------------------------

namespace {
// Distance between the first two pointers in the map; there must be at least two, which both
// callers check first.
double span(const std::map<qint64, QPointF>& pointers) {
    const QPointF a = pointers.begin()->second;
    const QPointF b = std::next(pointers.begin())->second;
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}
}  // namespace

void AnimatedNoteGrid::pinchDown(qint64 pointer, QPointF windowPosition) {
    if (m_config.listLayout || dragging())
        return;
    m_pointers[pointer] = windowPosition;
    // The second pointer starts the pinch. A third one is recorded but makes pinchMove() pause,
    // since that asks for exactly two; when one of the three lifts, the pinch goes on from its
    // original start values.
    if (m_pointers.size() != 2)
        return;
    m_pinchStartDistance = span(m_pointers);
    m_pinchStartWidth = m_cellWidth;
    m_livePinchWidth = m_cellWidth;
    m_overshoot = 0;
    relayout();
}

void AnimatedNoteGrid::pinchMove(qint64 pointer, QPointF windowPosition) {
    auto it = m_pointers.find(pointer);
    if (it == m_pointers.end())
        return;
    it->second = windowPosition;
    // The minimum applies to the distance at the start: fingers that went down too close together
    // do not change the width, however far they spread.
    if (!pinching() || m_pointers.size() != 2 || *m_pinchStartDistance < kMinimumPinchSpan)
        return;
    // Measured from the width and distance at the start, not from the previous step, so rounding
    // and clamping do not build up over a pinch.
    const NotePinchStep step =
        notePinchStep(*m_pinchStartWidth, *m_pinchStartDistance, span(m_pointers), m_minimumWidth, m_maximumWidth);
    m_livePinchWidth = step.width;
    m_overshoot = step.overshoot;
    relayout();
    if (m_config.onCardWidthChanged)
        m_config.onCardWidthChanged(step.width);
}

void AnimatedNoteGrid::pinchUp(qint64 pointer) {
    // Pointers that pinchDown() turned away, in the list layout or during a drag, are not in the
    // map and end here.
    if (m_pointers.erase(pointer) == 0)
        return;
    if (m_pointers.size() >= 2 || !pinching())
        return;
    // Either callback may destroy the grid, so it is checked after each. They run before the pinch
    // state is cleared, so a setConfig() made from them still counts as part of the pinch and
    // keeps the cards. The relayout at the end then settles the cells, animated if that config
    // changed the layout.
    QPointer<AnimatedNoteGrid> self(this);
    const int columns = m_columns;
    if (m_config.onColumnsChanged)
        m_config.onColumnsChanged(columns);
    if (!self)
        return;
    if (m_config.onPinchEnd)
        m_config.onPinchEnd();
    if (!self)
        return;
    m_pinchStartDistance.reset();
    m_pinchStartWidth.reset();
    m_livePinchWidth.reset();
    m_overshoot = 0;
    relayout();
}

// ---- Elastic scale ---------------------------------------------------------------------

void AnimatedNoteGrid::updateElastic(bool animate) {
    const double target = elasticScale();
    // During a pinch the scale jumps with the fingers, because animatesMoves() is false then. It
    // can ease back once the pinch is over.
    const bool moves = animate && animatesMoves();
    if (moves)
        m_scale->animateTo(target, kElasticMs, series::SeriesCurves::easeOutBack());
    else
        m_scale->jumpTo(target);
}

void AnimatedNoteGrid::applyElastic() {
    const double s = m_scale->value();
    // At rest the effect is removed, so the gallery is not drawn through an effect at scale 1.
    if (std::abs(s - 1) < 1e-6) {
        series::SeriesMotionEffect::release(m_elastic);
        return;
    }
    auto* effect = series::SeriesMotionEffect::ensure(m_elastic);
    // Scaling about the top centre keeps the top edge in place and stretches evenly to both sides.
    effect->setOrigin(QPointF(m_elastic->width() / 2.0, 0));
    effect->setScale(s);
}

}  // namespace notes
