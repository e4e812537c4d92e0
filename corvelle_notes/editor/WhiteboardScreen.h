#pragma once

// The whiteboard: a notebook whose first page has the whiteboard flag opens on an
// unbounded board instead of the page editor. All strokes of the board live in the ink
// list of the first page, whose paper settings give the board's pattern. The user pans
// and zooms freely, writes with a pen or a highlighter, erases whole strokes, undoes and
// redoes; every change saves the whole notebook at once through the board's own save
// loop.
//
// WhiteboardScreenState is the pane's widget: it owns the board's state and its
// components (BoardScene, the painting cache; BoardHistory, the undo and redo lists;
// BoardSaveLoop, the saves), the painted board (BoardCanvas) and, unless the workspace
// hosts it, the chrome on top (WhiteboardChrome). Its operations are grouped:
//   WhiteboardScreen.cpp   life cycle, setState, history, reading mode, saving, paper,
//                          colour, zoom
//   WhiteboardInput.cpp    pointers, pinch, wheel, erasing, shape hold, commits
// Everything runs on the UI thread.

#include "editor/BoardHistory.h"
#include "editor/BoardScene.h"
#include "ink/LiveStrokeFilter.h"
#include "ink/PenTime.h"
#include "model/Notebook.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/input/PointerEvent.h"

#include <QFuture>
#include <QRectF>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace notes {

class AppTimer;
class BoardCanvas;
class BoardSaveLoop;
class Library;

// The screen description of a whiteboard pane; every field is set by the workspace's pane
// builder. An empty callback stands for "none".
struct WhiteboardScreen {
    NotebookPtr notebook{};  // its first page is the board
    Library* library = nullptr;
    std::function<void()> onCloseAll{};
    std::function<void()> onChooseSplit{};  // none when split layout is off or on a phone
    std::function<void()> onRefreshChrome{};
    std::function<void()> onTogglePageSearch{};
    // Where the page search button stands (in its window), told before each toggle, so
    // that the search card points at it.
    std::function<void(QRectF)> onPageSearchAnchor{};
    bool hostedChrome = false;
};

enum class BoardTool { pen, marker, eraser, hand };

class WhiteboardScreenState : public QWidget {
    Q_OBJECT
public:
    static constexpr QPointF kDefaultOrigin{40, 100};
    static constexpr double kMinScale = 0.1;
    static constexpr double kMaxScale = 8.0;
    static constexpr double kDefaultWidth = 3;
    static constexpr double kMinWidth = 1;
    static constexpr double kMaxWidth = 20;
    static constexpr quint32 kDefaultColor = 0xFF202C32;
    static constexpr double kMarkerWidthFactor = 6;
    static constexpr double kMarkerPressureAmount = 0.15;
    static constexpr double kPenPressureAmount = 0.6;
    static constexpr double kFilterLag = 0.35;
    static constexpr int kHoldMs = 500;
    static constexpr double kHoldDistance = 3;  // screen pixels
    // Zoom per screen pixel of vertical scroll: the scale is multiplied by
    // e^(-kWheelRate x dy).
    static constexpr double kWheelRate = 0.002;
    // A wheel without pixel deltas scrolls this many pixels per notch (120 units of
    // angle delta), so one notch zooms by e^(-0.1), about 10 %.
    static constexpr double kWheelNotchPixels = 50;
    static constexpr int kSaveFailedMs = 4000;
    static inline const QString kSaveFailed = QStringLiteral("保存に失敗しました。閉じずに再試行してください。");

    explicit WhiteboardScreenState(WhiteboardScreen screen, QWidget* parent = nullptr);
    // Runs dispose: frees the scene, saves nothing.
    ~WhiteboardScreenState() override;

    const WhiteboardScreen& screen() const { return screen_; }
    NotebookPtr note() const { return screen_.notebook; }
    // The board: the notebook's first page.
    NotePagePtr page() const;
    bool mounted() const { return mounted_; }

