/*
 * Checks that stores created without a folder of their own do not write into the user's home
 * folder. The outer test starts this same test program again with an empty temporary home and lets
 * it run only the inner test, which writes through the default stores. Afterwards the outer test
 * searches that home and expects to find nothing.
 */
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"
#include "support/ScratchFolders.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Set to 1 by the outer test. Without it the inner test skips itself, so an ordinary run of the
// whole program does not write through the default stores.
constexpr char kChildVariable[] = "QV_STORES_CHILD";

}  // namespace

// Runs only as the child of the test below: the stores as a test makes them when it sets
// no folder of its own, preferences included.
TEST(ScratchFoldersChild, DefaultStoresWrite) {
    if (qgetenv(kChildVariable) != "1")
        GTEST_SKIP() << "runs in a child process of ScratchFolders.AStoreUsingRunLeavesAnEmptyHomeEmpty";
    notes::NotesAppearance appearance;
    EXPECT_TRUE(testing_support::waitFor(appearance.update(false)));
    notes::LocalStore store;
    testing_support::waitFor(store.writeOrganization(QStringLiteral("{}")));
    // The files must really exist somewhere; otherwise an empty home would prove nothing.
    EXPECT_TRUE(QFile::exists(appearance.filePath()));
    EXPECT_TRUE(QFile::exists(store.supportFolder() + QStringLiteral("/notes_activity.json")));
}

TEST(ScratchFolders, AStoreUsingRunLeavesAnEmptyHomeEmpty) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    // The child would otherwise inherit the folder variables and the marker of this process, and
    // the run would not start from a plain environment.
    for (const char* name : testing_support::ScratchFolders::kVariables)
        environment.remove(QString::fromLatin1(name));
    environment.remove(QString::fromLatin1(testing_support::ScratchFolders::kMarker));
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ScratchFoldersChild.*")});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of zero is not enough: a skipped test, or a filter that matches none, also ends
    // with success.
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

    QStringList written;
    // Hidden and system entries are included, because settings and cache folders in a home often
    // start with a dot.
    QDirIterator entries(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        written.append(entries.next());
    EXPECT_EQ(written, QStringList());
}
