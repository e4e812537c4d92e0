// The footer toolbar of the editor and the tool cell it marks.

#include "editor/EditorScreenState.h"
#include "editor/FooterToolTrack.h"
#include "editor/FooterToolbar.h"
#include "editor/SavedPen.h"

namespace notes {

QWidget* EditorScreenState::toolbar(QWidget* parent) { return new FooterToolbar(*this, parent); }

double EditorScreenState::toolbarIndicatorOffset() const {
    if (const std::optional<int> cell = tools_.toolbarCell())
        return *cell * FooterToolTrack::kCell + 2;
    return -46;
}

Qt::LayoutDirection EditorScreenState::writingDirection() const {
    return leftWritingHand() ? Qt::RightToLeft : Qt::LeftToRight;
}

Tool EditorScreenState::penCellTool() const { return penKindTool(tools_.penKind()); }

}  // namespace notes
