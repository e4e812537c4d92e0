#pragma once

// A pointer on a control of the selection: the frame moves it, a corner handle resizes
// it, the rotate button turns it. The press claims the pointer (the frame's border and
// the lasso hide) and takes one undo step; each move applies one transform, none while
// two or more fingers are down on the canvas; the lift or a cancel saves the page and
// lets the pointer go.

#include "editor/Contact.h"
#include "editor/EditorSelection.h"

#include <functional>
#include <optional>

namespace notes {

class SelectionTransformContact : public Contact {
public:
    // `twoTouches`: whether two or more touch pointers are down on the canvas now.
    SelectionTransformContact(EditorSelection& selection, SelectionControl control, qint64 pointer,
                              std::function<bool()> twoTouches);

    SelectionControl control() const { return control_; }
    qint64 pointer() const { return pointer_; }

    Record record() const override { return Record::pageCopy; }
    bool writesWithoutInk() const override { return true; }
    // The press at a page point.
    void begin(const ContactStart& start) override;
    // The pointer at a new page point.
    bool move(QPointF point, const series::PointerEvent& event) override;
    // The lift and the cancel both keep what the drag did and queue it for saving.
    void commit(const series::PointerEvent& event) override;
    void cancel();

private:
    void end();

    EditorSelection& selection_;
    SelectionControl control_;
    qint64 pointer_;
    std::function<bool()> twoTouches_;
    std::optional<QPointF> last_;
    bool ended_ = false;
};

}  // namespace notes
