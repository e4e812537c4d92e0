#pragma once

// The writing zoom window: a strip of the current page about two and a half times larger,
// in a card docked near the bottom of the editor. Pen input on the strip is mapped back
// to page points and handed to the editor's handlers; the header moves the strip to the
// previous or next range of the line or to the start of the next line, two sliders place
// it freely, and a button closes the window.
//
// The strip shows a rendering of the page (made again only when the page or its save
// revision changes, never per stroke point) with the live stroke over it.

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "documents/PdfEngine.h"
#include "model/Ink.h"
#include "model/NotePage.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace notes {

class NotesHapticSlider;
class RepaintCounter;
class InkRepaintBoundary;
class LiveInkLayer;

// Sizes and placement, in logical pixels and page units.
struct WritingZoomGeometry {
    static constexpr double kMaxWidth = 580;
    static constexpr double kMargin = 12;
    static constexpr double kAboveBottom = 84;
    static constexpr double kMagnification = 2.5;
    static constexpr double kRegionHeight = 64;

    // The window's width on a screen this wide.
    static double windowWidth(double screenWidth);
    // The zoom region for a wanted top-left corner, clamped into the page.
    static QRectF region(QPointF origin, double screenWidth, QSizeF page);
    // The region of the same size moved to (x, y), clamped into the page.
    static QRectF shifted(const QRectF& region, QSizeF page, double x, double y);
    // The window's place in an editor of this size (height given by its content).
    static QRectF pane(QSizeF editor, double bottomInset, bool leftHanded, double height);
};

struct WritingZoomWindowContent {
    NotePagePtr page;
    qint64 revision = 0;  // the editor's save revision
    QRectF region;
    InkPtr live;
    RepaintCounter* repaint = nullptr;
    PdfDocumentPtr document;
    bool leftHanded = false;
    // A stroke is being written in the window: the sliders do not act.
    bool writing = false;
};

struct WritingZoomWindowHandlers {
    std::function<void(const QRectF&)> onRegion;
    std::function<void()> onClose;
    std::function<void(const series::PointerEvent&, QPointF)> onDown;
    std::function<void(const series::PointerEvent&, QPointF)> onMove;
    std::function<void(const series::PointerEvent&, bool cancelled)> onUp;
};

// The writing strip: the page's rendering and the live stroke, taking every pointer.
class WritingZoomStrip : public series::CanvasHost {
    Q_OBJECT
public:
    explicit WritingZoomStrip(QWidget* parent = nullptr);

    void setContent(const WritingZoomWindowContent& content, const QImage& background);
    // Strip pixels per page unit.
    double scale() const;
    // The page point of a strip position.
    QPointF pagePoint(QPointF local) const;

    std::function<void(series::PointerEvent&)> onPointer;

    // The layer drawing the live stroke, when the stroke is one the live cache splits.
    LiveInkLayer* liveLayer() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class BackgroundNode;
    // The page's picture with the live layer's pieces laid on it, brought up to date, when
    // the layer can be drawn so; null otherwise.
    const QImage* layPieces(const QTransform& toStrip);

    WritingZoomWindowContent content_;
    BackgroundNode* background_ = nullptr;
    // The live stroke's node: the live ink layer itself, or a repaint boundary holding the
    // ink painter of a stroke the live cache does not split.
    series::CanvasNode* live_ = nullptr;
    LiveInkLayer* liveLayer_ = nullptr;
    InkPtr liveInk_;
    // The picture with the pieces on it, and what it was laid from.
    QImage ground_;
    struct GroundOf {
        qint64 image = 0;
        qint64 picture = 0;
        QTransform transform;
        qsizetype pieces = 0;
        qint64 generation = 0;
    } groundOf_;
};

class WritingZoomWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("拡大筆記");
    static inline const QString kPrevious = QStringLiteral("前の範囲");
    static inline const QString kNext = QStringLiteral("次の範囲");
    static inline const QString kNextLine = QStringLiteral("次の行");
    static inline const QString kClose = QStringLiteral("筆記窓を閉じる");

    WritingZoomWindow(WritingZoomWindowHandlers handlers, QWidget* parent = nullptr);

    // A new build: renders the page again when its id or the revision differs.
    void setContent(const WritingZoomWindowContent& content);
    const WritingZoomWindowContent& content() const { return content_; }

    WritingZoomStrip* strip() const { return strip_; }
    // The header control with this tooltip (the close button is a glass icon button).
    QWidget* control(const QString& toolTip) const;
    // Presses the header control with this tooltip; false when there is none.
    bool press(const QString& toolTip);
    NotesHapticSlider* horizontalSlider() const { return horizontal_; }
    NotesHapticSlider* verticalSlider() const { return vertical_; }
    QWidget* header() const { return header_; }
    // The page renderings asked for so far; tests and benchmarks read it.
    int renderCount() const { return renders_; }
    // The renderings started so far: a request made while one runs waits for it, and only
    // the last of the requests made meanwhile is rendered.
    int renderingsStarted() const { return started_; }
    const QImage& background() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void shift(double x, double y);
    void render();
    void startRender();
    void layoutStrip();

    WritingZoomWindowHandlers handlers_;
    WritingZoomWindowContent content_;
    QString renderedPage_;
    qint64 renderedRevision_ = -1;
    int renders_ = 0;
    int started_ = 0;
    // A rendering is under way, and a newer request waits for it.
    bool rendering_ = false;
    bool waiting_ = false;
    QImage background_;
    QWidget* header_ = nullptr;
    QHBoxLayout* headerRow_ = nullptr;
    WritingZoomStrip* strip_ = nullptr;
    NotesHapticSlider* horizontal_ = nullptr;
    NotesHapticSlider* vertical_ = nullptr;
    QList<QWidget*> controls_;
};

}  // namespace notes
