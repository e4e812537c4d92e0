#include "coach/NotesStudy.h"

#include <gtest/gtest.h>

TEST(NotesStudy, StartsWithoutASession) {
    EXPECT_FALSE(notes::NotesStudy::instance()->hasUnfinishedTimer());
}
