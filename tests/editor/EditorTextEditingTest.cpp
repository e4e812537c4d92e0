// The editor's text editing component: a box a tap makes is edited with the keyboard;
// activating another box keeps the keyboard as it is, ending the editing lets both go.

#include "editor/EditorTextEditing.h"

#include <gtest/gtest.h>

using namespace notes;

namespace {

NoteTextPtr box() { return std::make_shared<NoteText>(QStringLiteral("a"), 0xFF000000u, 10, 10); }

TEST(EditorTextEditingTest, ANewBoxIsEditedWithTheKeyboardUntilTheEditingEnds) {
    EditorTextEditing editing;
    EXPECT_FALSE(editing.editedText());
    EXPECT_FALSE(editing.textEditing());

    const NoteTextPtr made = box();
    editing.beginNewText(made);
    EXPECT_EQ(editing.editedText(), made);
    EXPECT_TRUE(editing.textEditing());
    EXPECT_TRUE(editing.edits(made.get()));

    // Another box made active: the keyboard is left as it is.
    const NoteTextPtr other = box();
    editing.setEditedText(other);
    EXPECT_TRUE(editing.textEditing());
    EXPECT_FALSE(editing.edits(made.get()));
    EXPECT_TRUE(editing.edits(other.get()));
    editing.setTextEditing(false);
    EXPECT_EQ(editing.editedText(), other);

    editing.finish();
    EXPECT_FALSE(editing.editedText());
    EXPECT_FALSE(editing.textEditing());
    EXPECT_FALSE(editing.edits(other.get()));
    EXPECT_FALSE(editing.edits(nullptr));

    // No box is no new box.
    editing.beginNewText(nullptr);
    EXPECT_FALSE(editing.textEditing());
    EXPECT_FALSE(editing.editedText());
}

}  // namespace
