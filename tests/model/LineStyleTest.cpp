// Line styles: the name each style is stored with reads back as the same style.

#include "model/LineStyle.h"

#include <QString>

#include <gtest/gtest.h>

using namespace notes;

// The expected names are spelled out, so a change made to both directions at once still fails. A
// wave with no length set is stored as "wave:24", and an outline with no text keeps its colon.
TEST(LineStyleTest, EveryStyleIsStoredUnderANameThatReadsBackAsIt) {
    struct Case {
        LineStyle style;
        const char* name;
    } cases[] = {
        {{.mode = LineMode::solid}, "solid"},
        {{.mode = LineMode::fine}, "fine"},
        {{.mode = LineMode::coarse}, "coarse"},
        {{.mode = LineMode::dashes}, "dash"},
        {{.mode = LineMode::wave}, "wave:24"},
        {{.mode = LineMode::wave, .waveLength = 37.5}, "wave:37.5"},
        {{.mode = LineMode::wave, .waveLength = 100}, "wave:100"},
        {{.mode = LineMode::outline}, "outline:"},
        {{.mode = LineMode::outline, .outline = "0xFFC0392B:0.4"}, "outline:0xFFC0392B:0.4"},
        {{.mode = LineMode::outline, .outline = "12 : x"}, "outline:12 : x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything after the first colon belongs to the outline: "outline:12 : x" gives back "12
        // : x", spaces and second colon included.
        EXPECT_EQ(lineStyleName(c.style), QString::fromLatin1(c.name));
        EXPECT_EQ(lineStyleOf(lineStyleName(c.style)), c.style);
    }
}
