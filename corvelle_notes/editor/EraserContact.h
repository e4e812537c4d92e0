#pragma once

#include "editor/Contact.h"
#include "editor/PenKind.h"

#include <functional>

namespace notes {

class EditorDocument;
class EditorHistory;

// What the eraser reaches: the page it erases (the document's current page), the undo
// record it fills, its mode and width as the tools have them, and the return to the saved
// pen after it lifts.
struct EraserContactView {
    EditorDocument& document;
    EditorHistory& history;
    std::function<EraserMode()> mode;
    std::function<double()> width;
    std::function<void()> returnFromEraser;
};

// The eraser, whole strokes or parts of them as its mode says: the pointer-down sweeps its
// point, every sample sweeps from the last one (the contact keeps it); the ink record of
// the contact collects what it takes away. After the lift the editor may return to the
// saved pen.
class EraserContact : public Contact {
public:
    EraserContact(EraserContactView view, const ContactStart& start);
    bool writesWithoutInk() const override { return true; }
    void move(const PointerSample& sample) override;
    // What the sweeps took away stays: the ink record holds it.
    void up(const PointerSample&) override {}
    // The strokes the sweeps took away are the record's to put back.
    void cancel() override {}
    void ended(const PointerSample& sample) override;

    // Removes the strokes the sweep from one page point to another touches, or cuts the
    // touched part out of them.
    void sweep(QPointF from, QPointF to);

private:
    EraserContactView view_;
    QPointF last_;
};

}  // namespace notes
