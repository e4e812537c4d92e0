#pragma once

// The pen dock: the bar of saved pens, the two erasers and the laser pointer at one edge
// of the editor. Tapping a slot writes with that pen (or erases, or points); tapping the
// current pen again opens its settings card; "+" opens the add-pen card. Slots are
// reordered by dragging them along the dock, and the whole dock is lifted off its edge
// and dropped at another one. The pens, the order and the dock's place live in the
// preferences (NotesAppearance) and are written without notifying its listeners.
//
// The dock fills the layer the chrome gives it and lays itself out in it; only its body,
// the raised slot's nib and the open card take pointers (everything else passes through to
// what lies beneath). The editor's pen reaches the dock through setFields on every chrome
// rebuild; the dock's choices reach the editor through the callbacks.
//
// Points handed to the dock's gesture operations are in the dock's own (layer)
// coordinates.

#include "editor/PenDockGeometry.h"
#include "editor/SavedPen.h"

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QFuture>
#include <QHash>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace series {
struct PointerPress;
}  // namespace series

namespace notes {

class NotesAppearance;
class NotesBubbleSurface;
class PenDockBody;
class AnimatedPenSlot;

// What the editor hands the dock on every rebuild of its chrome.
struct PenDockFields {
    PenKind penKind = PenKind::ballpoint;
    quint32 penColor = SavedPen::kDefaultColor;
    double penWidth = 3;
    LineStyle linePattern;
    bool erasing = false;
    bool laserOn = false;
    quint32 laserColor = 0xFFFF1744;
    // The room the dock keeps clear at each side of the layer.
    QMarginsF insets;
    // Other chrome controls the dock keeps clear of, in the layer's coordinates.
    QList<QRectF> obstacles;
    // The page rail is being dragged or moves: the dock follows without animation.
    bool railMoving = false;
    // The rail's side, used to size a top or bottom dock.
    QMarginsF railInsets;

    // A pen was chosen or edited in the dock.
    std::function<void(const SavedPen&)> onPenSelected;
    // An eraser slot was chosen.
    std::function<void(EraserMode mode)> onEraserSelected;
    // The current pen at the dock's start, when the editor should take it.
    std::function<void(const SavedPen&)> onPenChanged;
    // The laser slot was tapped.
    std::function<void()> onLaser;
    // The eyedropper of the pen card: a colour picked on the page, or none.
    std::function<QFuture<std::optional<quint32>>()> onSampleColor;
};

// What the chrome decides for the dock: the room it keeps clear at each side of its
// layer, the controls it keeps clear of (in the layer's coordinates), whether the page
// rail moves and the rail's side.
struct PenDockPlacement {
    QMarginsF insets;
    QList<QRectF> obstacles;
    bool railMoving = false;
    QMarginsF railInsets;
};

class PenDock : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSaveFailed = QStringLiteral("ペン設定を保存できませんでした。");
    static constexpr int kSaveFailedMs = 4000;
    static constexpr int kPopForwardMs = 220;
    static constexpr int kPopReverseMs = 160;
    static constexpr int kRevealMs = 280;
    static constexpr int kMoveMs = 480;
    static constexpr int kFollowMs = 140;
    static constexpr int kHapticGapMs = 250;
    static constexpr int kAutoScrollMs = 40;
    static constexpr double kAutoScrollStep = 6;
    static constexpr double kHandleSize = 48;
    static constexpr double kLiftPull = 14;
    static constexpr double kReorderAlong = 10;
    // Writes start at most this often; saves asked for meanwhile are written together.
    static constexpr int kWriteGapMs = 300;

    enum class DragMode { Undecided, Lift, Reorder };

    // initState: reads the pens and chooses the current one. The store is the process's
    // preferences unless one is given.
    explicit PenDock(PenDockFields fields, QWidget* parent = nullptr, NotesAppearance* settings = nullptr);
    // dispose
    ~PenDock() override;

    // didUpdateWidget: the editor's new fields.
    void setFields(PenDockFields fields);
    const PenDockFields& fields() const { return fields_; }
    NotesAppearance& settings() const { return *settings_; }

