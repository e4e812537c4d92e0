// The export format panel: its three choices, the anchor it needs, and the one-card slot
// it holds while it is shown.

#include "design/ExportFormatPicker.h"
#include "design/NotesCards.h"
#include "design/NotesSwitchRow.h"

#include "FormSheetFixture.h"
#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "corvelle_ui/support/PointerScript.h"
#include "support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace notes;

// Adds a small anchor near the top right of the page, which the export format panel needs in order
// to open.
class ExportFormatPickerTest : public notes::testing::FormSheetFixture {
protected:
    ExportFormatPickerTest() : FormSheetFixture(QSize(1000, 800)) {}

    // The base must run first: pushing its page route sets pageContent, which becomes the anchor's
    // parent.
    void SetUp() override {
        FormSheetFixture::SetUp();
        anchor = new QWidget(pageContent);
        anchor->setGeometry(900, 20, 44, 44);
        anchor->show();
    }
    // The event loop turns on both sides of the 500 ms, so work queued by a call runs before the
    // animation and work queued by its end, such as finishing a future, runs after it.
    void settle() {
        testing_support::turnEventLoop();
        driver.advanceInSteps(500);
        testing_support::turnEventLoop();
    }
    // Finds a row by object name, which is the choice's key: a fixed prefix plus the id. Returns
    // null while the row does not exist.
    QWidget* row(const QString& id) const {
        return window->findChild<QWidget*>(QStringLiteral("note-export-format-") + id);
    }

    QWidget* anchor = nullptr;
};

TEST(ExportFormatChoicesTest, ThreeFormatsWithTheirLabelsKeysAndOneDescription) {
    const QList<series::SeriesChoiceOption> choices = noteExportFormatChoices();
    ASSERT_EQ(choices.size(), 3);
    const struct {
        const char* id;
        const char* label;
        std::optional<QString> description;
    } expected[] = {
        {"cvleaf-share", "Quillvane形式（.cvleaf）", QStringLiteral("相手も編集可能 · パスワードを設定できます")},
        {"share", "PDF", std::nullopt},
        {"png", "画像", std::nullopt},
    };
    // Ids, order and keys are all pinned, since the panel answers with the id and the tests find
    // rows through the key.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(choices[i].value.toString(), QString::fromUtf8(expected[i].id));
        EXPECT_EQ(choices[i].label.text(), QString::fromUtf8(expected[i].label));
        EXPECT_EQ(choices[i].description, expected[i].description);
        EXPECT_EQ(choices[i].key, QStringLiteral("note-export-format-") + QString::fromUtf8(expected[i].id));
        EXPECT_TRUE(choices[i].enabled);
        EXPECT_FALSE(choices[i].icon.isEmpty());
    }
}

// A hidden anchor and a null one are treated alike: the future is already finished, with no event
// loop turn, and neither a route nor the card slot is taken.
TEST_F(ExportFormatPickerTest, AnAnchorWithoutABoxGivesNothingAndShowsNothing) {
    anchor->hide();
    QFuture<std::optional<QString>> hidden = chooseNoteExportFormat(anchor);
    ASSERT_TRUE(hidden.isFinished());
    EXPECT_EQ(hidden.result(), std::nullopt);
    EXPECT_EQ(chooseNoteExportFormat(nullptr).result(), std::nullopt);
    // The one route is the fixture's page.
    EXPECT_EQ(navigator->routes().size(), 1);
    EXPECT_EQ(NotesCards::holder(), nullptr);
}

TEST_F(ExportFormatPickerTest, AChoiceAnswersItsIdAndFreesTheSlot) {
    QFuture<std::optional<QString>> chosen = chooseNoteExportFormat(anchor);
    settle();
    EXPECT_NE(NotesCards::holder(), nullptr);
    QWidget* png = row(QStringLiteral("png"));
    ASSERT_NE(png, nullptr);
    series::testing::PointerScript script(window.get(), series::testing::PointerScript::Route::Window);
    // The row's centre is mapped to window coordinates because the script sends its input to the
    // window.
    script.tap(series::testing::PointerScript::Kind::Mouse, QPointF(png->mapTo(window.get(), png->rect().center())));
    settle();
    // Checked before result(), which would block on an unfinished future.
    ASSERT_TRUE(chosen.isFinished());
    EXPECT_EQ(chosen.result(), QStringLiteral("png"));
    EXPECT_EQ(NotesCards::holder(), nullptr);
    EXPECT_EQ(navigator->routes().size(), 1);
}

TEST_F(ExportFormatPickerTest, AnotherCardClosesItWithNothingAndADismissalFreesTheSlot) {
    QFuture<std::optional<QString>> first = chooseNoteExportFormat(anchor);
    settle();
    int otherClosed = 0;
    int other = 0;
    // The slot is keyed by address, here that of a local int. Claiming it closes the picker, whose
    // future then ends empty.
    NotesCards::claim(&other, [&] { ++otherClosed; });
    settle();
    ASSERT_TRUE(first.isFinished());
    EXPECT_EQ(first.result(), std::nullopt);
    EXPECT_TRUE(NotesCards::holds(&other));  // the picker released nothing it no longer held
    NotesCards::release(&other);

    QFuture<std::optional<QString>> second = chooseNoteExportFormat(anchor);
    settle();
    // Pops the panel as a back action would, without a choice.
    navigator->maybePop();
    settle();
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(second.result(), std::nullopt);
    EXPECT_EQ(NotesCards::holder(), nullptr);
    // The other card had released the slot before the second picker took it, so its callback must
    // not run.
    EXPECT_EQ(otherClosed, 0);
}

// The row starts on. The click turns it off, the click while disabled does nothing, and Space
// turns it on again, so the callback sees false and then true.
TEST(NotesSwitchRowTest, AClickFlipsItUnlessDisabled) {
    QList<bool> changes;
    NotesSwitchRow row(QStringLiteral("ZIPにまとめる"), true, [&](bool on) { changes << on; });
    row.resize(360, row.heightForWidth(360));
    row.show();
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_FALSE(row.isOn());
    row.setEnabled(false);
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_FALSE(row.isOn());
    row.setEnabled(true);
    row.setFocus();
    QTest::keyClick(&row, Qt::Key_Space);
    EXPECT_EQ(changes, (QList<bool>{false, true}));
    // A longer subtitle takes more lines, never fewer.
    const int oneLine = row.heightForWidth(200);
    row.setSubtitle(QStringLiteral("ZIPのままQuillvaneで読み込めます。ZIPのままQuillvaneで読み込めます。"));
    EXPECT_GT(row.heightForWidth(200), oneLine);
}

}  // namespace
