#pragma once

#include "editor/InkPainterNode.h"

#include "model/NotePage.h"
#include "model/NoteText.h"

#include <array>

namespace notes {

// A page object on the canvas, drawn (display only) by the ink engine's page painter in
// its place of the page's paint order, in page units; kept as a repaint boundary over
// the object's turned box. Editing the object in place is the editable box's work.
class NoteObjectNode : public InkPainterNode {
public:
    NoteObjectNode(const NotePage& page, NoteTextPtr object);

    const NoteTextPtr& object() const { return object_; }
    // Whether the object's box, text size, colour or line width changed since the node was
    // made (a transform or a restyle of the selection changes objects in place): the
    // canvas then makes the node again.
    bool stale() const;

private:
    static std::shared_ptr<NotePage> pageOf(const NotePage& page, const NoteTextPtr& object);
    NoteTextPtr object_;
    std::array<double, 8> placed_{};
};

}  // namespace notes
