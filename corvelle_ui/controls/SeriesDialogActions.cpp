/*
 * Stacks a dialog's buttons in one column by walking the list backwards, while the kept list stays
 * in the given order.
 */
#include "corvelle_ui/controls/SeriesDialogActions.h"

#include <QVBoxLayout>

#include <algorithm>

namespace series {

SeriesDialogActions::SeriesDialogActions(QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (auto it = actions_.crbegin(); it != actions_.crend(); ++it) {
        column->addSpacing(kSpacing);
        (*it)->setSizePolicy(QSizePolicy::Expanding, (*it)->sizePolicy().verticalPolicy());
        // Adding the button to the layout makes it a child of this widget.
        column->addWidget(*it);
    }
}

}  // namespace series