    // Applies the change, repaints and tells the chrome; with hostedChrome, asks the
    // workspace for a chrome refresh after the next frame while still shown.
    void setState(const std::function<void()>& change = {});
    void setHostedChrome(bool hosted);
    // The chrome laid out for `media`, a child of `parent`; it follows the state by itself.
    QWidget* chrome(QWidget* parent, const series::SeriesMedia& media);
    BoardCanvas* canvas() const { return canvas_; }
    QWidget* ownChrome() const { return ownChrome_; }

    // Input -----------------------------------------------------------------------------
    void start(const series::PointerEvent& event);
    void move(const series::PointerEvent& event);
    void end(const series::PointerEvent& event);
    // A mouse wheel over the board: zooms by e^(-0.002 x dy) about the screen point.
    void wheel(QPointF position, double dy);
    // The board point under a screen point.
    QPointF world(QPointF screenPoint) const;
    // Removes the strokes of the current layer that the sweep from `from` to `to` (board
    // points) touches, keeping them in pendingErasures.
    void erase(QPointF from, QPointF to);
    static double contactPressure(const series::PointerEvent& event);

    // History ---------------------------------------------------------------------------
    void commitLive();
    void commitErased();
    void restoreErased(const QList<std::pair<qsizetype, InkPtr>>& erased);
    void checkpoint(BoardChange change);
    void history(bool undo);
    const BoardHistory& boardHistory() const { return history_; }
    // Reading mode on or off; refused while a pointer is down.
    void toggleReadingMode();

    // Saving ----------------------------------------------------------------------------
    QFuture<bool> save();
    // Commits what is in progress and saves; true when the pane may close.
    QFuture<bool> prepareToClose();
    BoardSaveLoop* saveLoop() const { return saveLoop_; }

    // Chrome actions ------------------------------------------------------------------
    void chooseTool(BoardTool tool);
    void setStrokeWidth(double width);
    void setStrokeColor(quint32 color);
    // The zoom button: scale 1 at origin (40, 100).
    void resetZoom();
    // "用紙の設定": the paper sheet for the board; its choice is one undo step.
    QFuture<void> choosePaperSettings();
    // Sets the board's paper as one undo step and saves.
    void applyPaper(const NotePage& chosen);
    // "色": the colour palette over the notebook's favourite colours.
    QFuture<void> chooseColor();
    // "戻る": saves, then leaves through onCloseAll when the save succeeded.
    void back();

    BoardScene& scene() { return scene_; }

    // State -----------------------------------------------------------------------------
    QPointF boardOrigin = kDefaultOrigin;
    double boardScale = 1;
    double strokeWidth = kDefaultWidth;
    double widthFactor = 1;
    quint32 strokeColor = kDefaultColor;
    BoardTool boardTool = BoardTool::pen;
    bool readingMode = false;
    BoardTool toolBeforeReading = BoardTool::pen;
    InkPtr boardLiveInk;
    LiveStrokeFilter boardFilter{kFilterLag};
    QList<PenTime> sampleTimes;
    QList<double> samplePressures;
    QMap<qint64, QPointF> boardPointers;
    QList<std::pair<qsizetype, InkPtr>> pendingErasures;
    std::optional<QPointF> pinchCenter;
    double pinchStartScale = 1;
    double pinchStartDistance = 1;
    QPointF pinchStartOrigin;
    std::optional<QPointF> lastPosition;
    std::optional<QPointF> holdAnchor;
    bool shapeHeld = false;

    bool holdWaiting() const { return bool(holdTimer_); }

Q_SIGNALS:
    // After every setState.
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void dispose();
    void buildChrome();
    void cancelHold();
    void restartHold(QPointF boardPoint);
    void fireHold();
    void startStroke(QPointF boardPoint, const series::PointerEvent& event, double pressure);
    void feed(const series::PointerEvent& event);
    double eventWidthFactor(const series::PointerEvent& event) const;
    // The committed content changed: the scene's order and the canvas's raster go.
    void contentChanged();
    void liveChanged();
    void savedWith(bool saved);

    WhiteboardScreen screen_;
    bool mounted_ = false;
    BoardScene scene_;
    BoardHistory history_;
    BoardSaveLoop* saveLoop_ = nullptr;
    BoardCanvas* canvas_ = nullptr;
    QWidget* ownChrome_ = nullptr;
    std::unique_ptr<AppTimer> holdTimer_;
};

}  // namespace notes
