#pragma once

#include "editor/Contact.h"

#include <functional>

namespace notes {

// The text tool: a pointer-down places a new text box there and opens it for typing (through
// `openText`, the editor's new box at a page point).
class TextTapContact : public Contact {
public:
    explicit TextTapContact(std::function<void(QPointF)> openText) : openText_(std::move(openText)) {}
    Record record() const override { return Record::none; }
    bool endsAtDown() const override { return true; }
    void begin(const ContactStart& start) override;

private:
    std::function<void(QPointF)> openText_;
};

}  // namespace notes
