#include "documents/NoteShortcutLink.h"

#include <gtest/gtest.h>

using namespace notes;

TEST(NoteShortcutLink, ResolvesOnlyVisibleNotebooksAndExistingPages) {
    QList<NotePagePtr> pages{std::make_shared<NotePage>(), std::make_shared<NotePage>()};
    auto shown = std::make_shared<Notebook>(QStringLiteral("a"), NotebookOptions{.pages = pages});
    auto hidden = std::make_shared<Notebook>(QStringLiteral("h"), NotebookOptions{.hidden = true});
    auto trashed = std::make_shared<Notebook>(QStringLiteral("t"), NotebookOptions{.deleted = true});
    // All three are in the list, the refused ones first, so a link to the hidden or the trashed
    // notebook fails because of its flag and not because its id is unknown.
    const QList<NotebookPtr> notes{hidden, trashed, shown};
    const auto link = [](const QString& query) { return QUrl(QStringLiteral("corvellenotes://open?") + query); };

    auto target = resolveNoteShortcut(link(QStringLiteral("note=%1&page=%2").arg(shown->id(), pages[1]->id)), notes);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->notebook, shown);
    EXPECT_EQ(target->page, 1);
    target = resolveNoteShortcut(link(QStringLiteral("note=") + shown->id()), notes);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->page, 0);

    // An unknown page id refuses the whole link; index 0 is for a link that names no page.
    EXPECT_FALSE(resolveNoteShortcut(link(QStringLiteral("note=%1&page=missing").arg(shown->id())), notes));
    EXPECT_FALSE(resolveNoteShortcut(link(QStringLiteral("note=") + hidden->id()), notes));
    EXPECT_FALSE(resolveNoteShortcut(link(QStringLiteral("note=") + trashed->id()), notes));
    EXPECT_FALSE(resolveNoteShortcut(QUrl(QStringLiteral("https://open?note=") + shown->id()), notes));
    EXPECT_FALSE(resolveNoteShortcut(QUrl(QStringLiteral("corvellenotes://close?note=") + shown->id()), notes));
}
