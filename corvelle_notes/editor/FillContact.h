#pragma once

#include "editor/Contact.h"

#include <functional>

namespace notes {

// What the fill tool reaches: whether the editor is busy, and the fill of the closed region
// at a page point with the pen colour.
struct FillContactView {
    std::function<bool()> busy;
    std::function<void(QPointF)> fillAt;
};

// The fill tool: a pointer-down fills the closed region under it with the pen colour.
class FillContact : public Contact {
public:
    explicit FillContact(FillContactView view) : view_(std::move(view)) {}
    Record record() const override { return Record::none; }
    bool endsAtDown() const override { return true; }
    void begin(const ContactStart& start) override;

private:
    FillContactView view_;
};

}  // namespace notes
