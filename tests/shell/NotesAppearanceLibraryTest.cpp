#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A catalogue made without a preference source takes the default auto-save of the one
// preferences store for its new notebooks, and leaves a notebook's own flag when unset.
TEST(NotesAppearanceLibraryTest, NewNotebooksTakeTheDefaultAutoSave) {
    notes::NotesAppearance& appearance = notes::NotesAppearance::instance();
    const std::optional<bool> before = appearance.defaultAutoSave;
    QTemporaryDir dir;
    notes::LocalStoreOptions options;
    options.supportFolder = [path = dir.path()] { return path; };
    notes::Library library(notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(options)});

    appearance.defaultAutoSave = false;
    auto first = std::make_shared<notes::Notebook>(QStringLiteral("a"));
    EXPECT_TRUE(testing_support::waitFor(library.save(first)));
    EXPECT_FALSE(first->autoSave);

    appearance.defaultAutoSave.reset();
    auto second = std::make_shared<notes::Notebook>(QStringLiteral("b"), notes::NotebookOptions{.autoSave = false});
    EXPECT_TRUE(testing_support::waitFor(library.save(second)));
    EXPECT_FALSE(second->autoSave);
    auto third = std::make_shared<notes::Notebook>(QStringLiteral("c"));
    EXPECT_TRUE(testing_support::waitFor(library.save(third)));
    EXPECT_TRUE(third->autoSave);
    appearance.defaultAutoSave = before;
}
