#pragma once

// The floating notes card: a card above the application's screens that the hand moves and
// resizes and that, inside the editor workspace, docks into the split layout as the pane
// "coach" and is pulled out of it again. It hosts the coach chat on wide screens.
//
// One card at a time, under the key "coach". A floating card that was never docked holds
// the one-open-card slot (a tool popover closes it); once docked it gives the slot up for
// good. The card follows the dock of the workspace that was open when it opened.

#include <QFuture>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QPromise>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace series {
class CanvasHost;
class SeriesOverlay;
class SeriesOverlayEntry;
struct SeriesMedia;
}  // namespace series

namespace notes {

class DockPreview;
class NotesResizeCorner;
class WorkspaceDock;

// Closes the card.
using FloatingCardClose = std::function<void()>;
// Called with each pan update of a drag handle inside the content: the pointer's global
// position (logical pixels) and the update's delta.
using FloatingCardMove = std::function<void(QPointF globalPosition, QPointF delta)>;
// Builds the card's content given its close and move actions.
using FloatingCardContent = std::function<QWidget*(FloatingCardClose close, FloatingCardMove move)>;

// Where a floating card lies in an overlay of `overlay` size, with `top` the top safe-area
// inset and `keyboard` the bottom inset the keyboard takes.
struct FloatingCardPlacement {
    static constexpr double kMinWidth = 280;
    static constexpr double kMinHeight = 300;
    static constexpr double kLeastMaxWidth = 240;
    static constexpr double kLeastMaxHeight = 260;
    static constexpr double kEdge = 12;
    static constexpr double kStartRight = 16;
    static constexpr double kStartTop = 80;

    QSizeF overlay;
    double top = 0;
    double keyboard = 0;

    double maxWidth() const;
    double maxHeight() const;
    double clampWidth(double width) const;
    double clampHeight(double height) const;
    // The card's rectangle for its stored size and position (none: near the top right).
    QRectF rect(QSizeF size, std::optional<QPointF> position) const;
};

class FloatingNotesCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 16;
    static constexpr double kElevation = 12;
    static constexpr double kShadowAlpha = 0.38;
    // The pointer's place in a card pulled out of the dock: half its width across, this
    // far below its top edge.
    static constexpr double kPullOutTop = 40;
    inline static const QSizeF kCoachSize{420, 620};

    ~FloatingNotesCard() override;

    const QString& key() const { return key_; }
    QWidget* content() const { return content_; }
    NotesResizeCorner* resizeCorner() const { return corner_; }
    WorkspaceDock* dock() const;
    series::SeriesOverlayEntry* entry() const;
    QFuture<void> future() const;

    bool closed() const { return closed_; }
    // Docked: the dock holds the card's pane and lays it out.
    bool docked() const;
    bool wasDocked() const { return wasDocked_; }
    bool moving() const { return moving_; }
    bool undocking() const { return undocking_; }
    const std::optional<QPointF>& storedPosition() const { return position_; }
    QSizeF storedSize() const { return size_; }
    // The card's rectangle in its overlay's host for that host and media.
    QRect placement(QSize host, const series::SeriesMedia& media) const;

    // The move action: one pan update of a drag handle.
    void moveBy(QPointF globalPosition, QPointF delta);
    // The end of a move gesture (pointer up) and its cancel.
    void endMove();
    void cancelMove();
    // A pan update of the resize corner.
    void resizeBy(QPointF delta);
    // Places the card again (its dock was laid out anew).
    void relayout();
    // The close action; closing a closed card does nothing.
    void close();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend QFuture<void> showFloatingNotesCard(QWidget*, FloatingCardContent, QSizeF);
    FloatingNotesCard(QString key, QSizeF size, WorkspaceDock* dock);

    void open(series::SeriesOverlay* overlay, QWidget* context, const FloatingCardContent& build);
    void dockChanged();
    void detach();
    // Holds the frames of the canvases beneath the card for the length of a move (each
    // step repaints what the card leaves and covers), or lets them go.
    void holdCanvases(bool hold);
    // The card's current top-left corner in its host.
    QPointF currentTopLeft() const;
    // The floating card's glass (its rounded, translucent fill) for its size and look,
    // painted once and kept until either changes.
    const QImage& glass(bool dark);
    series::SeriesMedia hostMedia() const;

    QString key_;
    QSizeF size_;
    std::optional<QPointF> position_;
    bool moving_ = false;
    bool undocking_ = false;
    bool closed_ = false;
    bool detached_ = false;
    bool wasDocked_ = false;
    bool shownDocked_ = false;
    QPointer<WorkspaceDock> dock_;
    QMetaObject::Connection dockWatch_;
    QPointer<series::SeriesOverlayEntry> entry_;
    QPointer<series::SeriesOverlayEntry> previewEntry_;
    QPointer<DockPreview> preview_;
    QList<QPointer<series::CanvasHost>> heldCanvases_;
    QWidget* content_ = nullptr;
    NotesResizeCorner* corner_ = nullptr;
    QImage glass_;
    bool glassDark_ = false;
    std::shared_ptr<QPromise<void>> promise_;
};

// Opens the coach card with the content made by `content`, or gives the future of the
// coach card that is open already. The future finishes when the card goes away.
QFuture<void> showFloatingNotesCard(QWidget* context, FloatingCardContent content,
                                    QSizeF size = FloatingNotesCard::kCoachSize);

// The open cards by key (only "coach" is used).
class FloatingNotesCards {
public:
    static constexpr const char* kCoach = "coach";

    // Whether the coach card exists and lies in an overlay.
    static bool isOpen();
    // The coach card's overlay entry, or none.
    static series::SeriesOverlayEntry* entry();
    static FloatingNotesCard* card(const QString& key = QString::fromLatin1(kCoach));
    // Whether a card is registered under `key`, and its close action.
    static bool contains(const QString& key);
    static void close(const QString& key);
    // Runs the close action of every registered card.
    static void closeAll();
};

}  // namespace notes
