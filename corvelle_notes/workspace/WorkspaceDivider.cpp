/*
 * Paints a divider's bar and grip and turns pointer gestures on it into two optional callbacks.
 * Both pass the divider held at that moment, so a later setDivider changes what the next report
 * names. Until one is set there is no branch, and the grip lies flat as for stacked panes.
 */
#include "workspace/WorkspaceDivider.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/gestures/DoubleTapRecognizer.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"

#include <QPainter>
#include <QPainterPath>

namespace notes {

WorkspaceDivider::WorkspaceDivider(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto* area = series::PointerArea::attach(this);
    auto* drag = new series::DragRecognizer(series::DragRecognizer::Axis::Free, this);
    drag->startAt(series::DragRecognizer::StartAt::Down);
    const auto follow = [this](const series::DragDetails& details) {
        // Parent coordinates stay comparable when the handle itself moves during the drag; local
        // ones would shift with it.
        if (onDrag)
            onDrag(divider_, mapToParent(details.position));
    };
    connect(drag, &series::DragRecognizer::dragUpdate, this, follow);
    area->addRecognizer(drag);
    auto* doubleTap = new series::DoubleTapRecognizer(this);
    connect(doubleTap, &series::DoubleTapRecognizer::doubleTap, this, [this] {
        if (onDoubleTap)
            onDoubleTap(divider_);
    });
    area->addRecognizer(doubleTap);
}

void WorkspaceDivider::setDivider(const DockDivider& divider) {
    divider_ = divider;
    const bool sideBySide = divider.branch && divider.branch->axis == DockAxis::Horizontal;
    setCursor(sideBySide ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    update();
}

QRectF WorkspaceDivider::gripRect() const {
    const QPointF c = QRectF(rect()).center();
    const bool sideBySide = divider_.branch && divider_.branch->axis == DockAxis::Horizontal;
    // The grip runs along the bar: in a 12 x 600 handle between side-by-side panes it is 4 x 52 at
    // (4, 274).
    const QSizeF size = sideBySide ? QSizeF(kGripThickness, kGripLength) : QSizeF(kGripLength, kGripThickness);
    return QRectF(c - QPointF(size.width() / 2, size.height() / 2), size);
}

void WorkspaceDivider::paintEvent(QPaintEvent*) {
    const series::ColorScheme& colors = series::SeriesTheme::of(this).colorScheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A low-container colour of 0 counts as not set, and the plain surface colour takes its place.
    p.setBrush(QColor::fromRgba(colors.surfaceContainerLow ? colors.surfaceContainerLow : colors.surface));
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.setBrush(QColor::fromRgba(colors.outlineVariant));
    p.drawRoundedRect(gripRect(), kGripThickness / 2, kGripThickness / 2);
}

}  // namespace notes
