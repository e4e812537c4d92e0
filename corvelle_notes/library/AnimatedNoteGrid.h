#pragma once

// The library's grid of folders and notebooks: cards in columns or full-width rows, each
// at a computed position in one vertically scrolling area, moving there with an
// animation. On top of the cards the screen builds it gives long-press reordering with a
// live order (saved once, at the drop), edge auto-scroll, a two-finger pinch that resizes
// the cards continuously and stretches elastically at its limits, and in the list layout
// swipe-to-trash rows with at most one open at a time.
//
// The grid holds no library data: the screen gives it the ordered ids, the builders of
// the cards and the callbacks that change the library and the preferences, and calls
// setConfig again on every rebuild.

#include "library/NoteGridLayout.h"
#include "shell/ObservableText.h"

#include <QFuture>
#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QScrollArea;
class QTimer;

namespace series {
template <class T>
class AnimatedValue;
class LongPressRecognizer;
}  // namespace series

namespace notes {

class NoteGridCell;
class NoteGridFeedback;

// What the grid gives the swipe-to-trash view that wraps a notebook row.
struct NoteGridSwipeRow {
    QString id;
    ObservableText* owner = nullptr;             // the grid's open swipe row
    std::function<QFuture<bool>()> onDelete;     // the screen's onSwipeTrash(id)
    QWidget* content = nullptr;                  // the row's card
    std::function<bool()> enabled;               // no drag in progress and canSwipe(id)
};

struct AnimatedNoteGridConfig {
    QStringList items;
    std::function<QWidget*(const QString& id)> itemBuilder;
    std::function<QWidget*(const QString& id)> feedbackBuilder;
    // The new order of all items, once per drag that reordered; the grid waits for it.
    std::function<QFuture<void>(const QStringList& order)> onReorder;
    // Told when a drag starts; may return the dismiss action of a preview it opened.
    std::function<std::function<void()>(const QString& id)> onDragStart;
    // The screen's drop candidate (set by the sidebar's folder rows); may be null.
    QPointer<ObservableText> dropHover;
    double bottomPadding = 0;
    bool listLayout = false;
    std::optional<double> cardWidth;
    std::optional<int> gridColumns;
    std::function<void(double width)> onCardWidthChanged;
    std::function<void(int columns)> onColumnsChanged;
    std::function<void()> onPinchEnd;
    std::function<QFuture<bool>(const QString& id)> onSwipeTrash;
    std::function<bool(const QString& id)> canSwipe;
    // Wraps a notebook row of the list layout in the swipe-to-trash view; without it the
    // row stays unwrapped.
    std::function<QWidget*(const NoteGridSwipeRow& row)> swipeRow;
    // The screen's other drop targets (a folder card's middle, a sidebar folder row): true
    // when one of them took the item dropped at this window position.
    std::function<bool(const QString& id, QPointF windowPosition)> dropElsewhere;
    // The dragged item is over no card zone at this window position (those other drop
    // targets may show that they would take it); none: it is over a card zone again, or
    // the drag has ended.
    std::function<void(const QString& id, std::optional<QPointF> windowPosition)> dragOverElsewhere;
};

class AnimatedNoteGrid : public QWidget {
    Q_OBJECT

public:
    explicit AnimatedNoteGrid(QWidget* parent = nullptr);
    ~AnimatedNoteGrid() override;

    // An update from the screen: new inputs, the cards rebuilt, the layout redone.
    void setConfig(AnimatedNoteGridConfig config);
    const AnimatedNoteGridConfig& config() const { return m_config; }

    // The last layout and the order it showed.
    const NoteGridLayout& currentLayout() const { return m_layout; }
    const QStringList& shownItems() const { return m_shown; }
    // Where the cell of `id` is headed, in the grid's coordinates at the current scroll.
    std::optional<QRectF> cellTarget(const QString& id) const;
    QWidget* cellOf(const QString& id) const;
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* elasticView() const { return m_elastic; }
    ObservableText* openSwipeRow() const { return m_openRow; }

