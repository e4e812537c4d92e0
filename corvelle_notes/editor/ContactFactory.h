#pragma once

// Makes the contact of a pointer-down on the page from the chosen tool: the only place
// that turns a tool into behaviour on the page. A new tool is a new contact and a line
// here.

#include "editor/Contact.h"
#include "editor/EditorSelection.h"
#include "editor/Tool.h"

#include <memory>

namespace notes {

class EditorScreenState;
class SelectionTransformContact;
struct EraserContactView;
struct InkContactView;

class ContactFactory {
public:
    // The contact of a tool that acts the moment its pointer goes down, before anything
    // else the pointer-down does (the fill tool); none for every other tool.
    static std::unique_ptr<Contact> immediate(EditorScreenState& editor, Tool tool);
    // The contact of a tool that writes, erases, selects or places on the page; none for
    // a tool that only moves the view.
    static std::unique_ptr<Contact> make(EditorScreenState& editor, Tool tool);
    // What the ink contact reaches of this editor.
    static InkContactView inkView(EditorScreenState& editor);
    // What the eraser's contact reaches of this editor.
    static EraserContactView eraserView(EditorScreenState& editor);
    // Whether the tool's contact writes a stroke: a pen, the marker, the cover or the
    // straight line.
    static bool writesInk(Tool tool);
    // Whether the tool's contact may go on across the pages: a stroke, the eraser and the
    // lasso.
    static bool crossesPages(Tool tool);
    // The contact of a pointer on a control of the selection (frame, handle, rotate button).
    static std::unique_ptr<SelectionTransformContact> selectionControl(EditorScreenState& editor,
                                                                       SelectionControl control, qint64 pointer);
};

}  // namespace notes
