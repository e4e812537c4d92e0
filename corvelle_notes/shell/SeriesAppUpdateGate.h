#pragma once

// The update gate around the navigator. On this platform nothing answers the version
// channel, so no update is ever found: the gate shows its child and nothing else. It
// keeps whether optional prompts are enabled, as the root view decides it.

#include "shell/ChildWrapper.h"

namespace notes {

class SeriesAppUpdateGate : public ChildWrapper {
    Q_OBJECT
public:
    SeriesAppUpdateGate(QWidget* child, bool optionalPromptsEnabled, QWidget* parent = nullptr)
        : ChildWrapper(child, parent), optionalPromptsEnabled_(optionalPromptsEnabled) {}

    bool optionalPromptsEnabled() const { return optionalPromptsEnabled_; }

private:
    bool optionalPromptsEnabled_;
};

}  // namespace notes
