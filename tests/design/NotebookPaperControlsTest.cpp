// The paper pickers edit the page they are given and report it; the preview shows a
// page's full width with its middle band centred.

#include "design/NotebookPaperControls.h"

#include <gtest/gtest.h>

namespace notes {
namespace {

NotePagePtr pageOf(double width, double height, bool whiteboard = false) {
    return std::make_shared<NotePage>(NotePageOptions{.whiteboard = whiteboard, .width = width, .height = height});
}

// Keeps the order in which the field offers its options, so last() on the result is the last
// choice.
QStringList optionValues(const PaperChoiceField* field) {
    QStringList values;
    for (const series::SeriesChoiceOption& option : field->options().options)
        values.append(option.value.toString());
    return values;
}

TEST(PaperPickers, ShowTheSizeAndOrientationOfThePage) {
    struct Case {
        QSizeF size;
        const char* sizeName;
        const char* orientation;
        bool orientationEnabled;
    };
    // A page wider than high reads 横, otherwise 縦. A square has no other orientation, so it reads
    // 縦 with the field disabled. 900 by 1200 matches no named size and falls to カスタム.
    const QList<Case> cases{
        {{1132, 800}, "A4", "横", true},
        {{692, 980}, "B5", "縦", true},
        {{800, 800}, "正方形", "縦", false},
        {{900, 1200}, "カスタム", "縦", true},
    };
    for (const Case& c : cases) {
        NotePagePtr page = pageOf(c.size.width(), c.size.height());
        // The braces hold the page, the change callback and the enabled flag. With the last
        // argument false the whiteboard is not offered; the next test passes true and chooses it.
        PaperDimensionsPicker picker({page, {}, true}, false);
        const PaperChoiceField* size = picker.sizePicker()->field();
        const PaperChoiceField* orientation = picker.orientationPicker()->field();
        EXPECT_EQ(size->options().label, QString::fromUtf8(c.sizeName)) << c.sizeName;
        EXPECT_EQ(size->objectName(), QStringLiteral("paper-size-") + QString::fromUtf8(c.sizeName));
        EXPECT_EQ(orientation->options().label, QString::fromUtf8(c.orientation)) << c.sizeName;
        EXPECT_EQ(orientation->options().enabled, c.orientationEnabled) << c.sizeName;
    }
    // A custom size is offered with the page's own size as its description.
    PaperSizePicker custom({pageOf(900, 1200), {}, true}, false);
    const auto& options = custom.field()->options().options;
    EXPECT_EQ(optionValues(custom.field()).last(), QStringLiteral("カスタム"));
    EXPECT_EQ(options.last().description, QStringLiteral("900 × 1200"));
    EXPECT_FALSE(optionValues(custom.field()).contains(QStringLiteral("ホワイトボード")));
}

TEST(PaperPickers, ChoicesChangeThePageInPlaceAndReportIt) {
    NotePagePtr page = pageOf(1132, 800);
    int reported = 0;
    PaperDimensionsPicker picker({page, [&] { ++reported; }, true}, true);
    // A5 is 566 by 800 upright; as the page is wider than high, the sides are swapped to 800 by
    // 566.
    picker.sizePicker()->field()->choose(QStringLiteral("A5"));
    EXPECT_EQ(QSizeF(page->width, page->height), QSizeF(800, 566)) << "the landscape page stays landscape";
    // false stands for upright. The first call swaps the sides and reports; the second finds the
    // page upright already, so the count stays at 2: one for the size, one for the turn.
    picker.orientationPicker()->field()->choose(false);
    EXPECT_EQ(QSizeF(page->width, page->height), QSizeF(566, 800));
    picker.orientationPicker()->field()->choose(false);
    EXPECT_EQ(reported, 2) << "choosing the present orientation changes nothing";

    picker.sizePicker()->field()->choose(QStringLiteral("ホワイトボード"));
    // Brings the pickers into line with the page before the label and the hidden orientation
    // picker are checked.
    picker.refresh();
    EXPECT_TRUE(page->whiteboard);
    EXPECT_EQ(QSizeF(page->width, page->height), QSizeF(566, 800)) << "the whiteboard keeps the size";
    EXPECT_TRUE(picker.orientationPicker()->isHidden());
    EXPECT_EQ(picker.sizePicker()->field()->options().label, QStringLiteral("ホワイトボード"));

    // Works on the same page object as the pickers above. The prefix is joined to the option's
    // value to form its key, as in create-paper-plain.
    NotebookPaperPicker pattern({page, [&] { ++reported; }, true}, QStringLiteral("create-paper-"));
    pattern.field()->choose(QStringLiteral("music"));
    pattern.refresh();
    EXPECT_EQ(page->paper, QStringLiteral("music"));
    EXPECT_EQ(pattern.field()->options().label, QStringLiteral("五線譜"));
    EXPECT_EQ(pattern.field()->options().options.first().key, QStringLiteral("create-paper-plain"));
    // Assigned straight to the page, which tells no picker, so refresh() has to read it again. A
    // pattern outside the list is labelled カスタム and not rejected.
    page->paper = QStringLiteral("hexagons");
    pattern.refresh();
    EXPECT_EQ(pattern.field()->options().label, QStringLiteral("カスタム"));
}

TEST(PaperPickers, ADisabledFieldOpensNothing) {
    NotePagePtr page = pageOf(800, 1132);
    int reported = 0;
    // The false in the braces disables the field, so opening it must neither change the page nor
    // report.
    PaperSizePicker picker({page, [&] { ++reported; }, false}, false);
    EXPECT_FALSE(picker.field()->isEnabled());
    picker.field()->open();  // would show the panel when enabled
    EXPECT_EQ(reported, 0);
}

TEST(PaperPreview, ShowsTheFullWidthAndCentresTheMiddleBand) {
    // The scale is the width ratio, 400 / 800 = 0.5. The page then stands 566 high in a view of
    // 200, so the offset is (200 - 566) / 2 = -183 and equal parts are cut off above and below.
    const auto [portraitScale, portraitOffset] = NotebookPaperPreview::placement(QSizeF(400, 200), QSizeF(800, 1132));
    EXPECT_DOUBLE_EQ(portraitScale, 0.5);
    EXPECT_DOUBLE_EQ(portraitOffset, (200 - 566) / 2.0);
    // At the same scale this page is 300 * 0.5 = 150 high, leaving 50 of the 200 free, so the
    // offset turns positive.
    const auto [bannerScale, bannerOffset] = NotebookPaperPreview::placement(QSizeF(400, 200), QSizeF(800, 300));
    EXPECT_DOUBLE_EQ(bannerScale, 0.5);
    EXPECT_GT(bannerOffset, 0) << "a page more than twice as wide as high shows whole, white above and below";
}

}  // namespace
}  // namespace notes
