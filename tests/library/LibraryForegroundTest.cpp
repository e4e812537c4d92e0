/*
 * Pins the foreground colour for both themes, as packed values with alpha first.
 */
#include "library/LibraryForeground.h"

#include <gtest/gtest.h>

using namespace notes;

TEST(LibraryForeground, IsDeepBlueGreyInTheLightThemeAndWhiteInTheDark) {
    EXPECT_EQ(libraryForeground(false).rgba(), 0xFF3E5D83u);
    EXPECT_EQ(libraryForeground(true).rgba(), 0xFFFFFFFFu);
}
