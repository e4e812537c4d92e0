/*
 * Checks an installation id that is kept twice, in secure storage and in a file, and must survive
 * the loss of either copy. The fixture gives each test its own folder and fake storage, and resets
 * the shared identity object so that a load has to go back to the copies. The tests seed, damage
 * or remove copies, load, and then compare the returned id with what both places hold. The last
 * test checks the format rule alone.
 */
#include "model/NativeInstallationIdentity.h"

#include "engine/Async.h"
#include "support/FakeSecureStorage.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using notes::NativeInstallationIdentity;
using testing_support::waitFor;

namespace {

// Both ids have 64 lower-case hex digits and differ from each other, so a test can tell which copy
// a load has used.
const QString kValidA = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
const QString kValidB = QStringLiteral("fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210");

class InstallationIdentity : public ::testing::Test {
protected:
    // The identity object is shared by the whole process, so it is reset on both sides of a test;
    // otherwise a load kept from one test would answer the next.
    void SetUp() override { NativeInstallationIdentity::instance().resetForTesting(); }
    void TearDown() override { NativeInstallationIdentity::instance().resetForTesting(); }

    // The "support" folder does not exist in a new temporary folder, so a first load also has to
    // create it.
    QString filePath() const { return dir.filePath(QStringLiteral("support/notes_installation_id")); }
    QByteArray fileBytes() const {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
    }
    void writeFile(const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(filePath()).absolutePath());
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A new process: the shared loads are gone, the copies stay.
    QString loadFresh() {
        // Without the reset the load could be answered from the earlier shared future and would
        // not show what the copies hold.
        NativeInstallationIdentity::instance().resetForTesting();
        return waitFor(NativeInstallationIdentity::instance().load(filePath()));
    }
    bool loadFails() {
        NativeInstallationIdentity::instance().resetForTesting();
        QFuture<QString> future = NativeInstallationIdentity::instance().load(filePath());
        // Waiting for the end first means waitForFinished() only has to rethrow the failure, which
        // is turned into true.
        testing_support::waitUntil([&] { return future.isFinished(); });
        try {
            future.waitForFinished();
        } catch (const std::exception&) {
            return true;
        }
        return false;
    }

    QTemporaryDir dir;
    // The storage is built from the platform, and members are initialized in declaration order, so
    // the platform has to stay above it.
    testing_support::FakePlatform platform;
    testing_support::FakeSecureStorage store{platform};
    const QString key = QStringLiteral("notes_installation_identity_v1");
};

}  // namespace

TEST_F(InstallationIdentity, ANewIdIsKeptInBothPlacesAndStaysTheSame) {
    const QString id = loadFresh();
    EXPECT_TRUE(NativeInstallationIdentity::isValid(id)) << id.toStdString();
    EXPECT_EQ(store.values.value(key), id);
    EXPECT_EQ(fileBytes(), id.toLatin1());  // the id alone, no line end
    EXPECT_EQ(loadFresh(), id);
    // The count is still one after two loads, so the second load read the id without writing the
    // secure copy again.
    EXPECT_EQ(store.count(QStringLiteral("write"), key), 1);
    // Another installation gets another id.
    store.values.clear();
    QFile::remove(filePath());
    EXPECT_NE(loadFresh(), id);
}

TEST_F(InstallationIdentity, EitherCopyRestoresTheOther) {
    store.values.insert(key, kValidA);
    EXPECT_EQ(loadFresh(), kValidA);
    EXPECT_EQ(fileBytes(), kValidA.toLatin1());

    // Now only the file is left, written by the load above, and it has to refill the secure
    // storage.
    store.values.clear();
    EXPECT_EQ(loadFresh(), kValidA);
    EXPECT_EQ(store.values.value(key), kValidA);
}

