#pragma once

#include <QString>

namespace notes {

// The fixed Japanese instruction sent before every figure request: how to read the
// formula in the picture, what a finished figure is, when to ask for clarification, the
// reply form, and the scene template with one example per item kind.
const QString& mathDrawingInstruction();

}  // namespace notes
