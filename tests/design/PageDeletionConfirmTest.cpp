// The question before pages are deleted: its texts for one and several pages, and what
// its buttons answer.

#include "design/PageDeletionConfirm.h"

#include "FormSheetFixture.h"

#include "support/TestSupport.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace notes::testing {
namespace {

TEST(PageDeletionConfirm, TextsNameTheCountOnlyForSeveralPages) {
    EXPECT_EQ(pageDeletionTitle(1), u"ページを削除"_qs);
    EXPECT_EQ(pageDeletionMessage(1), u"このページを削除します。元に戻すことはできません。"_qs);
    EXPECT_EQ(pageDeletionTitle(3), u"3ページを削除"_qs);
    EXPECT_EQ(pageDeletionMessage(3), u"選択した3ページを削除します。元に戻すことはできません。"_qs);
}

class PageDeletionSheetTest : public FormSheetFixture {
protected:
    PageDeletionSheetTest() : FormSheetFixture(QSize(1000, 700)) {}
    // The button of the open sheet (a closed sheet's may still be on its way out).
    QPushButton* shown(const char* key) const {
        for (QPushButton* button : window->findChildren<QPushButton*>(QString::fromLatin1(key)))
            if (button->isVisible())
                return button;
        return nullptr;
    }
};

TEST_F(PageDeletionSheetTest, DeleteAnswersTrueCancelAndDismissFalse) {
    struct Case {
        const char* press;  // nullptr: dismissed
        bool answer;
    };
    const Case cases[] = {{"confirm-page-delete", true}, {"cancel-page-delete", false}, {nullptr, false}};
    for (const Case& c : cases) {
        QFuture<bool> answer = confirmNotebookPageDeletion(pageContent, 3);
        driver.advanceBy(400);
        QPushButton* button = shown("confirm-page-delete");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), u"削除"_qs);
        EXPECT_EQ(button->height(), 50);
        if (c.press)
            shown(c.press)->click();
        else
            navigator->pop();
        driver.advanceBy(400);
        testing_support::drainPostedEvents();
        ASSERT_TRUE(answer.isFinished());
        EXPECT_EQ(answer.result(), c.answer) << (c.press ? c.press : "dismissed");
    }
}

}  // namespace
}  // namespace notes::testing
