// The formula check of a recognised text: its field, its live preview and its two buttons.

#include "aids/MathConversionDialog.h"

#include "design/NotesSheetDialog.h"
#include "shell/NotesActionButton.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace notes;

// The limit is tested on both ways in: 600 characters given at creation, and later 700 put into
// the open field, each ending at kMaxLength. The preview is then checked against the field text
// after a change.
TEST(MathConversionDialog, TheFieldHoldsAtMost500CharactersAndThePreviewFollowsIt) {
    std::unique_ptr<NotesSheetDialog> dialog(makeMathConversionDialog(QString(600, u'x')));
    auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("math-conversion-text"));
    auto* preview = dialog->findChild<MathExpressionView*>();
    ASSERT_NE(field, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(field->toPlainText().size(), MathConversionBody::kMaxLength);
    field->setPlainText(QStringLiteral("a/b"));
    EXPECT_EQ(preview->text(), QStringLiteral("a/b"));
    EXPECT_EQ(preview->accessibleName(), QStringLiteral("a/b"));
    // Taken as a copy before the text changes, because the preview's drawing size follows the
    // field. The stacked a/b must be taller than the plain ab on one line.
    const QSize fraction = preview->drawingSize();
    field->setPlainText(QStringLiteral("ab"));
    EXPECT_GT(fraction.height(), preview->drawingSize().height()) << "a/b is set as a fraction";
    field->setPlainText(QString(700, u'y'));
    EXPECT_EQ(field->toPlainText().size(), MathConversionBody::kMaxLength);
}

TEST(MathConversionDialog, UsingTheFormulaNeedsTextBeyondSpaces) {
    std::unique_ptr<NotesSheetDialog> dialog(makeMathConversionDialog(QStringLiteral("x=2")));
    auto* use = dialog->findChild<NotesActionButton*>(QStringLiteral("math-use-formula"));
    auto* keep = dialog->findChild<NotesActionButton*>(QStringLiteral("math-keep-text"));
    auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("math-conversion-text"));
    ASSERT_TRUE(use && keep && field);
    EXPECT_TRUE(use->isEnabled());
    EXPECT_TRUE(keep->isEnabled());
    // Three spaces must switch the button off although the field is not empty. The next text, an x
    // with a space on either side, must switch it on again, so surrounding spaces do no harm.
    field->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(use->isEnabled());
    field->setPlainText(QStringLiteral(" x "));
    EXPECT_TRUE(use->isEnabled());
}
