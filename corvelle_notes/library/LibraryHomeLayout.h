#pragma once

// The arithmetic of the home screen's layout: the layout class of a screen size, the
// drawer's width, the grid's bottom padding, and where the floating create button and
// the selection bar go. Decided anew on every rebuild.

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

namespace notes {

enum class LibraryLayoutClass {
    // Shortest side at least 600 and width at least 850: the permanent sidebar.
    Wide,
    // Shortest side below 600 and wider than high: the search sits in the header.
    PhoneLandscape,
    Narrow,
};

namespace library_home {

constexpr double kWideShortestSide = 600;
constexpr double kWideWidth = 850;
constexpr unsigned kPrimaryColor = 0xFF3E5D83;
constexpr unsigned kGold = 0xFFC49B30;
constexpr unsigned kRed = 0xFFF05B52;
// The permanent sidebar's width.
constexpr double kSidebarWidth = 284;
constexpr double kWideSidebarScreen = 1400;
// Where the selection bar starts on wide screens (clear of the permanent sidebar).
constexpr double kSelectionBarLeftWide = 272;
constexpr double kSelectionBarLeftVeryWide = 304;
constexpr double kSelectionBarSide = 12;
constexpr double kSelectionBarBottom = 10;
constexpr double kSelectionBarHeight = 56;
constexpr double kCreateButtonMargin = 16;
constexpr double kCreateButtonTrashBottom = 64;
constexpr double kDeleteAllRowHeight = 48;

}  // namespace library_home

LibraryLayoutClass libraryLayoutClass(QSizeF screen);

// The drawer sidebar: 0.8 of the screen width, kept within 260..360.
double libraryDrawerWidth(double screenWidth);

// What the grid's bottom padding depends on.
struct LibraryBottomInputs {
    double bottomInset = 0;
    bool selection = false;  // the selection is not empty
    bool wide = false;
    bool trashWithNotebooks = false;  // the trash shows at least one notebook
};
// Keeps the last row clear of the floating controls: inset + 90 with a selection, else
// + 12 on wide, else + 136 in a trash that shows notebooks, else + 88.
double libraryBottomPadding(const LibraryBottomInputs& inputs);

// The floating create button's bottom-right corner is this far above the screen's
// bottom: 16 above the inset, 64 in a trash that shows notebooks.
double libraryCreateButtonBottom(double bottomInset, bool trashWithNotebooks);

// The selection bar's box inside a screen of the given size: 10 above the bottom
// inset, from 12 (wide: 272, or 304 from 1,400 wide) to 12 from the right.
QRectF librarySelectionBarRect(QSizeF screen, double bottomInset, bool wide, double height);

}  // namespace notes