TEST_F(InstallationIdentity, InvalidCopiesAreReplaced) {
    // A valid secure copy wins over the file, a valid file wins over an invalid secure copy, and a
    // new id is made when neither is valid. An empty expectedFile means that the file must hold
    // whatever id was returned.
    const struct {
        const char* name;
        QString stored;  // empty: absent
        QByteArray file;  // "<absent>": no file
        QString expected;  // empty: a new id
        QByteArray expectedFile;
    } cases[] = {
        {"file with a line end", kValidA, kValidB.toLatin1() + "\n", kValidA, kValidA.toLatin1()},
        {"secure copy in upper case, valid file", kValidA.toUpper(), kValidB.toLatin1(), kValidB, kValidB.toLatin1()},
        {"secure copy in upper case, no file", kValidA.toUpper(), "<absent>", QString(), {}},
        {"both too short", kValidA.left(63), kValidB.left(63).toLatin1(), QString(), {}},
        {"secure copy valid, file differs", kValidA, kValidB.toLatin1(), kValidA, kValidA.toLatin1()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.values.clear();
        QFile::remove(filePath());
        if (!c.stored.isEmpty())
            store.values.insert(key, c.stored);
        if (c.file != "<absent>")
            writeFile(c.file);
        const QString id = loadFresh();
        EXPECT_TRUE(NativeInstallationIdentity::isValid(id));
        // When a new id is expected, it must also differ from kValidA, so an upper-case copy is
        // not repaired by lowering its case.
        if (!c.expected.isEmpty())
            EXPECT_EQ(id, c.expected);
        else
            EXPECT_NE(id, kValidA.toUpper().toLower());
        EXPECT_EQ(store.values.value(key), id);
        EXPECT_EQ(fileBytes(), c.expectedFile.isEmpty() ? id.toLatin1() : c.expectedFile);
    }
}

TEST_F(InstallationIdentity, AFailingKeyStoreFallsBackOnlyToAValidFile) {
    writeFile(kValidB.toLatin1());
    // The storage fails on reading and then on writing; in both cases the valid file alone is
    // enough to answer.
    store.failingMethods = {QStringLiteral("read")};
    EXPECT_EQ(loadFresh(), kValidB);
    store.failingMethods = {QStringLiteral("write")};
    EXPECT_EQ(loadFresh(), kValidB);

    // Without a valid file the load fails, and a later call tries again.
    QFile::remove(filePath());
    // With no file to fall back on, a storage error must not lead to a new id, since the storage
    // may still hold one that could not be read.
    store.failingMethods = {QStringLiteral("read")};
    EXPECT_TRUE(loadFails());
    store.failingMethods = {QStringLiteral("write")};
    EXPECT_TRUE(loadFails());
    // The failed loads must leave no file behind, or an id that was never stored securely would be
    // picked up by the next load.
    EXPECT_FALSE(QFile::exists(filePath()));

    store.failingMethods.clear();
    // There is no reset before this call, so it shows that a failed load is not kept as the shared
    // answer.
    QFuture<QString> retried = NativeInstallationIdentity::instance().load(filePath());
    EXPECT_TRUE(NativeInstallationIdentity::isValid(waitFor(retried)));
}

TEST_F(InstallationIdentity, AnUnreadableFileFailsTheLoad) {
    // A path that exists but cannot be read as a file is an error, not a missing copy, so no new
    // id is made for it.
    QDir().mkpath(filePath());  // a folder where the file should be
    EXPECT_TRUE(loadFails());
}

TEST_F(InstallationIdentity, ConcurrentFirstCallersShareOneId) {
    auto& identity = NativeInstallationIdentity::instance();
    // The second call is made without waiting for the first. The single read and single write
    // counted below show that both were served by one load.
    QFuture<QString> first = identity.load(filePath());
    QFuture<QString> second = identity.load(filePath());
    // Each caller continues from its own future, and every continuation runs.
    QStringList continued;
    engine::whenDone(first, [&continued](QFuture<QString> done) { continued << done.result(); });
    engine::whenDone(second, [&continued](QFuture<QString> done) { continued << done.result(); });
    const QString a = waitFor(first);
    EXPECT_EQ(waitFor(second), a);
    // A continuation may run later than the moment its future finishes, so the test waits for both
    // before it compares the list.
    ASSERT_TRUE(testing_support::waitUntil([&] { return continued.size() == 2; }));
    EXPECT_EQ(continued, (QStringList{a, a}));
    EXPECT_EQ(store.count(QStringLiteral("read"), key), 1);
    EXPECT_EQ(store.count(QStringLiteral("write"), key), 1);
}

TEST(InstallationIdentityRule, OnlySixtyFourLowerCaseHexDigitsAreValid) {
    EXPECT_TRUE(NativeInstallationIdentity::isValid(kValidA));
    EXPECT_FALSE(NativeInstallationIdentity::isValid(kValidA.toUpper()));
    // A trailing line end makes 65 characters and is not trimmed away. The next case has the right
    // length but ends in "g", which is not a hex digit.
    EXPECT_FALSE(NativeInstallationIdentity::isValid(kValidA + QStringLiteral("\n")));
    EXPECT_FALSE(NativeInstallationIdentity::isValid(kValidA.left(63) + QStringLiteral("g")));
    EXPECT_FALSE(NativeInstallationIdentity::isValid(QString()));
}
