#pragma once

// The editor's writing zoom window: whether it is open (zoomPaneOpen), where its region
// lies on the current page (zoomPanePosition), and the pointer and the stroke written in it
// (zoomPanePointer, zoomPaneInk). Pen input in the window becomes an ordinary
// stroke of the page through the editor's ink undo record and its save queue; the
// handwriting conversion queue waits while a stroke is written and takes the finished one
// (never a marker or cover stroke).
//
// The window itself (WritingZoomWindow) is placed over the editor near the bottom, on the
// writing hand's side; the page canvas marks the region with a WritingFocusPainter. The
// zoom reaches the editor only through WritingZoomView.

#include "editor/PointerClaim.h"
#include "corvelle_ui/canvas/CanvasNode.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "editor/WritingZoomWindow.h"
#include "model/Ink.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <optional>

#include <functional>

namespace notes {

class EditorDocument;
class EditorHandwriting;
class EditorRecording;
class EditorTools;
class RepaintCounter;

// The width pressure and the nib the editor reads from one pen sample.
struct WritingZoomSample {
    double widthPressure = 1;
    QPointF nib{};
};

// What the writing zoom reaches: the widget its window floats over (the window's parent,
// whose size and safe insets place it), the current page and its background document, the
// tools it writes with, what the router knows of the other pointers, the saved revision and
// the live layer the window paints from, and what the editor does for a stroke: its undo
// record, the ink, the deferred save, the recording and the handwriting conversion.
struct WritingZoomView {
    QWidget& host;
    const EditorDocument& document;
    const EditorTools& tools;
    // A contact on the page, or any pointer down on the canvas.
    std::function<bool()> pointersDown;
    // Whether the router rejects the sample as a palm.
    std::function<bool(const series::PointerEvent&)> rejectPalm;
    // The revision of the pages' saves, which the window's picture follows.
    std::function<qint64()> saveRevision;
    // The live layer's repaint counter; none once the editor is disposed.
    std::function<RepaintCounter*()> liveRepaint;
    // One state change of the editor (an empty one rebuilds).
    std::function<void(const std::function<void()>&)> change;
    std::function<void(const QString&)> notice;
    // What keeps a pen-down out of the window: a drafting aid held, the editor busy, an
    // audio review, and a finger while only the stylus writes.
    std::function<bool()> aidContactActive;
    std::function<bool()> busy;
    std::function<bool()> audioReview;
    std::function<bool()> stylusOnly;
    // The window sits on the left for a left writing hand.
    std::function<bool()> leftHanded;
    // The width pressure and the nib of a sample, read together.
    std::function<WritingZoomSample(const series::PointerEvent&)> sample;
    // The ink undo record of the current page: opened at the pen-down, the stroke added
    // through it, closed at the lift (taken back when the stroke is cancelled).
    std::function<void()> checkpointInk;
    std::function<void(const InkPtr&)> addInk;
    std::function<void(bool cancel)> finishInkCheckpoint;
    // The page is saved after the pen rests.
    std::function<void()> persistLater;
    std::function<EditorRecording*()> recording;
    // The handwriting conversion, when the editor has one.
    std::function<EditorHandwriting*()> handwriting;
};

class WritingZoom : public QObject {
    Q_OBJECT
public:
    static inline const QString kPenNotice = QStringLiteral("ペンを選ぶと、拡大筆記窓で書けます。");

    WritingZoom(WritingZoomView view, QObject* parent);

    bool zoomPaneOpen() const { return zoomPaneOpen_; }
    // The pointer writing in the window and its stroke, or none.
    std::optional<qint64> zoomPanePointer() const { return zoomPanePointer_; }
    const InkPtr& zoomPaneInk() const { return zoomPaneInk_; }
    // The top left corner of the region on the page.
    QPointF zoomPanePosition() const { return zoomPanePosition_; }
    // Closes the window at once, dropping a stroke being written in it (no rebuild).
    void closePane();
    // Tests: a pointer that writes in the window, without a stroke.
    void setZoomPanePointerForTesting(std::optional<qint64> pointer) { setPanePointer(pointer); }
    // Told whether a pointer writes in the window, at once and whenever that changes: while
    // one does, the zoom claims pointer-downs (the page takes none meanwhile).
    void setClaimWatch(std::function<void(bool writing)> watch);
    // The writing tools row: opens or closes the window (closing waits for no stroke).
    void toggle();
    // The close button: closes unless a stroke is being written in the window.
    void close();
    // A stroke is being written in the window.
    bool writing() const;

    // The zoom region on the current page for the editor's width.
    QRectF region() const;
    // Moves the region (dropped while a stroke is being written).
    void moveRegion(const QRectF& region);

    // The pen handlers of the window's strip; points are page points.
    void down(const series::PointerEvent& event, QPointF point);
    void move(const series::PointerEvent& event, QPointF point);
    void up(const series::PointerEvent& event, bool cancelled);

    // Shows, updates or hides the window for the editor's state (writing mode and open).
    void place();
    WritingZoomWindow* window() const { return window_; }

private:
    void setPanePointer(std::optional<qint64> pointer);

    WritingZoomView view_;
    ClaimWatch claimWatch_;
    QPointer<WritingZoomWindow> window_;
    bool zoomPaneOpen_ = false;
    std::optional<qint64> zoomPanePointer_;
    InkPtr zoomPaneInk_;
    QPointF zoomPanePosition_{40, 100};
};

// The tinted frame of the zoom region on the page box: a rounded rectangle of radius 4
// page units filled with the colour at 12 % and outlined in it 2 page units wide.
// Repaints only when the region, the page size or the colour changes.
class WritingFocusPainter : public series::CanvasNode {
public:
    static constexpr const char* kKey = "writing-focus";

    WritingFocusPainter();
    // The region in page units, the page size and the page box's size.
    void set(const QRectF& region, QSizeF pageSize, QSizeF boxSize, const QColor& color);
    const QRectF& region() const { return region_; }

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    QRectF region_;
    QSizeF pageSize_;
    QColor color_;
};

}  // namespace notes
