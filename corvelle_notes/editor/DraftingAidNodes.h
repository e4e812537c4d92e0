#pragma once

// The drafting aids over the page box ("drafting-aids"): one retained node per aid of the
// aid stack, bottom first, each painting its WritingAidPainter over the aid's bounds. A
// node repaints only when its painter's fields differ from the last ones. The layer takes
// no pointers: the editor's pointer handling grabs aids.

#include "corvelle_ui/canvas/CanvasNode.h"
#include "ink/WritingAidPainter.h"

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

namespace notes {

class DraftingAidNode : public series::CanvasNode {
public:
    explicit DraftingAidNode(const WritingAidPainter& painter);

    // Takes the painter; repaints when it differs from the one held.
    void setPainter(const WritingAidPainter& painter);
    const WritingAidPainter& painter() const { return painter_; }

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    void place();

    WritingAidPainter painter_;
};

// The compass's draw handle over its pencil point: 44 x 44 screen pixels at any zoom, a
// turning arrow on a highlighted disc. The pointer router finds it by handleAt and hands
// its pointer to the compass, which then turns to draw.
class CompassHandleNode : public series::CanvasNode {
public:
    static constexpr double kScreenSize = 44;
    static inline const QString kKeyPrefix = QStringLiteral("compass-draw-handle-");
    static inline const QString kToolTip = QStringLiteral("コンパスを回して描く");

    // The handle's box in page box units for a pencil point in page box units at a view
    // zoom of z.
    static QRectF box(QPointF pencil, double zoom);

    CompassHandleNode(qint64 aidId, QRectF box, const QColor& surface, const QColor& icon);
    void place(QRectF box, const QColor& surface, const QColor& icon);

    const QString& key() const { return key_; }
    const QString& toolTip() const { return kToolTip; }
    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    QString key_;
    QColor surface_;
    QColor icon_;
};

class DraftingAidLayer : public series::CanvasNode {
public:
    static constexpr const char* kKey = "drafting-aids";

    DraftingAidLayer();

    // The aids in drawing order, the page size, the display scale (page units to page box
    // units) and the theme's primary colour. Nodes are kept by position and repaint only
    // when their aid or the scale changed.
    void setAids(const QList<DraftingAid>& stack, QSizeF pageSize, double scale, const QColor& color);
    QList<DraftingAidNode*> aidNodes() const;
    // The compasses' draw handles (writing mode only), at a view zoom of z; surface and
    // icon are the theme's highlight and its foreground.
    void setHandles(const QList<DraftingAid>& stack, double scale, double zoom, const QColor& surface,
                    const QColor& icon);
    QList<CompassHandleNode*> handleNodes() const { return handles_; }

    // The compass whose draw handle lies under the page point at this many screen pixels
    // per page unit, from the top of the stack; none elsewhere.
    static std::optional<qint64> handleAt(const QList<DraftingAid>& stack, QPointF point, double screenScale);

private:
    QList<CompassHandleNode*> handles_;
};

}  // namespace notes
