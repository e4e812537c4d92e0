// The shared text prompt over the library's name-entry sheet.

#include "AppFixture.h"

#include "app/NotesStartup.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "library/NotesNameEntry.h"
#include "shell/AskText.h"

#include <QLineEdit>
#include <QTest>

namespace notes {
namespace {

using testing_support::waitFor;
using testing_support::waitUntil;

// Runs askText against the sheet that installAppPieces installs, inside a real navigator that
// fills a shown window. The context widget is a child of that navigator, and askText gets it as
// the place to ask from. The tests hold the pending answer, drive the field by hand and only then
// wait for the answer.
class AskText : public ::testing::Test {
protected:
    void SetUp() override {
        installAppPieces();
        window.resize(900, 700);
        navigator = new series::SeriesNavigator(&window);
        navigator->resize(window.size());
        context = new QWidget(navigator);
        window.show();
    }
    void TearDown() override { setNameEntrySheet({}); }

    // The sheet may appear some time after askText returns, so this polls the navigator's
    // children. It returns null when the wait runs out, which is why callers assert on it before
    // use.
    NameEntryField* openField() {
        NameEntryField* field = nullptr;
        waitUntil([&] {
            field = navigator->findChild<NameEntryField*>();
            return field != nullptr;
        });
        return field;
    }

    QWidget window;
    series::SeriesNavigator* navigator = nullptr;
    QWidget* context = nullptr;
};

TEST_F(AskText, AnswersTheTrimmedNameAndRefusesABlankOne) {
    auto answer = askText(context, QStringLiteral("フォルダ名"), {.hint = {}, .initial = QStringLiteral("数学")});
    NameEntryField* field = openField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->field()->text(), QStringLiteral("数学"));
    EXPECT_EQ(field->field()->selectedText(), QStringLiteral("数学")) << "typing replaces the initial text";
    EXPECT_EQ(field->field()->placeholderText(), QStringLiteral("名前を入力"));

    field->field()->setText(QStringLiteral("   "));
    // Three spaces trim to nothing, so the sheet stays open with an error and the answer stays
    // pending.
    field->submit();
    EXPECT_EQ(field->error(), QStringLiteral("名前を入力してください。"));
    QTest::keyClick(field->field(), Qt::Key_A);
    EXPECT_TRUE(field->error().isEmpty()) << "an edit clears the message";

    field->field()->setText(QStringLiteral("  物理  "));
    field->submit();
    field->submit();  // a second confirm while closing is ignored
    EXPECT_EQ(waitFor(answer), std::optional<QString>(QStringLiteral("物理")));
}

TEST_F(AskText, TheHintIsThePlaceholderAndAtMost500CharactersAreTaken) {
    auto answer = askText(context, QStringLiteral("ペンセットの名前"), {.hint = QStringLiteral("授業用・数学用など"), .initial = {}});
    NameEntryField* field = openField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->field()->placeholderText(), QStringLiteral("授業用・数学用など"));
    field->field()->setText(QString(600, QLatin1Char('x')));
    EXPECT_EQ(field->field()->text().size(), 500);
    // Popping the route without a submit must still complete the answer, as an empty optional, or
    // waitFor would have nothing to return.
    navigator->pop();
    EXPECT_EQ(waitFor(answer), std::nullopt) << "a dismissed sheet answers nothing";
}

TEST(AskTextWithoutSheet, AnswersNothing) {
    // With no sheet installed there is nothing to show, so the answer comes back empty without any
    // user step.
    setNameEntrySheet({});
    QWidget context;
    EXPECT_EQ(testing_support::waitFor(askText(&context, QStringLiteral("レイヤー名"))), std::nullopt);
}

}  // namespace
}  // namespace notes
