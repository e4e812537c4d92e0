/*
 * Pins the home screen's pure geometry: which layout class a size falls in, then the drawer width,
 * paddings and selection bar position. Plain numbers go in and come out, so no widget or fixture
 * is needed.
 */
#include "library/LibraryHomeLayout.h"

#include <gtest/gtest.h>

using namespace notes;

TEST(LibraryHomeLayout, LayoutClassesAtTheirBorders) {
    struct Case {
        QSizeF size;
        LibraryLayoutClass expected;
    };
    const Case cases[] = {
        {{1280, 800}, LibraryLayoutClass::Wide},
        {{850, 600}, LibraryLayoutClass::Wide},
        {{849, 600}, LibraryLayoutClass::Narrow},  // a tablet in portrait-like width
        {{1024, 599}, LibraryLayoutClass::PhoneLandscape},
        {{480, 900}, LibraryLayoutClass::Narrow},
        {{600, 1000}, LibraryLayoutClass::Narrow},
        {{599, 599}, LibraryLayoutClass::Narrow},  // square: not wider than high
    };
    for (const Case& c : cases)
        EXPECT_EQ(libraryLayoutClass(c.size), c.expected) << c.size.width() << "x" << c.size.height();
}

// The expected widths fit four fifths of the screen held between 260 and 360: 400 gives 320, while
// 300 would give 240 and 480 would give 384.
TEST(LibraryHomeLayout, DrawerWidthIsClamped) {
    EXPECT_EQ(libraryDrawerWidth(300), 260);
    EXPECT_EQ(libraryDrawerWidth(400), 320);
    EXPECT_EQ(libraryDrawerWidth(480), 360);
    EXPECT_EQ(libraryDrawerWidth(1000), 360);
}

TEST(LibraryHomeLayout, BottomPaddingAndFloatingControls) {
    EXPECT_EQ(libraryBottomPadding({.bottomInset = 20, .selection = true, .wide = true}), 110);
    EXPECT_EQ(libraryBottomPadding({.bottomInset = 20, .wide = true, .trashWithNotebooks = true}), 32);
    EXPECT_EQ(libraryBottomPadding({.bottomInset = 20, .trashWithNotebooks = true}), 156);
    EXPECT_EQ(libraryBottomPadding({.bottomInset = 20}), 108);
    EXPECT_EQ(libraryCreateButtonBottom(10, false), 26);
    EXPECT_EQ(libraryCreateButtonBottom(10, true), 74);

    // Here 834 is 900 - 56 - 10, and 456 is 480 less 12 on either side.
    EXPECT_EQ(librarySelectionBarRect({480, 900}, 0, false, 56), QRectF(12, 834, 456, 56));
    EXPECT_EQ(librarySelectionBarRect({1280, 800}, 0, true, 56).left(), 272);
    EXPECT_EQ(librarySelectionBarRect({1400, 800}, 0, true, 56).left(), 304);
    // QRectF::right() is left plus width, so 1388 leaves exactly 12 of 1400.
    EXPECT_EQ(librarySelectionBarRect({1400, 800}, 0, true, 56).right(), 1388);
}
