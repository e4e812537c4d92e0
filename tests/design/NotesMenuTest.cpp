/*
 * Opens a NotesMenu on a page inside a real navigator and follows a choice from the button back to
 * its callback. Menu entries become options through notesMenuChoices, which drops dividers, picks
 * icons by value and lists the destructive values; menuLabel reads the text of an entry's view.
 * The fixture pushes the page, keeps the entries that the builder returns and records what was
 * selected. Animations run on a manual driver, so a test has to call settle after opening,
 * choosing or dismissing before it looks at the result.
 */
#include "corvelle_notes/design/NotesGlassChoices.h"
#include "corvelle_notes/design/NotesIcon.h"
#include "corvelle_notes/design/NotesMenu.h"
#include "corvelle_ui/NavigatorFixture.h"
#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesNotesChoices.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using notes::NotesMenu;
using series::SeriesPopupMenuEntry;
using series::SeriesView;
using testing_support::ManualAnimationDriver;

namespace {

// The literals are UTF-8 and many are Japanese, so they are decoded explicitly.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

SeriesPopupMenuEntry item(const char* value, SeriesView child, bool enabled = true) {
    return SeriesPopupMenuEntry::item(QString::fromUtf8(value), std::move(child), enabled);
}
// Wraps the text in a text view and forwards to the overload above, so plain entries stay short in
// the tables.
SeriesPopupMenuEntry item(const char* value, const char* text, bool enabled = true) {
    return item(value, SeriesView::text(s(text)), enabled);
}

// Texts come from a text view itself or from the direct children of a row. Columns, list tiles,
// glyphs and nested rows add nothing. Parts are joined by two spaces and missing ones are skipped
// first, so A, nothing, B gives "A  B" with a single gap.
TEST(MenuLabel, ReadsTextsAndTheDirectTextsOfARow) {
    struct Case {
        const char* name;
        SeriesView view;
        QString expected;
    };
    const Case cases[] = {
        {"a text", SeriesView::text(s("名前を変更")), s("名前を変更")},
        {"a text view holding none", SeriesView::text(std::nullopt), QString()},
        {"a row of an icon and a text", SeriesView::row({SeriesView::glyph(QStringLiteral("edit_outlined")),
                                                         SeriesView::text(s("名前を変更"))}),
         s("名前を変更")},
        {"a row of texts, one empty", SeriesView::row({SeriesView::text(s("A")), SeriesView::text(std::nullopt),
                                                       SeriesView::text(s("B"))}),
         s("A  B")},
        {"only direct children of a row", SeriesView::row({SeriesView::text(s("外")),
                                                           SeriesView::row({SeriesView::text(s("内"))})}),
         s("外")},
        {"a column", SeriesView::column({SeriesView::text(s("A")), SeriesView::text(s("B"))}), QString()},
        {"a list tile", SeriesView::listTile(SeriesView::text(s("A"))), QString()},
        {"a glyph", SeriesView::glyph(QStringLiteral("close")), QString()},
        {"no view", SeriesView(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notes::menuLabel(c.view), c.expected);
    }
}

// Each value is given the same label, so the icon can only depend on the value. Entries that
// remove something are collected in the order they appear.
TEST(MenuChoices, IconsByValueAndRemovalEntriesDestructive) {
    struct Case {
        const char* value;
        const char* glyph;  // empty: the application's trash icon
    };
    const Case cases[] = {
        {"manage", "tune_outlined"},
        {"export", "ios_share_outlined"},
        {"sync", "cloud_sync_outlined"},
        {"hidden", "visibility_outlined"},
        {"icloud", "cloud_outlined"},
        {"pdf", "picture_as_pdf_outlined"},
        {"cvleaf", "save_alt"},
        {"print", "print_outlined"},
        {"cover", "image_outlined"},
        {"name", "edit_outlined"},
        {"folder", "folder_outlined"},
        {"star", "star_outline_rounded"},
        {"trash", ""},
        {"purge", ""},
        {"duplicate", "keyboard_control"},
    };
    QList<SeriesPopupMenuEntry> entries;
    for (const Case& c : cases) {
        entries.append(item(c.value, "x"));
        // A divider follows each item, making 30 entries for 15 options. If dividers were kept,
        // the count and the index used to match options with cases would both be wrong.
        entries.append(SeriesPopupMenuEntry::divider());
    }
    const notes::NotesMenuChoices choices = notes::notesMenuChoices(entries);
    // Has to stop the test on a mismatch, because the loop uses the option index to read the fixed
    // array.
    ASSERT_EQ(choices.options.size(), qsizetype(std::size(cases)));
    for (int i = 0; i < choices.options.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.value);
        const series::SeriesChoiceOption& option = choices.options[i];
        EXPECT_EQ(option.value, QVariant(QString::fromUtf8(c.value)));
        if (*c.glyph) {
            EXPECT_EQ(option.icon.glyphName(), QString::fromUtf8(c.glyph));
            // Matching the table is not enough: the name must also be a glyph that the kit has.
            EXPECT_TRUE(series::SeriesGlyph::exists(option.icon.glyphName()));
        } else {
            ASSERT_EQ(option.icon.kind(), SeriesView::Kind::Widget);
            // The built widget has no parent here, so the unique_ptr deletes it.
            std::unique_ptr<QWidget> icon(option.icon.build());
            auto* notesIcon = qobject_cast<notes::NotesIcon*>(icon.get());
            ASSERT_NE(notesIcon, nullptr);
            EXPECT_EQ(notesIcon->name(), QStringLiteral("trash"));
            EXPECT_EQ(notesIcon->iconSize(), 24);
        }
    }
    EXPECT_EQ(choices.destructive, (QList<QVariant>{QStringLiteral("trash"), QStringLiteral("purge")}));
}

// The value alone does not decide: an entry with value trash is left out of the destructive list
// when its view is the restore row. Purge stays in it even while disabled.
TEST(MenuChoices, RestoringFromTheTrashIsNotDestructiveButPurgingIs) {
    const QList<SeriesPopupMenuEntry> entries{
        item("trash", SeriesView::row({SeriesView::glyph(QStringLiteral("restore")), SeriesView::text(s("復元する"))})),
        item("purge", "完全に削除", false),
    };
    const notes::NotesMenuChoices choices = notes::notesMenuChoices(entries);
    ASSERT_EQ(choices.options.size(), 2);
    EXPECT_EQ(choices.destructive, (QList<QVariant>{QStringLiteral("purge")}));
    EXPECT_EQ(choices.options[0].label.text(), s("復元する"));
    EXPECT_EQ(choices.options[0].icon.kind(), SeriesView::Kind::Widget);  // still the trash icon
    EXPECT_TRUE(choices.options[0].enabled);
    EXPECT_FALSE(choices.options[1].enabled);
}

// A window with a navigator and a menu button on its page.
class NotesMenuTest : public series::testing::NavigatorFixture {
protected:
    NotesMenuTest() : NavigatorFixture(QSize(800, 600)) {}

