#include "design/NotesSheetAction.h"

#include "corvelle_ui/controls/SeriesNotesPress.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"

#include <QResizeEvent>

namespace notes {

NotesSheetAction::NotesSheetAction(QWidget* button, bool enabled, QWidget* parent)
    : QWidget(parent), button_(button), enabled_(enabled) {
    press_ = new series::SeriesNotesPress(button, this);
    press_->setPressEnabled(enabled);
    press_->setStrength(kStrength);
    if (enabled) {
        // The press only listens; these recognisers sit nearer the leaf than the sheet's
        // header drag and any scroller behind, so they win drags that start here.
        series::PointerArea* area = series::PointerArea::attach(this);
        for (auto axis : {series::DragRecognizer::Axis::Vertical, series::DragRecognizer::Axis::Horizontal})
            area->addRecognizer(new series::DragRecognizer(axis, this));
    }
    setSizePolicy(button ? button->sizePolicy() : sizePolicy());
}

QSize NotesSheetAction::sizeHint() const { return press_->sizeHint(); }

QSize NotesSheetAction::minimumSizeHint() const { return press_->minimumSizeHint(); }

void NotesSheetAction::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    press_->setGeometry(rect());
}

}  // namespace notes
