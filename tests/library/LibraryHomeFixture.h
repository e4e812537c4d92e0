#pragma once

// A catalogue over a temporary support folder for the home screen's tests, with a clock
// the test sets and helpers that add notebooks and folders.

#include "library/LibraryFilter.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/Notebook.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace home_testing {

using namespace notes;

struct LibraryHomeFixture {
    QTemporaryDir dir;
    LocalDateTime clock = *LocalDateTime::fromFields(2025, 3, 1, 12, 0, 0, 0);
    std::unique_ptr<Library> library;

    LibraryHomeFixture() {
        LocalStoreOptions storeOptions;
        storeOptions.supportFolder = [path = dir.filePath(QStringLiteral("support"))] { return path; };
        LibraryOptions options;
        options.store = std::make_shared<LocalStore>(std::move(storeOptions));
        options.clock = [this] { return clock; };
        // The starter notebook of an empty catalogue is a tombstone, so it shows nowhere.
        options.welcomeNotebook = [] {
            auto starter = std::make_shared<Notebook>(QStringLiteral("starter"));
            starter->deleted = true;
            starter->purged = true;
            return starter;
        };
        library = std::make_unique<Library>(std::move(options));
        testing_support::waitFor(library->load());
    }

    // Saves a new notebook, updated one minute after the previous one.
    NotebookPtr add(const QString& title, NotebookOptions options = {}) {
        clock = clock.addMicroseconds(60'000'000);
        auto notebook = std::make_shared<Notebook>(title, std::move(options));
        EXPECT_TRUE(testing_support::waitFor(library->save(notebook)));
        return notebook;
    }

    QString folder(const QString& title, const QString& parent = QString()) {
        const std::optional<QString> key =
            testing_support::waitFor(library->createFolderWithId(title, 0xFF85A99C, parent));
        EXPECT_TRUE(key.has_value());
        return key.value_or(QString());
    }

    QStringList items(const LibraryFilter& filter, const QString& sortMode = library_sort::kUpdated) const {
        return libraryContents(*library, filter, sortMode).items;
    }
};

inline LibraryFilter destination(const QString& view, const QString& query = QString()) {
    LibraryFilter filter;
    filter.view = view;
    filter.query = query;
    return filter;
}

}  // namespace home_testing
