// The colour palette dialog over a temporary preferences folder: what it imports, what it
// answers when confirmed or closed, and the saved colours it writes meanwhile.

#include "AppearanceTestSupport.h"
#include "PageWindow.h"

#include "design/NotesPalette.h"
#include "design/NotesSheetConfirm.h"
#include "shell/NotesPaletteDialog.h"

#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <gtest/gtest.h>

namespace notes {
namespace {

// importPaletteColors() remembers each colour it was offered in importedPaletteColors, apart from
// the palette itself. That record is what keeps a removed favourite from coming back.
TEST(NotesPaletteImportTest, RemovedFavouriteIsNotImportedAgain) {
    AppearanceValues values;
    values.paletteColors = {0xFF000000};
    values.importedPaletteColors.clear();
    EXPECT_TRUE(importPaletteColors(values, {0xFF112233, 0xFF000000}));
    EXPECT_EQ(values.paletteColors, (QList<quint32>{0xFF000000, 0xFF112233}));
    // The user removes the favourite; the notebook offers it again.
    values.paletteColors.removeAll(0xFF112233);
    // 0xFF112233 is no longer in the palette but is still on record, so nothing is added and the
    // answer is false.
    EXPECT_FALSE(importPaletteColors(values, {0xFF112233}));
    EXPECT_EQ(values.paletteColors, QList<quint32>{0xFF000000});
    // Black was in the palette before the import, yet it is on record too, because it was among
    // the colours offered.
    EXPECT_EQ(values.importedPaletteColors, (QList<qint64>{0xFF112233, 0xFF000000}));
}

// Shows the dialog over a real page window, with animations stepped by hand and preferences in a
// temporary folder.
class NotesPaletteDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs.store->paletteColors = {0xFF000000, 0xFFFF0000};
        page.show(QSize(1280, 800), driver);
    }
    // The window must go before the members do. The dialog has a raw pointer to the store and
    // callbacks into this fixture, and prefs, declared after page, would otherwise be destroyed
    // first.
    void TearDown() override { page.close(); }
    void settle() { testing_support::PageWindow::settle(driver, 600); }
    // Null while no palette is open in the window.
    NotesPalette* palette() const { return page.window->findChild<NotesPalette*>(); }
    // Opens the dialog and lets it come to rest. The future stays unfinished until the dialog is
    // confirmed or closed; an empty optional then means that no colour was chosen.
    QFuture<std::optional<quint32>> open(quint32 color, QList<quint32> offered = {}) {
        NotesPaletteDialogOptions options;
        options.store = prefs.store.get();
        options.onPaletteChanged = [this] { ++paletteChanges; };
        options.onPreview = [this](quint32 c) { previews.append(c); };
        auto future = showNotesPalette(page.pageContent, color, offered, options);
        settle();
        return future;
    }
    // The assertions end only this helper when they fail, so a test goes on after it and finds its
    // future unfinished.
    void confirm() {
        auto* button = page.window->findChild<NotesSheetConfirm*>();
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->label(), NotesPalette::kConfirm);
        ASSERT_NE(page.window->findChild<QWidget*>(NotesPalette::kConfirmKey), nullptr);
        button->confirm();
        settle();
    }

    testing_support::ManualAnimationDriver driver;
    testing_support::PageWindow page;
    StoreFixture prefs;
    int paletteChanges = 0;
    QList<quint32> previews;
};

// The starting colour is half transparent, and its alpha of 0x80 must come back unchanged.
TEST_F(NotesPaletteDialogTest, ConfirmingUnchangedAnswersTheStartingColour) {
    auto future = open(0x80243C37);
    ASSERT_NE(palette(), nullptr);
    EXPECT_LE(palette()->window()->findChild<NotesPalette*>()->width(), 460);
    // A tap in the palette is no tap outside a text being edited.
    EXPECT_TRUE(series::TapRegionScope::inGroup(palette(), QStringLiteral("note-text-edit")));
    confirm();
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result(), std::optional<quint32>(0x80243C37));
}

TEST_F(NotesPaletteDialogTest, ConfirmAnswersTheChosenColourAndPreviews) {
    auto future = open(0xFF243C37);
    palette()->choose(0xFFFF0000);
    // The preview arrives as soon as the colour is chosen, before anything is confirmed.
    EXPECT_EQ(previews, QList<quint32>{0xFFFF0000});
    confirm();
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result(), std::optional<quint32>(0xFFFF0000));
}

TEST_F(NotesPaletteDialogTest, CancelAnswersNothingButKeepsSavedColourChanges) {
    auto future = open(0xFF123456, {0xFF00FF00});
    // Opening the dialog has already added the offered green to the saved palette.
    EXPECT_EQ(prefs.store->paletteColors, (QList<quint32>{0xFF000000, 0xFFFF0000, 0xFF00FF00}));
    palette()->addCurrent();
    // The count covers both the import on opening and the colour added by hand: one call in all.
    EXPECT_EQ(paletteChanges, 1);
    // Going back closes the dialog without an answer, but the palette changes made meanwhile stay.
    page.navigator->maybePop();
    settle();
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result(), std::nullopt);
    EXPECT_TRUE(prefs.store->paletteColors.contains(0xFF123456));
    // The palette is saved in the background, so pending writes must finish before the file is
    // read.
    testing_support::waitFor(prefs.store->whenIdle());
    // Colours stand in the file as decimal numbers, so the search is for 4279383126 and not for
    // hex digits.
    EXPECT_NE(prefs.readFile().indexOf(QByteArray::number(0xFF123456u)), -1);
}

}  // namespace
}  // namespace notes
