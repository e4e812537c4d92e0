// The update sheet in its three modes: what it says and which controls it offers.

#include "design/NotesIcon.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesUpdateSheet.h"

#include <gtest/gtest.h>

using namespace notes;

namespace {

// One row of the table: the options fed to the sheet come first, then what it must show. An empty
// secondary text stands for an absent button, and an empty releaseText makes the test check that
// the default sentence is absent instead.
struct SheetCase {
    const char* what;
    bool whatsNew;
    bool required;
    QString version;
    QString notes;
    bool storeFailed;
    QString headline;
    bool closeControl;
    QString secondary;  // empty: none
    QString primary;
    QString releaseText;  // empty: none shown
};

class UpdateSheetModes : public ::testing::TestWithParam<SheetCase> {};

TEST_P(UpdateSheetModes, SayWhatTheModeNeeds) {
    const SheetCase& c = GetParam();
    // Set before the sheet is built and put back to empty at the end. The checks between are all
    // EXPECT, which carry on after a failure, so a failed check does not skip the reset.
    NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
    NotesUpdateSheetOptions options;
    options.whatsNew = c.whatsNew;
    options.required = c.required;
    options.version = c.version;
    options.releaseNotes = c.notes;
    options.storeOpenFailed = c.storeFailed;
    int updates = 0;
    int closes = 0;
    options.onUpdate = [&] { ++updates; };
    options.onClose = [&] { ++closes; };
    NotesUpdateSheet sheet(options);
    EXPECT_EQ(sheet.headline(), c.headline) << c.what;
    EXPECT_EQ(sheet.closeControl() != nullptr, c.closeControl) << c.what;
    // A null button is turned into an empty string, so one comparison covers both whether the
    // button exists and what it says.
    EXPECT_EQ(sheet.secondaryButton() ? sheet.secondaryButton()->text() : QString(), c.secondary) << c.what;
    EXPECT_EQ(sheet.primaryButton()->text(), c.primary) << c.what;
    const QStringList texts = sheet.bodyTexts();
    EXPECT_EQ(texts.first(), QStringLiteral("Quillvane ") + c.version);
    if (!c.releaseText.isEmpty()) {
        EXPECT_TRUE(texts.contains(c.releaseText)) << c.what;
    }
    // Fails only when the default sentence appears in a row that expects no release text, such as
    // 2.2.0 without notes.
    EXPECT_FALSE(texts.contains(NotesUpdateSheet::kDefaultReleaseSentence) && c.releaseText.isEmpty()) << c.what;
    EXPECT_EQ(texts.contains(NotesUpdateSheet::kStoreFailed), c.storeFailed) << c.what;
    sheet.primaryButton()->click();
    // One click must reach exactly one callback: in the what's-new mode the primary button closes
    // (0 updates, 1 close), in the others it updates (1 update, 0 closes).
    EXPECT_EQ(updates, c.whatsNew ? 0 : 1) << c.what;
    EXPECT_EQ(closes, c.whatsNew ? 1 : 0) << c.what;
    NotesIcon::setAssetsFolder(QString());
}

// The two optional rows differ in their input only by version: with empty notes, 2.1.0 must show
// the default sentence and 2.2.0 must not.
INSTANTIATE_TEST_SUITE_P(
    Modes, UpdateSheetModes,
    ::testing::Values(
        SheetCase{"what's new", true, false, "2.1.0", "", false, "アップデートしました", true, "", "完了", ""},
        SheetCase{"optional 2.2.0 without notes", false, false, "2.2.0", "", false, "新しいバージョンがあります", true,
                  "あとで", "アップデート", ""},
        SheetCase{"optional 2.1.0 without notes", false, false, "2.1.0", "", false, "新しいバージョンがあります", true,
                  "あとで", "アップデート", NotesUpdateSheet::kDefaultReleaseSentence},
        SheetCase{"required with notes and a failed store", false, true, "2.2.0", "修正", true,
                  "アップデートしてください", false, "もう一度確認", "アップデート", "修正"}));

}  // namespace
