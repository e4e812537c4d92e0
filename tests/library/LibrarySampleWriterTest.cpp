// Not a test: writes the 12 sample notebooks into the application-support folder named by
// QV_SAMPLE_SUPPORT, for screenshots of the running program; with QV_SAMPLE_FOLDERS set,
// also three top-level folders holding a few of them:
//   QV_SAMPLE_SUPPORT=<folder> test_library --gtest_also_run_disabled_tests
//       --gtest_filter='LibrarySampleWriter.*'

#include "model/Library.h"
#include "model/LocalStore.h"

#include "LibrarySamples.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(LibrarySampleWriter, DISABLED_WriteSampleLibrary) {
    const QString support = qEnvironmentVariable("QV_SAMPLE_SUPPORT");
    ASSERT_FALSE(support.isEmpty()) << "set QV_SAMPLE_SUPPORT";
    notes::LocalStoreOptions options;
    options.supportFolder = [support] { return support; };
    notes::LocalStore store(options);
    for (const notes::NotebookPtr& notebook : library_samples::notebooks({.count = 12}))
        testing_support::waitFor(store.save(notebook->id(), notebook->toJsonText()));
    if (qEnvironmentVariableIsEmpty("QV_SAMPLE_FOLDERS"))
        return;
    notes::Library library(notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(options)});
    testing_support::waitFor(library.load());
    QStringList folders;
    for (const QString& title : {QStringLiteral("数学"), QStringLiteral("英語"), QStringLiteral("学校のプリント")})
        folders << testing_support::waitFor(library.createFolderWithId(title, 0xFF85A99C, QString())).value_or(QString());
    int i = 0;
    for (const notes::NotebookPtr& notebook : library.notebooks()) {
        if (notebook->purged || notebook->deleted || i++ % 3 != 0)
            continue;
        notebook->folder = folders[(i / 3) % folders.size()];
        testing_support::waitFor(library.save(notebook));
    }
    testing_support::waitFor(library.whenIdle());
}