    void SetUp() override {
        // Must run first, as the navigator is used on the next line.
        NavigatorFixture::SetUp();
        // The page is made by the route's builder, so menu is filled when the route builds it and
        // not by this call itself. That is why SetUp settles and then asserts that menu is set.
        navigator->push(new series::SeriesPageRoute([this](series::SeriesRoute&) {
            auto* page = new QWidget;
            menu = new NotesMenu(new series::SeriesGlyph(QStringLiteral("more_horiz_rounded")), options(), page);
            menu->move(600, 40);
            return page;
        }));
        settle();
        ASSERT_TRUE(menu);
    }

    // Fresh options with the recording callbacks. Tests that change the label or textOnly start
    // from this, since setMenuOptions takes a full set of options.
    NotesMenu::Options options() {
        NotesMenu::Options o;
        o.onSelected = [this](const QVariant& value) { selected.append(value); };
        o.itemBuilder = [this](QWidget* context) {
            ++builds;
            // The builder is given the menu itself as its context, not the page or the window.
            EXPECT_EQ(context, menu.data());
            return entries;
        };
        o.size = 40;
        return o;
    }
    // Moves the animations on by 1000 in steps, then lets the event loop deliver what they queued.
    // Both are needed before routes and futures can be checked.
    void settle() {
        driver.advanceInSteps(1000);
        testing_support::turnEventLoop();
    }
    // Searches the window, since the list is shown by the navigator and not as a child of the
    // button. Gives null while no list is open.
    notes::NotesGlassChoices* openList() const { return window->findChild<notes::NotesGlassChoices*>(); }

