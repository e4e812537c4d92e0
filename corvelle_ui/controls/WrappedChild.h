#pragma once

// The child of a wrapper that lays out exactly one widget (press feedback, elastic
// surfaces): the wrapper takes the child's size policy and asks for its sizes.

#include <QPointer>
#include <QWidget>

namespace series {

// Puts `child` into `wrapper`'s layout in place of the widget in `slot` (deleted), and
// gives the wrapper the child's size policy. Nothing changes when `child` is already there.
void replaceWrappedChild(QWidget* wrapper, QPointer<QWidget>& slot, QWidget* child);

}  // namespace series
