/*
 * Shows a note object under editing: its content and text editor inside a clip, then a frame with
 * resize and rotate handles. A chain of transforms leads from the text layout to the object's box,
 * on to the node's own units and then to the host, and painting, bounds and hit tests use the
 * parts they need. The bounds are set only in refresh, so it has to run again when the object's
 * geometry or the laid-out text changes. Without an editor, only the frame and its handles are
 * painted here.
 */
#include "editor/EditableNoteBox.h"

#include "ink/InkPainter.h"

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/canvas/CanvasTextEditor.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace notes {

namespace {

// Room around the turned box for what the frame and overflowing text draw outside it.
constexpr double kLookMargin = 60;

}  // namespace

EditableNoteBox::EditableNoteBox(NoteTextPtr object, QSizeF pageSize, QColor primary, series::CanvasTextEditor* editor)
    : object_(std::move(object)), pageSize_(pageSize), primary_(primary), editor_(editor) {
    setPointerPolicy(series::PointerPolicy::Opaque);
    refresh();
}

EditableNoteBox::~EditableNoteBox() = default;

QTransform EditableNoteBox::objectTransform() const { return noteObjectLocalTransform(*object_); }

QTransform EditableNoteBox::layoutToHost() const {
    // Qt applies the left factor first: layout to box, box to node, node to host.
    return noteTextLayoutTransform(*object_) * objectTransform() * deviceTransform();
}

void EditableNoteBox::refresh() {
    QRectF bounds = objectTransform().mapRect(QRectF(0, 0, object_->width, object_->height));
    // Text that does not fit its box runs on below it: the box covers what is laid out,
    // the composing text included, and no more (a keystroke repaints the text, not the page).
    if (editor_) {
        if (const std::shared_ptr<const QTextLayout>& laidOut = editor_->layout().layout)
            bounds = bounds.united(
                (noteTextLayoutTransform(*object_) * objectTransform()).mapRect(laidOut->boundingRect()));
        // The limit keeps long text from growing the repainted area without end: on a page 600
        // wide, text reaching 900 is cut at 660, and the margin added below makes that 720.
        bounds = bounds.intersected(QRectF(QPointF(0, 0), pageSize_).adjusted(-kLookMargin, -kLookMargin,
                                                                               kLookMargin, kLookMargin));
    }
    setBounds(bounds.adjusted(-kLookMargin, -kLookMargin, kLookMargin, kLookMargin));
    markNeedsPaint();
}

QPointF EditableNoteBox::centreOnHost() const {
    return (objectTransform() * deviceTransform()).map(QPointF(object_->width / 2, object_->height / 2));
}

// The signs name a corner: -1 is left or top, 1 is right or bottom. Whatever is not 0 to 2 gets
// the bottom right, which is also the rotate handle's place.
QPointF EditableNoteBox::handleFactors(int handle) {
    switch (handle) {
    case 0:
        return {-1, -1};
    case 1:
        return {1, -1};
    case 2:
        return {-1, 1};
    default:
        return {1, 1};
    }
}

QString EditableNoteBox::handleKey(int handle) {
    if (handle == kRotateHandle)
        return QStringLiteral("rotate-text");
    // Handle 1, at the top right, becomes "resize-1.0--1.0".
    const QPointF f = handleFactors(handle);
    return QStringLiteral("resize-%1-%2").arg(f.x() < 0 ? QStringLiteral("-1.0") : QStringLiteral("1.0"),
                                               f.y() < 0 ? QStringLiteral("-1.0") : QStringLiteral("1.0"));
}

QPointF EditableNoteBox::handleOnHost(int handle) const {
    const QPointF f = handleFactors(handle);
    const QPointF corner(f.x() < 0 ? 0 : object_->width, f.y() < 0 ? 0 : object_->height);
    return (objectTransform() * deviceTransform()).map(corner);
}

int EditableNoteBox::handleAt(QPointF host) const {
    // The handle drawn on top wins: the rotate handle first.
    for (int handle : {kRotateHandle, 0, 1, 2}) {
        // The reach is a square around the corner in host units, edges included, so it does not
        // change with the zoom. On a tiny box the squares overlap, and the first handle in the
        // loop's order is returned.
        const QPointF d = host - handleOnHost(handle);
        if (std::abs(d.x()) <= kHandleHit / 2 && std::abs(d.y()) <= kHandleHit / 2)
            return handle;
    }
    return -1;
}

bool EditableNoteBox::hitTest(const QPointF& local) const {
    // Mapping the point back into the box lets a turned box be tested as a plain upright
    // rectangle.
    const QPointF inBox = objectTransform().inverted().map(local);
    if (QRectF(0, 0, object_->width, object_->height).contains(inBox))
        return true;
    // Handles stick out past the corners, so a point outside the box may still hit one. They are
    // compared in host coordinates; without a host only the box counts.
    return host() && handleAt(deviceTransform().map(local)) >= 0;
}

void EditableNoteBox::paint(QPainter& painter, const series::CanvasPaintContext& context) {
    const NoteText& object = *object_;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(objectTransform(), true);
    if (editor_) {
        // The inner save confines the clip and the layout transform to the text; the frame and the
        // handles reach outside the box and need neither.
        painter.save();
        const PageObjectClipper clipper{pageSize_, QPointF(object.x, object.y), QSizeF(object.width, object.height),
                                        object.angle, 1};
        painter.setClipPath(clipper.getClip(), Qt::IntersectClip);
        TextPreedit preedit;
        if (editor_->composing())
            preedit = TextPreedit{editor_->cursorPosition(), editor_->preeditText()};
        paintNoteObjectContent(painter, object, preedit);
        // Combined with the object's transform, this puts the editor in layout coordinates, so the
        // object's content has to be painted before it.
        painter.setTransform(noteTextLayoutTransform(object), true);
        editor_->paint(painter);
        painter.restore();
    }
    if (!frameShown_) {
        painter.restore();
        return;
    }
    // The frame: one screen pixel wide, whatever the zoom.
    QPen frame(primary_, 1);
    frame.setCosmetic(true);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, 0, object.width, object.height));
    // The handles keep their size on screen.
    const double unit = 1 / std::max(1e-6, context.deviceScale);
    QPen border(primary_, 1);
    border.setCosmetic(true);
    painter.setPen(border);
    painter.setBrush(Qt::white);
    // The rotate handle comes last and so lies on top, which agrees with handleAt trying it first.
    for (int handle = 0; handle <= kRotateHandle; ++handle) {
        const QPointF f = handleFactors(handle);
        const QPointF corner(f.x() < 0 ? 0 : object.width, f.y() < 0 ? 0 : object.height);
        // At a device scale of 2 a unit is 0.5, so a resize handle of 9 screen pixels is 4.5 box
        // units wide and the rotate handle 8.
        const double side = (handle == kRotateHandle ? 16 : 9) * unit;
        const QRectF mark(corner - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter.drawRoundedRect(mark, 2 * unit, 2 * unit);
        if (handle == kRotateHandle) {
            // A turning arrow of 12 screen pixels.
            const QRectF arc = mark.adjusted(4 * unit, 4 * unit, -4 * unit, -4 * unit);
            painter.save();
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(arc, 90 * 16, -270 * 16);
            const QPointF tip(arc.center().x(), arc.top());
            painter.drawLine(tip, tip + QPointF(-2 * unit, -1.5 * unit));
            painter.drawLine(tip, tip + QPointF(-2 * unit, 1.5 * unit));
            painter.restore();
        }
    }
    painter.restore();
}

}  // namespace notes
