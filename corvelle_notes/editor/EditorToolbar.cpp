// The footer toolbar of the editor and the tool cell it marks.

#include "editor/EditorScreenState.h"
#include "editor/FooterToolTrack.h"
#include "editor/FooterToolbar.h"
#include "editor/SavedPen.h"

namespace notes {

QWidget* EditorScreenState::toolbar(QWidget* parent) { return new FooterToolbar(*this, parent); }

double EditorScreenState::toolbarIndicatorOffset() const {
    Tool shown = tool;
    if (shown == Tool::marker || shown == Tool::cover || shown == Tool::eraser)
        shown = Tool::pen;
    static constexpr Tool kCells[] = {Tool::pen, Tool::text, Tool::select, Tool::hand};
    for (int i = 0; i < 4; ++i)
        if (kCells[i] == shown)
            return i * FooterToolTrack::kCell + 2;
    return -46;
}

Qt::LayoutDirection EditorScreenState::writingDirection() const {
    return leftWritingHand() ? Qt::RightToLeft : Qt::LeftToRight;
}

Tool EditorScreenState::penCellTool() const { return penKindTool(penKind); }

}  // namespace notes
