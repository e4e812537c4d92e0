#pragma once

#include "corvelle_ui/canvas/CanvasNode.h"
#include "model/Ink.h"

#include <QColor>
#include <QMetaObject>
#include <QString>

namespace notes {

class RepaintCounter;

// The angle of the straight line being drawn with the line tool, over the middle of the
// line: its signed whole degrees and "°", in black at weight 600, centred in a 64 x 36
// selection surface that keeps its screen size at every zoom, 44 screen pixels above the
// line's upper end. Follows every tick of the live repaint counter while it has a line,
// and every change of the view; empty unless the line tool draws a stroke of at least two
// points. Keyed "straight-line-angle"; ignores pointers.
class StraightLineAngleNode : public series::CanvasNode {
public:
    static constexpr const char* kKey = "straight-line-angle";
    static constexpr double kWidth = 64;
    static constexpr double kHeight = 36;
    static constexpr double kLift = 44;

    explicit StraightLineAngleNode(RepaintCounter* repaint);
    ~StraightLineAngleNode() override;

    // The stroke of this build (none when the tool is not the line), the page scale, and
    // the look of the surface.
    void setLine(InkPtr ink, double pageScale, bool darkTheme, QRgb onSurface);
    // Places the label again for the stroke's points and the current zoom.
    void refresh();
    const QString& label() const { return label_; }
    // The line it was last given.
    const InkPtr& line() const { return ink_; }

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

protected:
    void hostChanged() override;

private:
    // Followed while the node has a line.
    RepaintCounter* repaint_ = nullptr;
    InkPtr ink_;
    double pageScale_ = 1;
    bool dark_ = false;
    QRgb onSurface_ = 0xFF000000;
    QString label_;
    QMetaObject::Connection repaintConnection_;
    QMetaObject::Connection viewConnection_;
};

}  // namespace notes
