/*
 * Keeps one child stretched over the wrapper's rect, at construction and on each resize; the
 * guarded pointer turns null once the child is deleted.
 */
#include "shell/ChildWrapper.h"

namespace notes {

ChildWrapper::ChildWrapper(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    if (child_) {
        child_->setParent(this);
        child_->setGeometry(rect());
        child_->show();
    }
}

void ChildWrapper::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (child_)
        child_->setGeometry(rect());
}

}  // namespace notes
