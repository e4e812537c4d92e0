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

// What a contact on the selection's controls reaches: the selection it moves, resizes and
// turns (with its undo step and save), whether two or more touch pointers are down on the
// canvas now, and where page points are pulled by the writing snaps (none: nowhere).
struct SelectionTransformContactView {
    EditorSelection& selection;
    std::function<bool()> twoTouches;
    std::function<QList<QPointF>(const QList<QPointF>&)> snap;
};

class SelectionTransformContact : public Contact {
public:
    SelectionTransformContact(SelectionTransformContactView view, SelectionControl control, qint64 pointer);

    SelectionControl control() const { return control_; }
    qint64 pointer() const { return pointer_; }

    bool writesWithoutInk() const override { return true; }
    // The press at a page point.
    void begin(const ContactStart& start);
    // The pointer at a new page point.
    void move(const PointerSample& sample) override;
    // The lift and the cancel both keep what the drag did and queue it for saving.
    void up(const PointerSample& sample) override;
    void cancel() override;

private:
    void end();
    // The dragged frame pulled so that its nearest corner or centre meets a snap.
    QRectF snapped(const QRectF& frame) const;

    SelectionTransformContactView view_;
    SelectionControl control_;
    qint64 pointer_;
    std::optional<QPointF> last_;
    // Where the frame would be without snapping: the moves applied so far.
    std::optional<QRectF> unsnapped_;
    bool ended_ = false;
};

}  // namespace notes
