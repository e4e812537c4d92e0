#pragma once

// The scrollable grid of page tiles of the editor's page rail. Tiles keep their page's
// aspect ratio and are packed into columns, shortest column first. A long press on a tile
// starts a drag that reorders the tiles live, each gliding to its new place (300 ms,
// ease-out cubic); dropped on the grid, the final order goes to the host. Only the tiles
// in and near the visible part of the grid exist as widgets. A drag that is not a long
// press scrolls the grid, and its release flings with the rail's scroll physics.

#include "design/PageGridDelegate.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace notes {

class ReorderTile;

struct AnimatedPageGridInputs {
    QStringList ids;                 // the pages shown, in order
    QHash<QString, double> ratios;   // width / height by id; 1.0 when missing
    int columns = 1;
    double labelHeight = 0;
    std::function<QWidget*(const QString& id)> tileBuilder;
    // The complete new order of the shown ids, when a drag is dropped on the grid.
    std::function<void(const QStringList& order)> reorder;
    // A drag started on the tile: may return the action that closes the peek it opened.
    std::function<std::function<void()>(const QString& id)> peek;
    std::function<void(const QString& id, QPointF globalPosition)> dragMove;
    std::function<void(const QString& id)> dragEnd;
    // A click on a tile that started no drag (with its button and modifiers).
    std::function<void(const QString& id, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)> tap;
};

class AnimatedPageGrid : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kGlideMs = 300;
    static constexpr double kHoverDistance = 12;
    static constexpr double kPadLeft = 10, kPadTop = 10, kPadRight = 4, kPadBottom = 10;
    // Tiles are made this far beyond the visible part, above and below.
    static constexpr double kBuildMargin = 240;

    explicit AnimatedPageGrid(QWidget* parent = nullptr);
    ~AnimatedPageGrid() override;

    void setInputs(AnimatedPageGridInputs inputs);
    const AnimatedPageGridInputs& inputs() const { return inputs_; }

    // The target geometry of every id of the order at the laid-out width.
    QHash<QString, PageTileGeometry> layout(const QStringList& order) const;
    // The geometry of a tile now: "from" eased toward "to".
    PageTileGeometry current(const QString& id) const;
    // Glides every shown tile from where it is to its place in the order.
    void moveTo(const QStringList& order);
    // The drag hovers over the target tile at a position.
    void hover(const QString& target, QPointF position);
    // The shown ids: the order override (or the inputs' ids) less those no longer given.
    QStringList ids() const;

    // Drag life cycle (the tiles drive it).
    void beginDrag(const QString& id);
    void dragUpdate(const QString& id, QPointF globalPosition);
    // Drop on a tile (its id) or on the grid between tiles (none).
    void dropOn(const std::optional<QString>& target);
    void finish(const QString& id);
    // The tile under a global position other than the dragged one, if any; `onGrid` tells
    // whether the position lies inside the grid's visible part.
    std::optional<QString> tileAt(QPointF globalPosition, bool* onGrid = nullptr) const;

    std::optional<QString> draggedId() const { return dragged_; }
    bool committed() const { return committed_; }
    bool hasOrderOverride() const { return override_.has_value(); }
    double animationValue() const { return t_; }
    double laidOutWidth() const { return width_; }
    // The tiles made now (those in and near the visible part, and the dragged one).
    ReorderTile* tile(const QString& id) const;
    int builtTileCount() const { return int(tiles_.size()); }
    // The grid's content height (padding included).
    double contentExtent() const;

    // Scrolling by dragging, on the tiles or between them: the content follows the pointer
    // (global positions, times in milliseconds) and the release flings.
    void scrollDragBegin(QPointF globalPosition, qint64 timeMs);
    void scrollDragMove(QPointF globalPosition, qint64 timeMs);
    void scrollDragEnd(qint64 timeMs);
    bool scrollDragging() const { return scrollDragState_ != nullptr; }
    // The fling after a release, until it settles or a press stops it.
    bool flinging() const;
    void stopFling();

Q_SIGNALS:
    void tilesPlaced();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayoutIfNeeded();
    // The width the tiles are laid out at (see the .cpp).
    double layoutWidth() const;
    void place();
    void rebuildTiles();
    QStringList shownOrder() const;
    void reorderOnto(const QString& target);

    AnimatedPageGridInputs inputs_;
    QWidget* contents_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
    double t_ = 1;
    std::optional<QStringList> override_;
    std::optional<QString> dragged_;
    std::optional<QString> lastHovered_;
    std::optional<QPointF> lastHoverPosition_;
    QHash<QString, PageTileGeometry> from_;
    QHash<QString, PageTileGeometry> to_;
    double width_ = 0;
    bool committed_ = false;
    bool reorderedThisDrag_ = false;  // the running drag has moved a tile
    int dragSerial_ = 0;
    QHash<QString, QPointer<ReorderTile>> tiles_;
    struct ScrollDrag;
    std::optional<QPointF> scrollPress_;  // a press between the tiles, not yet a drag
    std::unique_ptr<ScrollDrag> scrollDragState_;
    class Fling;
    Fling* fling_ = nullptr;
};

}  // namespace notes
