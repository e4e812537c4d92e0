#pragma once

// Keeps the focused text input above an on-screen keyboard. The desktop has none, so
// it passes its child through.

#include "shell/ChildWrapper.h"

namespace notes {

class MobileKeyboardBehavior : public ChildWrapper {
    Q_OBJECT
public:
    explicit MobileKeyboardBehavior(QWidget* child, QWidget* parent = nullptr) : ChildWrapper(child, parent) {}
};

}  // namespace notes
