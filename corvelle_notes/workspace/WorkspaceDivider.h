#pragma once

// The handle of one laid-out divider of the workspace: a bar in the theme's low
// surface-container colour with a centred grip, the resize cursor of its axis, and every
// hit in its rectangle. A drag reports the pointer's position in the handle's parent; a
// double tap asks for the divider to go back to the middle of its branch.

#include "workspace/WorkspaceDock.h"

#include <QPointF>
#include <QWidget>
#include <functional>

namespace notes {

class WorkspaceDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr double kGripLength = 52;
    static constexpr double kGripThickness = 4;
    static constexpr double kRadius = 4;

    explicit WorkspaceDivider(QWidget* parent = nullptr);

    // The divider of the current layout this handle stands for.
    const DockDivider& divider() const { return divider_; }
    void setDivider(const DockDivider& divider);

    std::function<void(const DockDivider& divider, QPointF parentPosition)> onDrag;
    std::function<void(const DockDivider& divider)> onDoubleTap;

    // The grip's rectangle in the handle.
    QRectF gripRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DockDivider divider_;
};

}  // namespace notes
