/*
 * Takes a header bar as its child, fixes its own height to the header's size hint and stretches
 * the header over itself on each resize.
 */
#include "design/NotesFlowHeader.h"

#include <QResizeEvent>

namespace notes {

NotesFlowHeader::NotesFlowHeader(QWidget* header, QWidget* parent) : QWidget(parent), header_(header) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (header_) {
        header_->setParent(this);
        header_->show();
        setFixedHeight(header_->sizeHint().height());
    }
}

QSize NotesFlowHeader::sizeHint() const { return header_ ? header_->sizeHint() : QSize(); }

QSize NotesFlowHeader::minimumSizeHint() const {
    // Width 0 leaves the page free to get narrower than the header's hint.
    return header_ ? QSize(0, header_->sizeHint().height()) : QSize();
}

void NotesFlowHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (header_)
        header_->setGeometry(rect());
}

}  // namespace notes
