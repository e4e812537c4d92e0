// The editor's side of the pen dock: the dock kept across chrome rebuilds, and what the
// editor does when a pen or an eraser is chosen in it.

#include "editor/EditorScreenState.h"

#include "shell/NotesAppearance.h"

namespace notes {

PenDockFields EditorScreenState::penDockFields(const PenDockPlacement& placement) const {
    PenDockFields fields;
    fields.penKind = tools_.penKind();
    fields.penColor = tools_.penColor();
    fields.penWidth = tools_.penWidth();
    fields.linePattern = tools_.linePattern();
    fields.erasing = tools_.erases();
    fields.laserOn = tools_.laserOn();
    fields.laserColor = tools_.laserColor();
    fields.insets = placement.insets;
    fields.obstacles = placement.obstacles;
    fields.railMoving = placement.railMoving;
    fields.railInsets = placement.railInsets;
    QPointer<EditorScreenState> self(const_cast<EditorScreenState*>(this));
    // A pen chosen or edited in the dock becomes the editor's pen.
    fields.onPenSelected = [self](const SavedPen& pen) {
        if (!self || !self->mounted())
            return;
        self->chooseTool(pen.tool());
        self->setState([&] {
            self->leaveCommentPlacement();
            self->tools().usePen(pen);
        });
    };
    fields.onEraserSelected = [self](EraserMode mode) {
        if (!self || !self->mounted())
            return;
        self->chooseTool(Tool::eraser);
        self->setState([&] {
            self->tools().setEraserMode(mode);
            self->tools().setPenWidth(NotesAppearance::instance().eraserWidth);
        });
    };
    // The dock's current pen at its start, unless the editor is busy with something else.
    fields.onPenChanged = [self](const SavedPen& pen) {
        if (!self || !self->mounted())
            return;
        if (self->pointerRouter().contactPointer() || self->textEdit().editedText() || self->tools().selectsOrPans())
            return;
        self->setState([&] {
            self->leaveCommentPlacement();
            self->tools().usePen(pen);
            self->tools().setTool(pen.tool());
        });
    };
    fields.onLaser = [self] {
        if (self && self->mounted())
            self->laserDockTap();
    };
    fields.onSampleColor = [self]() -> QFuture<std::optional<quint32>> {
        if (!self || !self->mounted())
            return QtFuture::makeReadyFuture(std::optional<quint32>());
        return self->samplePageColor();
    };
    return fields;
}

PenDock* EditorScreenState::penDock(QWidget* parent, const PenDockPlacement& placement) {
    if (!chromeState_.penDockView()) {
        chromeState_.setPenDockView(new PenDock(penDockFields(placement), parent));
    } else {
        if (chromeState_.penDockView()->parentWidget() != parent)
            chromeState_.penDockView()->setParent(parent);
        chromeState_.penDockView()->setFields(penDockFields(placement));
    }
    chromeState_.penDockView()->setGeometry(parent ? parent->rect() : QRect());
    // Offstage (state kept) while a text box is edited or no writing tool is chosen.
    chromeState_.penDockView()->setVisible(!textEdit_.editedText() && tools_.showsPenDock());
    if (chromeState_.penDockView()->isVisible())
        chromeState_.penDockView()->raise();
    return chromeState_.penDockView();
}

}  // namespace notes
