// The paper settings sheet: its working page, labels, the rename-only form, the result
// of each way in, and a confirm that runs once.

#include "FormSheetFixture.h"

#include "design/NotebookPaperControls.h"
#include "design/NotesHapticSlider.h"
#include "design/PaperSettingsSheet.h"

#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>

namespace notes::testing {
namespace {

using testing_support::waitFor;

class PaperSheet : public FormSheetFixture {
protected:
    PaperSheet() : FormSheetFixture(QSize(1000, 800)) {}

    // Moves the manual animation clock on by 400 ms so the sheet's entrance can run, then looks
    // for it below the window. The result is null when no sheet is there, which is why each test
    // asserts on it first.
    PaperSettingsSheet* shownSheet() {
        driver.advanceBy(400);
        return window->findChild<PaperSettingsSheet*>();
    }
};

// Editing works on a copy: the result is a different object that keeps the id and the single
// stroke, while the page passed in still has its old paper and spacing at the end.
TEST_F(PaperSheet, ChoosePaperKeepsThePagesIdAndStrokesAndLeavesTheGivenPageAlone) {
    auto stroke = std::make_shared<Ink>(QList<QPointF>{{1, 1}, {9, 9}}, 0xFF000000, 2);
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("grid"), .ink = {stroke}});
    auto chosen = choosePaper(pageContent, page);
    PaperSettingsSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->nameField(), nullptr);
    // The page starts with a spacing of 32, as the last check confirms. The label agrees with 96
    // units to the inch: 32 x 25.4 / 96 = 8.47, shown as 8.5.
    EXPECT_EQ(sheet->spacingText()->text(), QStringLiteral("間隔 8.5 mm"));
    EXPECT_EQ(sheet->widthText()->text(), QStringLiteral("線の太さ 0.8"));
    // A plain page has no rules to adjust, so their section hides. Choosing dots next must bring
    // it back, which shows that the hiding follows the pattern both ways.
    sheet->patternPicker()->field()->choose(QStringLiteral("plain"));
    EXPECT_TRUE(sheet->ruleSection()->isHidden());
    sheet->patternPicker()->field()->choose(QStringLiteral("dots"));
    EXPECT_FALSE(sheet->ruleSection()->isHidden());
    sheet->spacingSlider()->changeTo(40);
    sheet->submit();
    const std::optional<NotePagePtr> result = waitFor(chosen);
    // Both the optional and the pointer inside it are tested, because the checks below dereference
    // the two.
    ASSERT_TRUE(result && *result);
    EXPECT_NE(*result, page);
    EXPECT_EQ((*result)->id, page->id);
    EXPECT_EQ((*result)->ink.size(), 1);
    EXPECT_EQ((*result)->paper, QStringLiteral("dots"));
    EXPECT_EQ((*result)->ruleSpacing, 40);
    EXPECT_EQ(page->paper, QStringLiteral("grid"));
    EXPECT_EQ(page->ruleSpacing, 32);
}

TEST_F(PaperSheet, TheDefaultPaperReadsFiveMillimetresAndConfirmsOnce) {
    // With no page given the sheet starts from the default paper. The spaces around the name are
    // there to be trimmed in the result.
    auto selection = chooseNotebookPaper(pageContent, nullptr, QStringLiteral("  数学 "));
    PaperSettingsSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->spacingText()->text(), QStringLiteral("間隔 5.0 mm"));
    EXPECT_EQ(sheet->widthText()->text(), QStringLiteral("線の太さ 0.8"));
    EXPECT_TRUE(static_cast<NotebookColorSwatch*>(sheet->swatches().first())->selected());
    // This colour belongs to no swatch, so the first swatch must lose its mark and no other may
    // gain one.
    sheet->setRuleColor(0xFF123456);
    for (QWidget* swatch : sheet->swatches())
        EXPECT_FALSE(static_cast<NotebookColorSwatch*>(swatch)->selected()) << "a palette colour marks no swatch";
    sheet->submit();
    // Comes straight after the first submit, before the event loop has had a turn, as a double tap
    // would. It must neither deliver a second result nor close another route.
    sheet->submit();
    const std::optional<NotebookPaperSelection> result = waitFor(selection);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, QStringLiteral("数学"));
    EXPECT_EQ(result->page->ruleColor, 0xFF123456u);
    // One route is left, the one beneath the sheet. A second close would have aimed at that route
    // as well.
    EXPECT_EQ(navigator->routes().size(), 1) << "closed once";
}

TEST_F(PaperSheet, RenamingTrimsAndRefusesABlankName) {
    auto renamed = renameNotebookSheet(pageContent, QStringLiteral(" 数学 "));
    PaperSettingsSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->patternPicker(), nullptr) << "rename only";
    QLineEdit* field = sheet->nameField()->field();
    field->setText(QStringLiteral("   "));
    // Spaces alone count as blank. The sheet shows the error and leaves the future unfinished, so
    // the same field can be corrected and submitted again below.
    sheet->submit();
    EXPECT_EQ(sheet->nameField()->errorText(), QStringLiteral("名前を入力してください。"));
    EXPECT_FALSE(renamed.isFinished());
    field->setText(QStringLiteral(" 数学 "));
    sheet->submit();
    EXPECT_EQ(waitFor(renamed), std::optional<QString>(QStringLiteral("数学")));
}

TEST(ApplyNotebookPaper, CopiesThePaperAndNothingElse) {
    // Each paper field is set on the source, so a field left out of the copy shows up in the
    // comparison. The target sets just a memo, which together with its id must survive.
    NotePage from(NotePageOptions{.paper = QStringLiteral("cornell"), .ruleSpacing = 20, .ruleWidth = 2,
                                  .ruleColor = 0xFF111111, .whiteboard = true, .width = 566, .height = 800});
    NotePage to(NotePageOptions{.memo = QStringLiteral("keep")});
    const QString id = to.id;
    applyNotebookPaper(from, to);
    // One tuple compares the seven copied values. The literals are doubles and an unsigned colour
    // to match the types of the fields.
    EXPECT_EQ(std::tuple(to.paper, to.ruleSpacing, to.ruleWidth, to.ruleColor, to.whiteboard, to.width, to.height),
              std::tuple(QStringLiteral("cornell"), 20.0, 2.0, 0xFF111111u, true, 566.0, 800.0));
    EXPECT_EQ(to.id, id);
    EXPECT_EQ(to.memo, QStringLiteral("keep"));
}

}  // namespace
}  // namespace notes::testing