    bool layoutChanged() const { return m_layoutChanged; }
    bool dragging() const { return m_dragged.has_value(); }
    bool pinching() const { return m_pinchStartDistance.has_value(); }
    const std::optional<QString>& draggedId() const { return m_dragged; }
    const std::optional<QStringList>& workingOrder() const { return m_working; }
    bool lifted() const { return m_lifted; }
    double overshoot() const { return m_overshoot; }
    // The scale that the elastic view is headed for.
    double elasticScale() const;
    bool animatesMoves() const;

    // The gestures' handlers, in window coordinates. The long press on a tile and the
    // raw pointer listener call them; tests drive them directly.
    void pinchDown(qint64 pointer, QPointF windowPosition);
    void pinchMove(qint64 pointer, QPointF windowPosition);
    void pinchUp(qint64 pointer);
    // A drag of `id` grabbed at `grabOffset` inside its tile. False when none may start.
    bool startDrag(const QString& id, QPointF windowPosition, QPointF grabOffset = {});
    void dragUpdate(QPointF windowPosition);
    // The drop (or the cancel) of the running drag.
    void endDrag(QPointF windowPosition, bool cancelled = false);
    // One step of the edge auto-scroll (the 16 ms timer's tick).
    void autoScrollTick();
    bool autoScrollRunning() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Zone {
        QString id;
        std::optional<bool> before;
    };

    void relayout();
    NoteGridCell* ensureCell(const QString& id);
    void fillCell(NoteGridCell* cell, const QString& id);
    QWidget* swipeItem(const QString& id);
    void placeCells(bool animate);
    std::optional<Zone> zoneAt(QPointF windowPosition) const;
    void hover(const QString& id, QPointF windowPosition, std::optional<bool> before);
    void finish(bool takenElsewhere);
    void abandonDrag();
    void setLifted(bool lifted);
    void showFeedback(const QString& id, QPointF windowPosition, QPointF grabOffset);
    void moveFeedback(QPointF windowPosition);
    void dropFeedback();
    void updateElastic(bool animate);
    void applyElastic();
    QPointF fromWindow(QPointF windowPosition) const;
    void attachLongPress(NoteGridCell* cell, const QString& id);

    AnimatedNoteGridConfig m_config;
    bool m_hasConfig = false;
    QWidget* m_elastic = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    ObservableText* m_openRow = nullptr;
    series::AnimatedValue<double>* m_scale = nullptr;

    NoteGridLayout m_layout;
    QStringList m_shown;
    std::map<QString, NoteGridCell*> m_cells;

    std::optional<QStringList> m_working;
    std::optional<QString> m_dragged;
    std::optional<QString> m_hoverTarget;
    std::optional<bool> m_hoverBefore;
    std::optional<QPointF> m_lastPointer;
    std::optional<QPointF> m_reorderPosition;
    double m_draggedDistance = 0;
    bool m_lifted = false;
    bool m_accepted = false;
    int m_generation = 0;
    std::function<void()> m_peekDismiss;
    QTimer* m_autoScroll = nullptr;
    QPointer<NoteGridFeedback> m_feedback;
    QPointF m_grabOffset;
    QPointF m_dragPosition;
    double m_feedbackX = 0;

    std::map<qint64, QPointF> m_pointers;
    std::optional<double> m_pinchStartDistance;
    std::optional<double> m_pinchStartWidth;
    std::optional<double> m_livePinchWidth;
    double m_overshoot = 0;
    double m_cellWidth = note_grid::kStartCellWidth;
    int m_columns = 2;
    double m_minimumWidth = note_grid::kPinchFloor;
    double m_maximumWidth = note_grid::kStartMaximumWidth;
    bool m_layoutChanged = false;
    bool m_cellsRebuiltInPinch = false;
};

}  // namespace notes
