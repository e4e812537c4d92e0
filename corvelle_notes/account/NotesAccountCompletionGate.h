#pragma once

// The wrapper around the library screen that completes a signed-in account's profile.
// Until the profile pages exist it shows its child and nothing else.

#include "shell/ChildWrapper.h"

namespace notes {

class NotesAccountCompletionGate : public ChildWrapper {
    Q_OBJECT
public:
    explicit NotesAccountCompletionGate(QWidget* child, QWidget* parent = nullptr) : ChildWrapper(child, parent) {}
};

}  // namespace notes
