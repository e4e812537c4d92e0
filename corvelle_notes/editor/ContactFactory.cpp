#include "editor/ContactFactory.h"

#include "editor/AidTrace.h"
#include "editor/EraserContact.h"
#include "editor/FillContact.h"
#include "editor/InkContact.h"
#include "editor/LaserContact.h"
#include "editor/EditorScreenState.h"
#include "editor/EditorViews.h"
#include "editor/LassoContact.h"
#include "editor/SelectionTransformContact.h"
#include "editor/TextTapContact.h"
#include "editor/StickyContact.h"

namespace notes {

bool ContactFactory::actsImmediately(Tool tool) { return tool == Tool::fill; }

std::optional<ContactFactory::Plan> ContactFactory::plan(EditorScreenState& editor, Tool tool) {
    if (editor.tools().laserOn())
        return Plan{};
    switch (tool) {
    case Tool::pen:
    case Tool::marker:
    case Tool::cover:
    case Tool::line:
    case Tool::eraser:
        return Plan{.inkRecord = true};
    case Tool::select:
        return Plan{};
    case Tool::text:
    case Tool::sticky:
        return Plan{.endsAtDown = true};
    case Tool::hand:
    case Tool::fill:
        break;
    }
    return std::nullopt;
}

QPointF ContactFactory::startPoint(EditorScreenState& editor, Tool tool, QPointF point) {
    if (editor.tools().laserOn() || tool != Tool::line)
        return point;
    return editor.writingSnap(point);
}

std::unique_ptr<Contact> ContactFactory::make(EditorScreenState& editor, Tool tool, const ContactStart& start) {
    if (tool == Tool::fill)
        return std::make_unique<FillContact>(FillContactView{.busy = [&editor] { return editor.busy(); },
                                                             .fillAt = [&editor](QPointF point) { editor.fillAt(point); }},
                                             start);
    if (editor.tools().laserOn())
        return std::make_unique<LaserContact>(laserContactView(editor), start);
    switch (tool) {
    case Tool::pen:
        return std::make_unique<InkContact>(inkView(editor), InkContact::Style{.pen = true}, start);
    case Tool::marker:
        return std::make_unique<InkContact>(inkView(editor), InkContact::Style{.marker = true}, start);
    case Tool::cover:
        return std::make_unique<InkContact>(inkView(editor), InkContact::Style{.cover = true}, start);
    case Tool::line:
        return std::make_unique<InkContact>(inkView(editor), InkContact::Style{.straight = true}, start);
    case Tool::eraser:
        return std::make_unique<EraserContact>(eraserView(editor), start);
    case Tool::select:
        return std::make_unique<LassoContact>(LassoContactView{editor.document(), editor.selection(), editor.tools()}, start);
    case Tool::text:
        return std::make_unique<TextTapContact>([&editor](QPointF point) { editor.editText(point); }, start);
    case Tool::sticky:
        return std::make_unique<StickyContact>([&editor](QPointF point) { editor.editText(point); }, start);
    case Tool::hand:
    case Tool::fill:
        break;
    }
    return nullptr;
}

InkContactView ContactFactory::inkView(EditorScreenState& editor) {
    return InkContactView{
        .router = editor.pointerRouter(),
        .history = editor.undoHistory(),
        .shapeHold = editor.shapeHold(),
        .page = [&editor] { return editor.page(); },
        .pen = [&editor] {
            return InkPen{.kind = editor.tools().penKind(), .color = editor.tools().penColor(), .width = editor.tools().penWidth(),
                          .linePattern = editor.tools().linePattern()};
        },
        .laserOn = [&editor] { return editor.tools().laserOn(); },
        .viewScale = [&editor] { return editor.viewScale(); },
        .snap = [&editor](QPointF point) { return editor.writingSnap(point); },
        .widthPressure = [&editor](const PointerSample& sample) { return editor.penSamples().widthPressure(sample); },
        .contactPressure = [&editor](const PointerSample& sample) { return editor.penSamples().contactPressure(sample); },
        .nib = [&editor](const PointerSample& sample) { return editor.penSamples().nib(sample); },
        .aidTrace = [&editor]() -> const AidTrace* { return editor.aids().aidTrace(); },
        .endAidTrace = [&editor] { editor.aids().dropAidTrace(); },
        .repaint = [&editor] {
            if (RepaintCounter* repaint = editor.liveRepaint())
                repaint->bump();
        },
        .crossingPages = [&editor] { return editor.crossPage().crossPagePointer().has_value(); },
        .recording = [&editor] { return editor.recordingSession(); },
        .addInk = [&editor](const InkPtr& ink) { editor.addInk(ink); },
        .dropRecord = [&editor] { editor.finishInkCheckpoint(true); },
        .handwriting = [&editor] { return editor.autoHandwritingQueue(); }};
}

EraserContactView ContactFactory::eraserView(EditorScreenState& editor) {
    return EraserContactView{.document = editor.document(),
                             .history = editor.undoHistory(),
                             .mode = [&editor] { return editor.tools().eraserMode(); },
                             .width = [&editor] { return editor.tools().penWidth(); },
                             .returnFromEraser = [&editor] { editor.returnFromEraser(); }};
}

bool ContactFactory::writesInk(Tool tool) { return EditorTools::writesInk(tool); }

bool ContactFactory::crossesPages(Tool tool) {
    return EditorTools::writesInk(tool) || EditorTools::erases(tool) || EditorTools::selects(tool);
}

std::unique_ptr<SelectionTransformContact> ContactFactory::selectionControl(EditorScreenState& editor,
                                                                          SelectionControl control, qint64 pointer) {
    // What is dragged never snaps to itself.
    QSet<const NoteText*> objects;
    for (const NoteTextPtr& object : editor.selection().selectedObjects())
        objects.insert(object.get());
    QSet<const Ink*> inks;
    const QList<InkPtr>& pageInk = editor.page()->ink;
    for (const int index : editor.selection().selectedInks())
        if (index >= 0 && index < pageInk.size())
            inks.insert(pageInk[index].get());
    return std::make_unique<SelectionTransformContact>(
        SelectionTransformContactView{.selection = editor.selection(),
                                      .twoTouches = [&editor] { return editor.pointerRouter().touchPointers().size() >= 2; },
                                      .snap = editor.writingSnapper(objects, inks)},
        control, pointer);
}

}  // namespace notes
