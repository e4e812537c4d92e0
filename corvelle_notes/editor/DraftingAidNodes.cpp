/*
 * Draws the drafting aids and the compass handles as canvas nodes, and finds a handle from the aid
 * data alone. The layer's children are one aid node per aid in stack order, followed by the
 * handles. Aid nodes are reused by index, while the handles are built anew at each call. Setting
 * the aids also takes the handles out, so the handles have to be set again afterwards. The nodes
 * ignore pointers, which leaves finding a handle to the static lookup over the stack.
 */
#include "editor/DraftingAidNodes.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <numbers>
#include <utility>

namespace notes {

DraftingAidNode::DraftingAidNode(const WritingAidPainter& painter) : painter_(painter) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    setRetained(true);
    place();
}

// The node sits at the aid's scaled origin and its bounds start at zero: an origin of (10, 20) at
// scale 2 puts it at (20, 40).
void DraftingAidNode::place() {
    setTransform(QTransform::fromTranslate(painter_.origin.x() * painter_.scale, painter_.origin.y() * painter_.scale));
    setBounds(QRectF(QPointF(), painter_.canvasSize()));
}

void DraftingAidNode::setPainter(const WritingAidPainter& painter) {
    // The comparison needs the old painter, so it comes before the assignment; when no repaint is
    // needed, the transform, bounds and paint revision stay as they are.
    if (!needsRepaint(painter_, painter))
        return;
    painter_ = painter;
    place();
    setPaintRevision(paintRevision() + 1);
    markNeedsPaint();
}

void DraftingAidNode::paint(QPainter& painter, const series::CanvasPaintContext&) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.paint(painter);
    painter.restore();
}

// Dividing by the zoom cancels the view's enlargement: at zoom 2 the side is 22 units, so a pencil
// at (100, 50) gives a box from (89, 39) to (111, 61). A zoom of zero or less counts as 1.
QRectF CompassHandleNode::box(QPointF pencil, double zoom) {
    const double z = zoom > 0 ? zoom : 1;
    const double side = kScreenSize / z;
    return {pencil.x() - side / 2, pencil.y() - side / 2, side, side};
}

CompassHandleNode::CompassHandleNode(qint64 aidId, QRectF box, const QColor& surface, const QColor& icon)
    : key_(kKeyPrefix + QString::number(aidId)) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    place(box, surface, icon);
}

void CompassHandleNode::place(QRectF box, const QColor& surface, const QColor& icon) {
    if (box == QRectF(QPointF(transform().dx(), transform().dy()), bounds().size()) && surface == surface_ &&
        icon == icon_)
        return;
    surface_ = surface;
    icon_ = icon;
    setTransform(QTransform::fromTranslate(box.left(), box.top()));
    setBounds(QRectF(QPointF(), box.size()));
    markNeedsPaint();
}

void CompassHandleNode::paint(QPainter& painter, const series::CanvasPaintContext&) {
    const QRectF area = bounds();
    // The box shrinks as the zoom grows, so sizes are given in 44ths of its width, which makes
    // each unit one screen pixel.
    const double unit = area.width() / kScreenSize;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface_);
    painter.drawEllipse(area.adjusted(4 * unit, 4 * unit, -4 * unit, -4 * unit));
    // A turning arrow of 22 pixels: three quarters of a circle with its head clockwise.
    const QPointF centre = area.center();
    const double radius = 7 * unit;
    QPen pen(icon_, 2.2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock; the
    // negative span runs clockwise from 120 to -150 degrees, at the lower left.
    painter.drawArc(circle, 120 * 16, -270 * 16);
    const double end = 120.0 - 270.0;
    const double rad = end * std::numbers::pi / 180;
    const QPointF tip = centre + QPointF(std::cos(rad), -std::sin(rad)) * radius;
    // The clockwise tangent at the arc's end, with y growing downwards: at -150 degrees it is
    // about (-0.5, -0.87), up and to the left.
    const QPointF along(std::sin(rad), std::cos(rad));
    const QPointF across(std::cos(rad), -std::sin(rad));
    painter.setBrush(icon_);
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF{tip + along * (3.2 * unit), tip + across * (3.6 * unit) - along * (1.2 * unit),
                                  tip - across * (3.6 * unit) - along * (1.2 * unit)});
    painter.restore();
}

std::optional<qint64> DraftingAidLayer::handleAt(const QList<DraftingAid>& stack, QPointF point, double screenScale) {
    // The stack is in page units here: at 2 screen pixels per unit, half of the 44 pixels is 11
    // units.
    const double half = CompassHandleNode::kScreenSize / 2 / (screenScale > 0 ? screenScale : 1);
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        if (stack[i].kind != QLatin1String("compass"))
            continue;
        const QPointF pencil = WritingAidGeometry::of(stack[i]).global(QPointF(stack[i].length, 0));
        if (std::abs(point.x() - pencil.x()) <= half && std::abs(point.y() - pencil.y()) <= half)
            return stack[i].id;
    }
    return std::nullopt;
}

void DraftingAidLayer::setHandles(const QList<DraftingAid>& stack, double scale, double zoom, const QColor& surface,
                                  const QColor& icon) {
    QList<const DraftingAid*> compasses;
    for (const DraftingAid& aid : stack)
        if (aid.kind == QLatin1String("compass"))
            compasses << &aid;
    // The list is emptied before the nodes are taken out, so it keeps no pointer to a removed
    // handle.
    for (CompassHandleNode* node : std::exchange(handles_, {}))
        takeChild(node);
    for (const DraftingAid* compass : compasses) {
        const QPointF pencil = WritingAidGeometry::of(*compass).global(QPointF(compass->length, 0)) * scale;
        handles_ << addChild(
            std::make_unique<CompassHandleNode>(compass->id, CompassHandleNode::box(pencil, zoom), surface, icon));
    }
}

DraftingAidLayer::DraftingAidLayer() { setPointerPolicy(series::PointerPolicy::Ignore); }

void DraftingAidLayer::setAids(const QList<DraftingAid>& stack, QSizeF pageSize, double scale, const QColor& color) {
    // The handles go on top again after the aids.
    for (CompassHandleNode* node : std::exchange(handles_, {}))
        takeChild(node);
    // With the handles gone, child i is the node of aid i, which the cast below relies on. Three
    // nodes for two aids lose the last one, and the other two are given the new painters.
    while (int(children().size()) > stack.size())
        takeChild(children().back().get());
    for (qsizetype i = 0; i < stack.size(); ++i) {
        const WritingAidPainter painter(stack[i], pageSize, scale, color);
        if (i < qsizetype(children().size()))
            static_cast<DraftingAidNode*>(children()[size_t(i)].get())->setPainter(painter);
        else
            addChild(std::make_unique<DraftingAidNode>(painter));
    }
}

QList<DraftingAidNode*> DraftingAidLayer::aidNodes() const {
    QList<DraftingAidNode*> nodes;
    // Handles share the child list with the aids, so the cast filters them out.
    for (const auto& child : children())
        if (auto* node = dynamic_cast<DraftingAidNode*>(child.get()))
            nodes << node;
    return nodes;
}

}  // namespace notes
