// The organise menu's rows and their rules, and the page list of a copy or move.

#include "editor/ActionListRow.h"
#include "editor/PageTargetMenu.h"
#include "editor/WritingObjectMenu.h"

#include <gtest/gtest.h>

using namespace notes;

namespace {

// Keeps the order of the actions, so a comparison with a list checks the order of the enabled rows
// as well as which ones they are.
QStringList enabledValues(const QList<WritingObjectAction>& actions) {
    QStringList values;
    for (const WritingObjectAction& action : actions)
        if (action.enabled)
            values << action.value;
    return values;
}

// The options alone set the kind of object: the default gives a plain text, while a math source, a
// photo or a shape changes what formulaLabel answers.
NoteTextPtr object(NoteTextOptions options = {}) {
    return std::make_shared<NoteText>(QStringLiteral("x"), 0xFF000000, 0, 0, options);
}

}  // namespace

TEST(WritingObjectMenuTest, RowsFollowTheNumberOfObjects) {
    const QStringList always{"copyPage", "movePage", "stamp"};
    struct Case {
        int objects;
        QStringList enabled;
    };
    // One object enables ungroup and lock, two add the six alignments and group, three add spaceX
    // and spaceY. The rows of always stand last because the lists are compared in menu order.
    const QList<Case> cases{
        {0, always},
        {1, QStringList{"ungroup", "lock"} + always},
        {2, QStringList{"left", "centerX", "right", "top", "centerY", "bottom", "group", "ungroup", "lock"} + always},
        {3, QStringList{"left", "centerX", "right", "top", "centerY", "bottom", "spaceX", "spaceY", "group", "ungroup",
                        "lock"} +
                always},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        const QList<WritingObjectAction> actions = WritingObjectMenu::actions(c.objects, std::nullopt);
        // A row that does not apply is disabled, not removed: the count stays 14, so with no
        // object 11 rows are disabled and with three none is.
        EXPECT_EQ(actions.size(), 14);
        EXPECT_EQ(enabledValues(actions), c.enabled);
    }
    // A formula label adds a fifteenth row, enabled and last.
    const QList<WritingObjectAction> withFormula =
        WritingObjectMenu::actions(1, WritingObjectMenu::kEditFormula);
    ASSERT_EQ(withFormula.size(), 15);
    EXPECT_EQ(withFormula.last().label, WritingObjectMenu::kEditFormula);
    EXPECT_TRUE(withFormula.last().enabled);
}

TEST(WritingObjectMenuTest, FormulaRowOnlyForOneTextOrFormula) {
    struct Case {
        const char* name;
        QList<NoteTextPtr> objects;
        bool conversion;
        std::optional<QString> label;
    };
    // A label needs exactly one object: a math source gives the edit label, and a plain text gives
    // the conversion label only while conversion is on.
    const QList<Case> cases{
        {"formula", {object({.mathSource = QStringLiteral("x^2")})}, true, WritingObjectMenu::kEditFormula},
        {"text", {object()}, true, WritingObjectMenu::kShowAsFormula},
        {"conversion off", {object()}, false, std::nullopt},
        {"photo", {object({.photo = QByteArray("png")})}, true, std::nullopt},
        {"shape", {object({.shape = QStringLiteral("rect")})}, true, std::nullopt},
        {"two objects", {object(), object()}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WritingObjectMenu::formulaLabel(c.objects, c.conversion), c.label);
    }
}

TEST(WritingObjectMenuTest, TappingAnEnabledRowChoosesItsValue) {
    QStringList chosen;
    int closed = 0;
    WritingObjectMenu menu(WritingObjectMenu::actions(1, std::nullopt), [&](const QString& v) { chosen << v; },
                           [&] { ++closed; });
    // With one object the left row exists but is disabled, since it needs two, so its press must
    // not reach the callback.
    ASSERT_NE(menu.row(QStringLiteral("left")), nullptr);
    menu.row(QStringLiteral("left"))->press();
    menu.row(QStringLiteral("lock"))->press();
    EXPECT_EQ(chosen, QStringList{QStringLiteral("lock")});
    EXPECT_EQ(menu.row(QStringLiteral("math")), nullptr);
    EXPECT_LE(menu.maximumWidth(), 390);
    EXPECT_LE(menu.maximumHeight(), 580);
}

TEST(WritingObjectMenuTest, PageRowsTellWhereTheSelectionMayGo) {
    const auto page = [](bool visible, bool locked) {
        return std::make_shared<NotePage>(
            NotePageOptions{.drawingLayers = {DrawingLayer{"base", QStringLiteral("レイヤー1"), visible, locked}}});
    };
    // The argument 1 is the zero-based index of the current page, which is refused although its
    // layer is visible and unlocked. A hidden layer gives the same reason as a locked one.
    const QList<NotePagePtr> pages{page(true, false), page(true, false), page(false, false), page(true, true)};
    const QList<PageTargetRow> rows = PageTargetMenu::rows(pages, 1);
    const QList<PageTargetRow> expected{
        {QStringLiteral("ページ 1"), QString(), true},
        {QStringLiteral("ページ 2"), PageTargetMenu::kCurrent, false},
        {QStringLiteral("ページ 3"), PageTargetMenu::kLayerLocked, false},
        {QStringLiteral("ページ 4"), PageTargetMenu::kLayerLocked, false},
    };
    EXPECT_EQ(rows, expected);
    QList<int> chosen;
    PageTargetMenu menu(rows, [&](int index) { chosen << index; }, [] {});
    // Presses every row; only the first is enabled, and the callback gets its index 0, not the
    // page number 1 of its label.
    for (int i = 0; i < 4; ++i)
        menu.row(i)->press();
    EXPECT_EQ(chosen, QList<int>{0});
    EXPECT_LE(menu.maximumWidth(), 340);
    EXPECT_LE(menu.maximumHeight(), 430);
}
