#pragma once

// The curtain over hidden notes: while their access is covered it blocks its child and
// lays a lock card over it. Until hidden-notes access exists it shows its child.

#include "shell/ChildWrapper.h"

namespace notes {

class HiddenNotesCurtain : public ChildWrapper {
    Q_OBJECT
public:
    explicit HiddenNotesCurtain(QWidget* child, QWidget* parent = nullptr) : ChildWrapper(child, parent) {}
};

}  // namespace notes