    // State ------------------------------------------------------------------------------
    const QList<SavedPen>& pens() const { return pens_; }
    QString currentId() const { return currentId_; }
    // The pen whose id is currentId, or none.
    const SavedPen* current() const;
    std::optional<QString> openId() const { return openId_; }
    // Whether the dock follows the application's presses (only while a card is open).
    bool followsPresses() const { return bool(pressWatch_); }
    int openSerial() const { return openSerial_; }
    double pop() const { return pop_.value(); }
    bool paletteOpen() const { return paletteOpen_; }
    EraserMode eraserMode() const { return eraserMode_; }
    int seenPensRevision() const { return seenPensRevision_; }
    // The dock's entries in display order: pens and built-in tools.
    QList<SavedPen> dockPens() const;
    // The id of the raised entry (drawn longer), or none.
    std::optional<QString> raisedId() const;

    // The editor's colour, width and pattern go into the current pen (of the editor's kind,
    // while not erasing).
    void syncCurrent();
    // A tap on a pen slot.
    void select(const QString& id);
    // Applies an edit to a pen, hands it to the editor and saves.
    void change(const QString& id, const std::function<void(SavedPen&)>& edit);
    // Writes the pens and the selected pen with all preferences, without waiting. Writes
    // start at most every kWriteGapMs and never two at a time: a save asked for meanwhile
    // is written once, with the values of the moment its write starts (the last values
    // win).
    void save();
    // Opens a card (a pen id, "add", "eraser") or closes it (none).
    void open(std::optional<QString> id);
    // The open pen card shows the colour palette, or its controls again.
    void palette();
    void closePalette();
    // Scrolls the slot strip so that the slot of the id is centred.
    void revealPen(const QString& id);

    // The settings card's operations -------------------------------------------------------
    // The pen card's eyedropper: closes the card, picks a colour on the page through
    // onSampleColor, gives the pen that colour (keeping its opacity) and opens the card
    // again.
    void sampleColor(const QString& id);
    // The add-pen card: a new pen of the kind after the last pen of that kind.
    void addPen(DockEntryKind kind);
    // Deletes a pen (never the last one); the return pen that named it is cleared.
    void deletePen(const QString& id);
    // The eraser card's width, return switch and return pen.
    void setEraserWidth(double width);
    void setEraserReturn(bool on);
    void setEraserReturnPen(const QString& id);
    // The saved colours of the preferences changed in a card.
    void setPaletteColors(const QList<quint32>& colors);
    // The card's content, while a card is open.
    QWidget* cardContent() const { return cardContent_; }
    // Taps on the built-in slots and the "+" slot.
    void tapEraser(EraserMode mode);
    void tapLaser();
    void tapAdd();

    // How many saves were asked for and how many writes started.
    int saveCount() const { return saveCount_; }
    int writeCount() const { return writeCount_; }

    // Layout -------------------------------------------------------------------------------
    PenDockLayoutInputs layoutInputs() const;
    // The dock's rectangle on its edge (not lifted).
    QRectF dockRect() const;
    // The body's rectangle where it is drawn now (animated; the handle while lifted).
    QRectF bodyRect() const;
    // The rectangle the body moves to.
    QRectF bodyTarget() const;
    bool vertical() const;
    // The slot strip's scroll offset and its largest value.
    double scrollOffset() const { return scroll_.value(); }
    double maxScrollOffset() const;
    void jumpScrollTo(double offset);
    // The slot of an entry, or null.
    QWidget* slotOf(const QString& id) const;
    // The placed card, while one is shown.
    std::optional<PenCardPlacement> cardPlacement() const;
    // The card's bubble: made when a card opens, gone once it has closed (null then).
    NotesBubbleSurface* card() const { return card_; }
    // The card is shrinking away after a close (it then ignores pointers).
    bool cardClosing() const { return pendingCloseSerial_.has_value(); }
    std::optional<double> cardHeight() const { return cardHeight_; }

    // Drag, reorder and placement ------------------------------------------------------------
    bool lifted() const { return lifted_; }
    std::optional<QPointF> dragOffset() const { return dragOffset_; }
    std::optional<QString> draggedId() const { return draggedId_; }
    DragMode dragMode() const { return dragMode_; }
    bool autoScrolling() const;
    // A slot's pan and long press.
    void slotPanStart(const QString& id, QPointF point);
    void slotPanCancel();
    void slotLongPressStart(const QString& id, QPointF point);
    void slotLongPressEnd(bool cancelled);
    // The body's pan, long press and tap.
    void bodyPanStart(QPointF point);
    void bodyPanUpdate(QPointF point);
    void bodyPanEnd();
    void bodyLongPressStart(QPointF point);
    void bodyLongPressMove(QPointF point);
    void bodyLongPressEnd();
    void bodyTap();
    // The body's pointer listener.
    void bodyPointerDown(qint64 pointer);
    void bodyPointerMove(qint64 pointer, QPointF point);
    void bodyPointerUp(qint64 pointer);
    // One step of a slot drag.
    void dragPen(QPointF point);
    // Moves the dragged entry to the slot under the point.
    void reorderPenAt(QPointF point);
    // One tick of the automatic scrolling while reordering.
    void autoScrollPens();
    // Ends a slot drag (drops a lifted dock) and saves.
    void endPenDrag();
    // Drops the lifted dock at the nearest side of the dock area.
    void finishDrag();
    // A light haptic, at most one per 250 ms.
    void dockTransitionHaptic();

