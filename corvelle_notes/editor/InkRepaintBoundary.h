#pragma once

#include "model/Ink.h"

#include <QWidget>

namespace notes {

// Gives the view of a stroke being drawn a repaint boundary of its own: a container
// widget that the child fills, so repainting the stroke repaints nothing around it.
// A stroke that blends with the paper must multiply onto the page beneath it, so its
// view is not wrapped but shown as it is.
class InkRepaintBoundary : public QWidget {
public:
    explicit InkRepaintBoundary(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }

    // The widget to place for `child`: the child itself (reparented to `parent`) when
    // the ink blends with the paper, else a new boundary holding it.
    static QWidget* wrap(const InkPtr& ink, QWidget* child, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* child_;
};

}  // namespace notes
