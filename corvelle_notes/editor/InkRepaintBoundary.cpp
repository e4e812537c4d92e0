#include "editor/InkRepaintBoundary.h"

#include <QResizeEvent>

namespace notes {

InkRepaintBoundary::InkRepaintBoundary(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    setAttribute(Qt::WA_NoSystemBackground);
    if (child_) {
        // The boundary takes pointers exactly when the stroke's view does.
        setAttribute(Qt::WA_TransparentForMouseEvents, child_->testAttribute(Qt::WA_TransparentForMouseEvents));
        resize(child_->size());
        child_->setParent(this);
        child_->move(0, 0);
        child_->show();
    }
}

QWidget* InkRepaintBoundary::wrap(const InkPtr& ink, QWidget* child, QWidget* parent) {
    if (ink && ink->blendsWithPaper()) {
        if (child)
            child->setParent(parent);
        return child;
    }
    return new InkRepaintBoundary(child, parent);
}

void InkRepaintBoundary::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (child_)
        child_->resize(event->size());
}

}  // namespace notes
