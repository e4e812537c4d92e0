// Not a test: writes the 12 sample notebooks into the application-support folder named by
// QV_SAMPLE_SUPPORT, for screenshots of the running program:
//   QV_SAMPLE_SUPPORT=<folder> test_library --gtest_also_run_disabled_tests
//       --gtest_filter='LibrarySampleWriter.*'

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
}
