#include "ink/TextMeasurer.h"
#include "model/NoteText.h"

#include <gtest/gtest.h>

using notes::FontTextMeasurer;
using notes::StyledRun;
using notes::StyledText;
using notes::TextExtent;

namespace {

StyledRun run(const QString& text, std::optional<double> size = std::nullopt) {
    StyledRun result;
    result.text = text;
    result.fontSize = size;
    return result;
}

StyledText plain(const QString& text, double size) {
    StyledText styled;
    styled.fontSize = size;
    styled.runs.append(run(text));
    return styled;
}

}  // namespace

TEST(FontTextMeasurer, ExtentFollowsSizeWrappingAndRuns) {
    const FontTextMeasurer measurer;
    const TextExtent one = measurer.measure(plain("Hello", 20), 1000);
    EXPECT_DOUBLE_EQ(one.height, 30);  // one line, 1.5 times the size
    EXPECT_GT(one.widestLine, 20);
    EXPECT_LT(one.widestLine, 100);
    // Sizes are page units: twice the size is (about) twice the width.
    const TextExtent doubled = measurer.measure(plain("Hello", 40), 1000);
    EXPECT_NEAR(doubled.widestLine / one.widestLine, 2, 0.15);

    // Wrapping: a narrow width gives more lines, none wider than the width.
    const TextExtent wrapped = measurer.measure(plain("one two three four five six", 20), 90);
    EXPECT_GT(wrapped.height, 30);
    EXPECT_LE(wrapped.widestLine, 90);
    // A word wider than the width breaks inside the word.
    const TextExtent longWord = measurer.measure(plain("abcdefghijklmnopqrstuvwxyz", 20), 60);
    EXPECT_GE(longWord.height, 4 * 30);
    EXPECT_LE(longWord.widestLine, 60);
    // Line breaks of the text count.
    EXPECT_DOUBLE_EQ(measurer.measure(plain("a\nb\nc", 20), 1000).height, 90);

    // A larger run makes its line taller.
    StyledText mixed = plain("ab", 20);
    mixed.runs.append(run("C", 40.0));
    EXPECT_DOUBLE_EQ(measurer.measure(mixed, 1000).height, 60);
    // Bold is wider than normal weight.
    StyledText bold = plain("Wide words here", 20);
    bold.runs[0].bold = true;
    EXPECT_GE(measurer.measure(bold, 1000).widestLine, measurer.measure(plain("Wide words here", 20), 1000).widestLine);

    // Empty text is one line of the root size; unusable widths and sizes do not break it.
    EXPECT_DOUBLE_EQ(measurer.measure(plain("", 20), 100).height, 30);
    EXPECT_GT(measurer.measure(plain("abc", 20), std::numeric_limits<double>::quiet_NaN()).height, 0);
}

TEST(FontTextMeasurer, ScalesATextBoxToFitItsBox) {
    const FontTextMeasurer measurer;
    auto fits = [&](const notes::NoteText& item) {
        const QMarginsF insets = item.textContentInsets();
        const double w = std::max(item.width - insets.left() - insets.right() - 2, 1.0);
        const double h = std::max(item.height - insets.top() - insets.bottom() - 2, 1.0);
        const TextExtent extent = measurer.measure(item.span(), w);
        return extent.height <= h && extent.widestLine <= w;
    };
    for (double width : {120.0, 300.0, 600.0}) {
        SCOPED_TRACE(width);
        notes::NoteText box("手書きのメモを整理する long text that wraps", 0xFF000000, 0, 0,
                            {.width = width, .height = 160, .fontSize = 26});
        box.styles[0].set(u"size", 40.0);
        box.scaleTextForBox(measurer);
        EXPECT_TRUE(fits(box));
        EXPECT_NEAR(*box.styles.find(0)->numberValue(u"size") / box.fontSize, 40.0 / 26.0, 1e-9);
        // Noticeably larger no longer fits.
        notes::NoteText larger(box.text, 0xFF000000, 0, 0, {.width = width, .height = 160, .fontSize = box.fontSize * 1.05});
        larger.styles[0].set(u"size", *box.styles.find(0)->numberValue(u"size") * 1.05);
        EXPECT_FALSE(fits(larger));
    }
}