    // Tests: the clock of the haptic gap (milliseconds); none: a monotonic clock.
    static void setClockForTesting(std::function<qint64()> clock);

Q_SIGNALS:
    // After every state change of the dock.
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A state change: runs the change, then lays the dock out again.
    void setState(const std::function<void()>& change = {});
    void rebuild();
    void layoutSlots();
    void layoutCard();
    void makeCard();
    void updateMask();
    // Has what lies beneath a part of the dock (in its coordinates) drawn again.
    void exposeBeneath(const QRegion& region);
    void startWrite();
    void afterFrame(std::function<void()> work);
    void startAutoScroll();
    void stopAutoScroll();
    // The pull of a movement away from the dock's edge, and its part along the edge.
    double inward(QPointF delta) const;
    double alongOf(QPointF delta) const;
    // A point's coordinate along the strip, in the strip's coordinates.
    double stripCoordinate(QPointF point) const;
    void finishClose(int serial);
    // Runs a callback to the editor. Fields handed to the dock meanwhile (the editor
    // rebuilding its chrome from inside the callback) are taken once it returns, the last
    // ones winning, as one rebuild would.
    void notify(const std::function<void()>& call);
    // The outside press is followed only while a card is open.
    void watchPresses();
    void outsidePress(const series::PointerPress& press);
    SavedPen* pen(const QString& id);
    void buildViews();
    void layoutBody();
    // The point of a pointer event in the dock's coordinates.
    QPointF layerPoint(QPointF windowPosition) const;
    void wireSlot(QWidget* slot, const QString& id, std::optional<DockEntryKind> kind);
    // The id of the eraser slot of the current eraser mode.
    QString eraserSlotId() const;
    // Builds the card's content when what it shows changed, else refreshes its values.
    void updateCardContent();
    QString cardContentKey() const;

    NotesAppearance* settings_;
    PenDockFields fields_;
    QList<SavedPen> pens_;
    QString currentId_;
    int seenPensRevision_ = 0;
    std::optional<QString> openId_;
    int openSerial_ = 0;
    std::optional<int> pendingCloseSerial_;
    series::AnimatedValue<double> pop_{0.0};
    bool paletteOpen_ = false;
    EraserMode eraserMode_ = EraserMode::stroke;
    series::AnimatedValue<double> scroll_{0.0};
    std::optional<double> cardHeight_;

    // Drag state.
    bool lifted_ = false;
    std::optional<QPointF> dragOffset_;
    std::optional<QPointF> panStart_;
    std::optional<QString> draggedId_;
    DragMode dragMode_ = DragMode::Undecided;
    bool longPressDrag_ = false;
    std::optional<qint64> activePointer_;
    QTimer* autoScrollTimer_ = nullptr;
    std::optional<QPointF> lastDragPoint_;
    std::optional<qint64> lastDockHaptic_;

    // Saving.
    int saveCount_ = 0;
    int writeCount_ = 0;
    bool writeRunning_ = false;
    bool writeAgain_ = false;
    QTimer* writeGap_ = nullptr;
    std::optional<qint64> lastWriteStart_;

    // Views.
    QWidget* body_ = nullptr;  // the PenDockBody
    series::AnimatedValue<QPointF> bodyPos_{QPointF()};
    series::AnimatedValue<QSizeF> bodySize_{QSizeF()};
    bool bodyPlaced_ = false;
    QHash<QString, QPointer<QWidget>> slots_;  // by entry id; "+" for the add slot
    NotesBubbleSurface* card_ = nullptr;
    QWidget* cardBox_ = nullptr;
    // The content shown in the card and what it was built for.
    QWidget* cardContent_ = nullptr;
    QString cardContentKey_;
    QMetaObject::Connection pressWatch_;
    bool mounted_ = false;
    int notifying_ = 0;
    std::optional<PenDockFields> pendingFields_;

    friend class PenDockBody;
};

}  // namespace notes
