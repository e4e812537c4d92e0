// The tool family of the editor state: which tool writes, choosing a tool, and copying the
// tools of the selected pane.

#include "editor/EditorScreenState.h"

namespace notes {

bool EditorScreenState::isPenTool() const {
    if (laserOn)
        return false;
    return tool == Tool::pen || tool == Tool::marker || tool == Tool::cover;
}

bool EditorScreenState::isHandTool() const { return tool == Tool::hand; }

bool EditorScreenState::isSelectTool() const { return tool == Tool::select; }

void EditorScreenState::selectUnderHand(QPointF point) {
    const bool hasSelection = !selectedInk.isEmpty() || !selectedTexts.isEmpty();
    if (tool == Tool::hand && hasSelection && selectionRect && selectionRect->contains(point))
        tool = Tool::select;
}

void EditorScreenState::chooseTool(Tool chosen) {
    if (!editing)
        return;
    // Select chosen again (or over a selection) opens the lasso filter instead.
    if (chosen == Tool::select && (tool == Tool::select || selectionRect)) {
        lassoTargetMenu();
        return;
    }
    if (zoomPanePointer || aidContactActive() || !aidTouches.isEmpty())
        return;
    aidTrace.reset();
    setLastActiveEditor(this);
    if (contactPointer || crossPagePointer)
        return;
    finishInlineComment();
    leaveCommentPlacement();
    if (isPenTool())
        lastPen = LastPen{.color = penColor,
                          .linePattern = linePattern,
                          .sensitivity = penSensitivity,
                          .kind = penKind,
                          .tool = tool,
                          .width = penWidth};
    const bool wasEditingText = editedText != nullptr;
    setState([&] {
        finishText();
        tool = chosen;
        laserOn = false;
        selectionRect.reset();
        selectedInk.clear();
        selectedTexts.clear();
        lassoPath.clear();
    });
    if (wasEditingText)
        persist();
}

void EditorScreenState::useToolsFrom(const EditorScreenState& other) {
    if (tool == other.tool && penKind == other.penKind && penWidth == other.penWidth &&
        penColor == other.penColor && linePattern == other.linePattern && eraserMode == other.eraserMode &&
        stylusOnly() == other.stylusOnly() && editing == other.editing)
        return;
    setState([&] {
        tool = other.tool;
        penKind = other.penKind;
        penWidth = other.penWidth;
        penColor = other.penColor;
        linePattern = other.linePattern;
        eraserMode = other.eraserMode;
        // Both read the one preference: written only when it differs, so that a palm
        // rejection of "stylus" is not turned into the separate stylus-only switch.
        if (stylusOnly() != other.stylusOnly())
            setStylusOnly(other.stylusOnly());
        editing = other.editing;
        if (editing)
            return;
        // Reading mode: nothing stays open for editing.
        finishInlineComment();
        leaveCommentPlacement();
        deselectAid();
        closeZoomPane();
        closePageActions();
        closeAudioReview();
        finishText();
        selectionRect.reset();
        selectedInk.clear();
        selectedTexts.clear();
        railOpen = false;
    });
}

}  // namespace notes
