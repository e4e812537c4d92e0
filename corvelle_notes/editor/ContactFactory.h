#pragma once

// Makes the contact of a pointer-down on the page from the chosen tool and what lies under
// the pointer: the only place that turns a tool into behaviour on the page. A new tool is a
// new contact and a line here. The router owns it; it builds every contact's view from the
// router's port.

#include "editor/Contact.h"
#include "editor/EditorSelection.h"
#include "editor/StickyContact.h"
#include "editor/Tool.h"

#include <memory>
#include <optional>

namespace notes {

class EditorTools;
class PenSampleReader;
class PointerRouter;
class SelectionTransformContact;
struct EraserContactView;
struct InkContactView;
struct PageContactPort;

class ContactFactory {
public:
    // What a tool's pointer-down does before its contact is made: whether it opens an ink
    // record that collects the strokes the contact adds and removes (and anchors a double
    // tap there), and whether its contact does all it does at the pointer-down (a tap that
    // opens a text box or a sticky note): the editor then keeps no contact for the pointer;
    // and whether its contact writes a stroke (a pen, the marker, the cover, the straight
    // line).
    struct Plan {
        bool inkRecord = false;
        bool endsAtDown = false;
        bool stroke = false;
        bool operator==(const Plan&) const = default;
    };

    ContactFactory(const PageContactPort& port, PointerRouter& router) : port_(port), router_(router) {}

    // Whether the tool acts the moment its pointer goes down, before anything else the
    // pointer-down does (the fill tool).
    static bool actsImmediately(Tool tool);
    // The plan of a tool that writes, erases, selects or places on the page (with the laser
    // on, every such tool's plan is the laser's); none for a tool that only moves the view
    // (the hand, with the laser on too) and for one that acts at once.
    std::optional<Plan> plan(Tool tool) const;
    // The page point where the tool's contact starts, from the point under the pointer (the
    // straight line's ends snap).
    QPointF startPoint(Tool tool, QPointF point) const;
    // A contact starts at the point of the page: on a page with drafting aids a stroke may
    // begin to trace one there; on a page without, whatever trace an earlier contact left
    // goes, and the aids are not asked.
    void beginAidTrace(const NotePage& page, QPointF point) const;
    // A page point of the pointer-down as the page's drafting aids take it (on a traced edge);
    // on a page without aids the point itself.
    QPointF aidPoint(const NotePage& page, QPointF point) const;
    // The contact of the tool, made at its pointer-down with where it starts: it does its
    // first step there (a fill fills, a tap opens its box, a stroke starts its live ink).
    std::unique_ptr<Contact> make(Tool tool, const ContactStart& start) const;
    // What lies under a pointer-down, as far as it may turn the contact the pointer-down
    // starts into a tap on it: a pen tap on a sticky note opens the note instead of leaving a
    // dot. It is looked at before the pointer-down opens any record, since such a tap gives
    // the redo list back as it is then (the history's sticky-tap mark, set here).
    class Under {
    private:
        friend class ContactFactory;
        std::optional<StickyTap> stickyTap_;
    };
    Under under(const NotePage& page, const PointerSample& sample) const;
    // The contact a pointer-down started, as what lies under its pointer makes it: the tool's
    // contact, or none for a pan (the view gestures own it), inside the tap it may be.
    std::unique_ptr<Contact> wrap(Under under, std::unique_ptr<Contact> contact) const;
    // What the ink contact that starts at `start` reaches.
    InkContactView inkView(const ContactStart& start) const;
    // The settings the chosen pen reads its samples with, as the tools and the user's
    // pressure curve have them now (the ink contact's strokes, the writing zoom window's
    // and the comment cards').
    static PenReadingSettings penReading(const EditorTools& tools);
    // How the chosen pen reads a pointer event of a stroke written outside a page contact
    // (the writing zoom window, a comment card): its width pressure, whose brush dynamics
    // start afresh at the stroke's pointer-down, and its nib.
    static double penWidthPressure(PenSampleReader& samples, const EditorTools& tools, const series::PointerEvent& event);
    static QPointF penNib(const EditorTools& tools, const series::PointerEvent& event);
    // What the eraser's contact reaches.
    EraserContactView eraserView() const;
    // Whether the tool's contact writes a stroke: a pen, the marker, the cover or the
    // straight line.
    static bool writesInk(Tool tool);
    // Whether the tool's contact may go on across the pages: a stroke, the eraser and the
    // lasso.
    static bool crossesPages(Tool tool);
    // The contact of a pointer on a control of the selection (frame, handle, rotate button).
    std::unique_ptr<SelectionTransformContact> selectionControl(SelectionControl control, qint64 pointer) const;

private:
    const PageContactPort& port_;
    PointerRouter& router_;
};

}  // namespace notes
