#pragma once

#include "editor/CommentImages.h"
#include "model/LineStyle.h"
#include "model/PenKind.h"

#include "corvelle_ui/canvas/CanvasNode.h"
#include "model/Ink.h"
#include "model/ObjectComment.h"

#include <QImage>
#include <QPointer>
#include <QTextLayout>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace series {
class CanvasTextEditor;
struct PointerEvent;
}  // namespace series

namespace notes {

// What the comment editor hands one card at every build.
struct InlineCommentCardInputs {
    ObjectCommentPtr comment;
    bool selected = false;
    bool editing = false;
    bool drawEnabled = false;
    bool markerPen = false;
    bool stylusOnly = false;
    bool readOnly = false;
    bool eraseEnabled = false;
    bool strokeEraser = false;  // whole strokes; otherwise parts
    quint32 penColor = 0xFF000000;
    double penWidth = 3;
    PenKind penKind = PenKind::ballpoint;
    LineStyle linePattern;
    QRgb surface = 0xFFFFFFFF;
    QRgb onSurface = 0xFF1B1B1F;
    std::function<double(const series::PointerEvent&)> pressureOf;
    std::function<QPointF(const series::PointerEvent&)> nibOf;
    std::function<void(qint64)> claimPointer;
    std::function<void()> onEdit;
    std::function<void()> onCheckpoint;
    std::function<void()> onDrawingChanged;
    std::function<void()> onMoveStart;
    std::function<void()> onMoveEnd;
    // The card was dragged by this screen vector since the last report.
    std::function<void(QPointF)> onMove;
    std::function<void(int)> onRemoveImage;
    std::function<void(int)> onOpenImage;
    // The text field's editor while the card is edited (the canvas owns it).
    series::CanvasTextEditor* textEditor = nullptr;
    CommentImageCache* images = nullptr;
};

// The card's handwriting is stored as fractions of the card body: points x / body width and
// y / body height, the width / body width. These convert a stroke between fractions and
// body units through its stored form, leaving every other field as it is.
InkPtr commentInkToBody(const Ink& stroke, QSizeF body);
InkPtr commentInkToFractions(const Ink& stroke, QSizeF body);
// A stored stroke at a body size, kept per stroke, revision and size while the stroke lives.
InkPtr commentInkAtSize(const InkPtr& stroke, QSizeF size);
// Paints a card's drawing into a body of the size (clipped to it).
void paintCommentInk(QPainter& painter, const QList<InkPtr>& drawing, QSizeF size);

// One comment card beside the page, laid out in card units at the comment's clamped
// stored size (the owner scales it with the page): the drag handle strip (28 high with a
// 26 x 3 bar), and the body inset 12 left, right and below: the text at size 14 with the
// hint "コメントを入力…", the strip of image thumbnails (80 x 64, 6 apart) and the card's
// handwriting. Pointers on the body draw or erase when a pen or the eraser is chosen; a
// finger tap of at most 6 pixels opens typing instead of leaving a dot. Elsewhere a tap
// opens typing and a drag moves the card (the handle always, the body only while nothing
// else uses it).
class InlineCommentCard : public series::CanvasNode {
public:
    static constexpr double kHandleHeight = 28;
    static constexpr double kBarWidth = 26;
    static constexpr double kBarHeight = 3;
    static constexpr double kInset = 12;
    static constexpr double kFontSize = 14;
    static constexpr double kThumbWidth = 80;
    static constexpr double kThumbHeight = 64;
    static constexpr double kThumbGap = 6;
    static constexpr double kThumbRadius = 8;
    static constexpr double kCornerRadius = 14;
    static constexpr double kTapSlop = 6;
    static constexpr qint64 kLongPressUs = 500000;
    static inline const QString kHint = QStringLiteral("コメントを入力…");

    InlineCommentCard();
    ~InlineCommentCard() override;

    void setInputs(InlineCommentCardInputs inputs);
    const InlineCommentCardInputs& inputs() const { return inputs_; }
    QSizeF cardSize() const;
    QRectF bodyRect() const;
    QRectF textRect() const;
    QRectF thumbRect(int index) const;
    // A part of the card by its key, in card units: "comment-drag-handle-" + id (the handle
    // strip), "comment-input-" + id (the text field) and, while a pen or the eraser is on,
    // "comment-ink-surface-" + id (the body); empty for any other key.
    QRectF partRect(const QString& key) const;
    // The text at the body's width, with a composing text at a position.
    std::shared_ptr<QTextLayout> layOutText(const QString& text, qsizetype preeditPosition = 0,
                                            const QString& preedit = {}) const;
    // Text coordinates to the card's.
    QPointF textOrigin() const { return textRect().topLeft(); }
    // The stroke being written on the card, if any.
    const InkPtr& liveStroke() const { return liveStroke_; }
    // Ends a stroke or an erase under way (as if its pointer had gone up, without the tap rule).
    void finishStroke();

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;
    void onPointer(series::PointerEvent& event) override;

private:
    // What the card shows: a build that leaves it as it was repaints nothing.
    struct PaintKey {
        const ObjectComment* comment = nullptr;
        QString text;
        quint32 color = 0;
        QSizeF size;
        QList<const QChar*> images;
        QList<std::pair<quint64, qint64>> drawing;
        std::array<bool, 5> flags{};
        QRgb surface = 0;
        QRgb onSurface = 0;
        const void* textEditor = nullptr;
        const void* imageCache = nullptr;
        bool operator==(const PaintKey&) const = default;
    };
    PaintKey paintKey() const;

    bool inkSurface() const { return !inputs_.readOnly && (inputs_.drawEnabled || inputs_.eraseEnabled); }
    void surfacePointer(series::PointerEvent& event);
    void eraseAt(QPointF body);
    QPointF fraction(QPointF local) const;
    QPointF hostOf(const series::PointerEvent& event) const;
    int thumbAt(QPointF local) const;

    InlineCommentCardInputs inputs_;
    PaintKey paintKey_;
    // The surface's contact: its pointer, the stroke, the last erase point and a finger's
    // start (cleared once it moves more than the slop).
    std::optional<qint64> activePointer_;
    InkPtr liveStroke_;
    std::optional<QPointF> lastErasePoint_;
    std::optional<QPointF> tapOrigin_;
    // A contact elsewhere on the card: where it went down, whether it drags the card.
    std::optional<qint64> cardPointer_;
    QPointF downHost_;
    QPointF lastHost_;
    qint64 downTime_ = 0;
    bool dragging_ = false;
    bool onHandle_ = false;
    int downThumb_ = -1;
    // The card's finished strokes as one raster at the scale last painted, kept while they
    // and the scale stay the same; the live stroke is painted over it.
    QImage inkRaster_;
    QList<std::pair<quint64, qint64>> inkRasterKey_;
    QSizeF inkRasterSize_;
    qreal inkRasterScale_ = 0;
};

}  // namespace notes
