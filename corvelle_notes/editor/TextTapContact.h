#pragma once

#include "editor/Contact.h"

#include <functional>

namespace notes {

// The text tool: a pointer-down places a new text box there and opens it for typing (through
// `openText`, the editor's new box at a page point).
class TextTapContact : public Contact {
public:
    // The box opens at the pointer-down's point; the contact has nothing more to do.
    TextTapContact(const std::function<void(QPointF)>& openText, const ContactStart& start) { openText(start.point); }
    void move(const PointerSample&) override {}
    void up(const PointerSample&) override {}
    void cancel() override {}
};

}  // namespace notes
