/*
 * Pure arithmetic on the screen size, the insets and a few flags; nothing is remembered between
 * calls, so each result depends on its arguments alone.
 */
#include "library/LibraryHomeLayout.h"

#include <algorithm>
#include <cmath>

namespace notes {

using namespace library_home;

LibraryLayoutClass libraryLayoutClass(QSizeF screen) {
    const double shortest = std::min(screen.width(), screen.height());
    if (shortest >= kWideShortestSide && screen.width() >= kWideWidth)
        return LibraryLayoutClass::Wide;
    // An 800 by 1000 screen passes the 600 side but misses the 850 width, so neither test holds
    // and it ends as Narrow.
    if (shortest < kWideShortestSide && screen.width() > screen.height())
        return LibraryLayoutClass::PhoneLandscape;
    return LibraryLayoutClass::Narrow;
}

double libraryDrawerWidth(double screenWidth) {
    const double width = 0.8 * screenWidth;
    // A width that isn't finite gives the lower bound; 400 gives 320, 300 is raised to 260 and 500
    // is cut to 360.
    return std::isfinite(width) ? std::max(260.0, std::min(360.0, width)) : 260.0;
}

double libraryBottomPadding(const LibraryBottomInputs& inputs) {
    if (inputs.selection)
        return inputs.bottomInset + 90;
    if (inputs.wide)
        return inputs.bottomInset + 12;
    return inputs.bottomInset + (inputs.trashWithNotebooks ? 136 : 88);
}

double libraryCreateButtonBottom(double bottomInset, bool trashWithNotebooks) {
    return bottomInset + (trashWithNotebooks ? kCreateButtonTrashBottom : kCreateButtonMargin);
}

QRectF librarySelectionBarRect(QSizeF screen, double bottomInset, bool wide, double height) {
    const double left = !wide ? kSelectionBarSide
                              : (screen.width() >= kWideSidebarScreen ? kSelectionBarLeftVeryWide
                                                                      : kSelectionBarLeftWide);
    const double right = screen.width() - kSelectionBarSide;
    const double bottom = screen.height() - bottomInset - kSelectionBarBottom;
    // On a 1000 wide screen the wide bar runs from 272 to 988; max keeps the width from going
    // negative on tiny screens.
    return QRectF(left, bottom - height, std::max(0.0, right - left), height);
}

}  // namespace notes
