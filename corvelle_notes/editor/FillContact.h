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

// The fill tool: a pointer-down fills the closed region under it with the pen colour; the
// contact has nothing more to do.
class FillContact : public Contact {
public:
    FillContact(const FillContactView& view, const ContactStart& start);
    void move(const PointerSample&) override {}
    void up(const PointerSample&) override {}
    void cancel() override {}
};

}  // namespace notes
