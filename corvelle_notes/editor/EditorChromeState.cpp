/*
 * Works out the rail's dragged and animated widths and reports flag changes to the claim watch. A
 * drag runs startRailDrag, dragRail, settleRail and keeps its width apart from the shown one; an
 * animation runs aimRail, then stepRail for each frame. The view accessors are defined here
 * because converting a QPointer to or from its widget needs the full type, which the header only
 * forward declares.
 */
#include "editor/EditorChromeState.h"

#include "editor/LassoActionBar.h"
#include "editor/PenDock.h"
#include "editor/TabletEditorActionBar.h"
#include "editor/ToolbarScrollHints.h"
#include "editor/WritingAidControls.h"

#include <algorithm>

namespace notes {

void EditorChromeState::startRailDrag(double shownWidth) {
    railDragWidth_ = shownWidth;
    railDragging_ = true;
}

void EditorChromeState::dragRail(double dx, bool leftHand) {
    // Each step builds on the clamped width, so movement past an end is lost: from 120, +20 gives
    // 128, and -20 then gives 108.
    railDragWidth_ = std::clamp(railDragWidth_ + (leftHand ? -dx : dx), 0.0, kRailWidth);
}

void EditorChromeState::settleRail() {
    // Exactly 64 opens the rail. railShown_ is untouched, so the caller still has to bring it to
    // the resting width.
    railOpen_ = railDragWidth_ >= kRailSettleWidth;
    railDragging_ = false;
}

void EditorChromeState::buildScreen(double width) {
    screenBuilt_ = true;
    showRailWidth(width);
}

double EditorChromeState::stepRail(double progress) {
    railShown_ = railFrom_ + (railTarget_ - railFrom_) * progress;
    return railShown_;
}

void EditorChromeState::setClaimWatch(std::function<void(bool held)> watch) {
    claimWatch_.set(std::move(watch), claims());
}

void EditorChromeState::change(bool& flag, bool value) {
    // Must be read before the write, since flag is one of the values claims() combines.
    const bool held = claims();
    flag = value;
    claimWatch_.changed(held, claims());
}

PenDock* EditorChromeState::penDockView() const { return penDockView_; }
void EditorChromeState::setPenDockView(PenDock* dock) { penDockView_ = dock; }
LassoActionBar* EditorChromeState::lassoBar() const { return lassoBar_; }
void EditorChromeState::setLassoBar(LassoActionBar* bar) { lassoBar_ = bar; }
WritingAidControls* EditorChromeState::aidControls() const { return aidControls_; }
void EditorChromeState::setAidControls(WritingAidControls* controls) { aidControls_ = controls; }
ScrollOffsets* EditorChromeState::toolbarScrollOffsets() const { return toolbarScrollOffsets_; }
void EditorChromeState::setToolbarScrollOffsets(ScrollOffsets* offsets) { toolbarScrollOffsets_ = offsets; }
TabletEditorActionBar* EditorChromeState::tabletBar() const { return tabletBar_; }
void EditorChromeState::setTabletBar(TabletEditorActionBar* bar) { tabletBar_ = bar; }

}  // namespace notes