    ManualAnimationDriver driver;
    // A guarded pointer: the page owns the button, so this turns null if the page goes away.
    QPointer<NotesMenu> menu;
    // Read by itemBuilder when the menu opens, so a test may replace the list after SetUp.
    QList<SeriesPopupMenuEntry> entries{item("name", "名前を変更"), SeriesPopupMenuEntry::divider(),
                                        item("pdf", "PDFで書き出す"), item("trash", "ゴミ箱へ移動")};
    QList<QVariant> selected;
    int builds = 0;
};

TEST_F(NotesMenuTest, TheButtonIsNamedMenuUnlessLabelled) {
    EXPECT_EQ(menu->toolTip(), s("メニュー"));
    EXPECT_EQ(menu->label(), s("メニュー"));
    EXPECT_FALSE(menu->options().glass);
    EXPECT_EQ(menu->options().size, 40);
    NotesMenu::Options o = options();
    o.label = s("フォルダのメニュー");
    // Changing the options of a live menu must update its tooltip as well, not just what the next
    // opening shows.
    menu->setMenuOptions(o);
    EXPECT_EQ(menu->toolTip(), s("フォルダのメニュー"));
}

TEST_F(NotesMenuTest, ChoosingARowReportsItsValue) {
    QFuture<void> done = menu->openMenu();
    settle();
    notes::NotesGlassChoices* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(builds, 1);
    // Dividers leave no row; no row carries the selected mark.
    ASSERT_EQ(list->rowCount(), 3);
    for (auto* row : list->findChildren<series::SeriesChoiceRow*>())
        EXPECT_FALSE(row->isSelected()) << row->title().toStdString();
    EXPECT_TRUE(series::TapRegionScope::inGroup(list, QStringLiteral("note-text-edit")));
    // Row indexes skip the divider: trash is the fourth entry but row 2, and choose(1) below picks
    // pdf, the third entry.
    EXPECT_EQ(list->options()[2].value, QVariant(QStringLiteral("trash")));

    list->choose(1);
    settle();
    EXPECT_EQ(selected, (QList<QVariant>{QStringLiteral("pdf")}));
    // The future ends after the choice has been reported and the list has closed.
    EXPECT_TRUE(done.isFinished());
    EXPECT_FALSE(menu->isMenuOpen());

    // Each press builds the entries again.
    menu->openMenu();
    settle();
    EXPECT_EQ(builds, 2);
}

// Popping the route closes the list without a choice. The future still finishes, so a caller
// cannot take a finished future to mean that something was selected.
TEST_F(NotesMenuTest, ADismissedMenuCallsNothing) {
    QFuture<void> done = menu->openMenu();
    settle();
    ASSERT_NE(openList(), nullptr);
    EXPECT_TRUE(menu->isMenuOpen());
    EXPECT_TRUE(navigator->maybePop());
    settle();
    EXPECT_TRUE(done.isFinished());
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_FALSE(menu->isMenuOpen());
}

// With nothing but a divider there are no options, so no route is pushed.
TEST_F(NotesMenuTest, AMenuWithoutItemsOpensNothingAndAnswersAtOnce) {
    entries = {SeriesPopupMenuEntry::divider()};
    const int routes = navigator->routes().size();
    QFuture<void> done = menu->openMenu();
    // Just the event loop is turned here and the animation clock stands still, so the answer must
    // not wait for a transition.
    testing_support::turnEventLoop();
    EXPECT_TRUE(done.isFinished());
    EXPECT_EQ(navigator->routes().size(), routes);
    EXPECT_EQ(openList(), nullptr);
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_FALSE(menu->isMenuOpen());
}

TEST_F(NotesMenuTest, TheTextSizeMenuShowsPlainTextRows) {
    // Values are doubles here, not strings, and must come back through the callback with their
    // type: choosing row 1 gives 14.5.
    entries = {SeriesPopupMenuEntry::item(12.0, SeriesView::text(s("12"))),
               SeriesPopupMenuEntry::item(14.5, SeriesView::text(s("14.5")))};
    NotesMenu::Options o = options();
    o.label = s("文字サイズ");
    o.textOnly = true;
    menu->setMenuOptions(o);
    menu->openMenu();
    settle();
    notes::NotesGlassChoices* list = openList();
    ASSERT_NE(list, nullptr);
    const auto rows = list->findChildren<series::SeriesChoiceRow*>();
    ASSERT_EQ(rows.size(), 2);
    // With textOnly set, rows have no icon widget at all, instead of an empty one.
    for (auto* row : rows)
        EXPECT_EQ(row->icon(), nullptr);
    list->choose(1);
    settle();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].toDouble(), 14.5);
}

}  // namespace
