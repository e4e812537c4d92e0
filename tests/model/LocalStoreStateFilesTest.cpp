/*
 * Checks the small files LocalStore keeps directly in its support folder: their names, their exact
 * bytes, and what a read or write does when the file is missing, damaged or in the way. A table
 * pairs file names with the calls that read and write them, so that one loop can cover them. Other
 * tests plant files by hand and then compare the folder's contents. The installation id also
 * depends on a process-wide object, which its test has to reset around each simulated start.
 */
#include "model/LocalStore.h"
#include "model/NativeInstallationIdentity.h"

#include "LocalStoreTestData.h"
#include "support/FakeSecureStorage.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace store_testing;
using notes::LocalStore;
using notes::LocalStoreOptions;

namespace {

// Holds one scratch folder per test; stores made from options() within a test share it, as
// separate runs of the program would.
class LocalStoreStateFiles : public ::testing::Test {
protected:
    LocalStoreOptions options() const {
        LocalStoreOptions result;
        result.supportFolder = [path = support()] { return path; };
        return result;
    }
    // Neither "deep" nor "support" exists at first, so a write has to create both levels, and a
    // read that creates a folder can be noticed.
    QString support() const { return dir.filePath(QStringLiteral("deep/support")); }

    QTemporaryDir dir;
};

// One file with its two calls. std::function takes both a pointer to a member function, with the
// store as its first argument, and a lambda that adds an owner or a key.
struct StateFile {
    const char* fileName;
    std::function<QFuture<std::optional<QString>>(LocalStore&)> read;
    std::function<QFuture<void>(LocalStore&, const QString&)> write;
};

// The space and the slash both need escaping in a file name: the result is "a%20b%2Fc".
const QString kOwner = QStringLiteral("a b/c");
// 64 lower-case hexadecimal digits, the form an avatar key must have.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

std::vector<StateFile> stateFiles() {
    return {
        {"notes_folders.json", &LocalStore::readLibraryFolders, &LocalStore::writeLibraryFolders},
        {"notes_library_order.json", &LocalStore::readLibraryOrder, &LocalStore::writeLibraryOrder},
        {"notes_activity.json", &LocalStore::readOrganization, &LocalStore::writeOrganization},
        {"notes_appearance.json", &LocalStore::readAppearance, &LocalStore::writeAppearance},
        {"notes_review_usage.json", &LocalStore::readReviewUsage, &LocalStore::writeReviewUsage},
        {"notes_drive_state.json", &LocalStore::readDriveState, &LocalStore::writeDriveState},
        {"notes_guest_coach.json", &LocalStore::readGuestCoach, &LocalStore::writeGuestCoach},
        {"notes_web_shortcuts.json", &LocalStore::readWebShortcuts, &LocalStore::writeWebShortcuts},
        {"notes_coach_a%20b%2Fc.json", [](LocalStore& s) { return s.readStudyCoach(kOwner); },
         [](LocalStore& s, const QString& t) { return s.writeStudyCoach(kOwner, t); }},
        {"study_a%20b%2Fc.json", [](LocalStore& s) { return s.readStudyState(kOwner); },
         [](LocalStore& s, const QString& t) { return s.writeStudyState(kOwner, t); }},
        {"notes_avatar_0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef.json",
         [](LocalStore& s) { return s.readAccountAvatar(kKey); },
         [](LocalStore& s, const QString& t) { return s.writeAccountAvatar(kKey, t); }},
    };
}

}  // namespace

TEST_F(LocalStoreStateFiles, EachFileReadsAsNoneUntilWrittenThenAsWritten) {
    LocalStore store(options());
    for (const StateFile& state : stateFiles())
        EXPECT_EQ(valueOf(state.read(store)), std::nullopt) << state.fileName;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("deep")))) << "a read created a folder";

    QStringList expected;
    for (const StateFile& state : stateFiles()) {
        // Each text contains its own file name, so two calls mixed up between files would show.
        // The Japanese part checks that the bytes are UTF-8.
        const QString text = QStringLiteral("{\"file\":\"%1\",\"言葉\":\"ノート\"}").arg(QLatin1String(state.fileName));
        finish(state.write(store, text));
        EXPECT_EQ(valueOf(state.read(store)), text) << state.fileName;
        EXPECT_EQ(readBytes(support() + QLatin1Char('/') + QLatin1String(state.fileName)), text.toUtf8());
        expected.append(QLatin1String(state.fileName));
    }
    // The cloud state is not in the table. It is only written here, so that its file appears in
    // the listing.
    finish(store.writeCloudState(QStringLiteral("{\"enabled\":true}")));
    expected.append(QStringLiteral("notes_icloud_state.json"));
    // The table is not in name order, so the names are sorted before they are compared with the
    // listing.
    expected.sort();
    EXPECT_EQ(entries(support()), expected);  // no temporary file stays behind
}

TEST_F(LocalStoreStateFiles, AnInterruptedWriteLeavesThePreviousText) {
    LocalStore store(options());
    finish(store.writeStudyState(kOwner, QStringLiteral("{\"v\":1}")));
    // The temporary file of a write that never reached its rename.
    writeBytes(support() + QStringLiteral("/study_a%20b%2Fc.json.tmp"), "{\"v\":2");
    // The read takes the finished file and ignores the newer but incomplete temporary one.
    EXPECT_EQ(valueOf(store.readStudyState(kOwner)), QStringLiteral("{\"v\":1}"));
    // The leftover temporary file must not block the next write, and it is gone once that write is
    // done.
    finish(store.writeStudyState(kOwner, QStringLiteral("{\"v\":3}")));
    EXPECT_EQ(valueOf(store.readStudyState(kOwner)), QStringLiteral("{\"v\":3}"));
    EXPECT_FALSE(QFileInfo::exists(support() + QStringLiteral("/study_a%20b%2Fc.json.tmp")));
}

TEST_F(LocalStoreStateFiles, OwnerNamesNeverLeaveTheFolder) {
    struct Case {
        QString owner;
        QString fileName;
    };
    // Characters outside the unreserved ones are escaped byte by byte in UTF-8, so one Japanese
    // character becomes three escapes. Dots may stay, since without a separator "..%2F" is just a
    // part of a name. The percent sign is escaped too, which keeps the owner "%2F" apart from the
    // owner "/".
    const Case cases[] = {
        {QStringLiteral("a b/c"), QStringLiteral("study_a%20b%2Fc.json")},
        {QStringLiteral("..\\..\\x"), QStringLiteral("study_..%5C..%5Cx.json")},
        {QStringLiteral("../"), QStringLiteral("study_..%2F.json")},
        {QStringLiteral("AZaz09-_.!~'()"), QStringLiteral("study_AZaz09-_.!~'().json")},
        {QStringLiteral("a*b"), QStringLiteral("study_a%2Ab.json")},
        {QStringLiteral("学習"), QStringLiteral("study_%E5%AD%A6%E7%BF%92.json")},
        {QStringLiteral("%"), QStringLiteral("study_%25.json")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalStore::studyStateFileName(c.owner), c.fileName) << c.owner.toStdString();
    EXPECT_EQ(LocalStore::studyCoachFileName(QStringLiteral("a b/c")), QStringLiteral("notes_coach_a%20b%2Fc.json"));

    LocalStore store(options());
    // Unescaped, this owner would lead out of the support folder. The listing shows that the file
    // landed inside it.
    finish(store.writeStudyState(QStringLiteral("../../escape"), QStringLiteral("{}")));
    EXPECT_EQ(entries(support()), QStringList({QStringLiteral("study_..%2F..%2Fescape.json")}));
    // A lone surrogate has no UTF-8 form, so it cannot be named.
    const QString lone(QChar(0xD800));
    EXPECT_EQ(failureOf(store.writeStudyState(lone, QStringLiteral("{}"))), QStringLiteral("Invalid owner"));
}

TEST_F(LocalStoreStateFiles, AvatarKeysMustBeDigests) {
    LocalStore store(options());
    // Wrong in one way each: a path, upper case, 63 digits, 65 digits, a letter beyond f, a slash,
    // and nothing at all. The ones with "g" and "/x" are exactly 64 long, so a check of the length
    // alone would let them through.
    const QString refused[] = {
        QStringLiteral("../notes_appearance"),
        kKey.toUpper(),
        kKey.left(63),
        kKey + QLatin1Char('0'),
        kKey.left(63) + QLatin1Char('g'),
        kKey.left(62) + QStringLiteral("/x"),
        QString(),
    };
    for (const QString& key : refused) {
        EXPECT_EQ(failureOf(store.writeAccountAvatar(key, QStringLiteral("{}"))), QStringLiteral("Invalid avatar key"))
            << key.toStdString();
        EXPECT_EQ(failureOf(store.readAccountAvatar(key)), QStringLiteral("Invalid avatar key")) << key.toStdString();
    }
    // The key is refused before the store creates its folder, for writes as well as reads.
    EXPECT_FALSE(QFileInfo::exists(support()));
}

TEST_F(LocalStoreStateFiles, ATextThatIsNotUtf8FailsItsRead) {
    LocalStore store(options());
    // C3 opens a two-byte sequence, but 28 is a plain bracket and cannot continue it. The rest is
    // well-formed JSON, so the encoding is the only fault.
    writeBytes(support() + QStringLiteral("/notes_activity.json"), "{\"a\":\"\xc3\x28\"}");
    EXPECT_NE(failureOf(store.readOrganization()), QStringLiteral("<no error>"));
    // A folder in the file's place fails the read as well, and a write keeps it.
    QDir().mkpath(support() + QStringLiteral("/notes_drive_state.json"));
    EXPECT_NE(failureOf(store.readDriveState()), QStringLiteral("<no error>"));
    EXPECT_NE(failureOf(store.writeDriveState(QStringLiteral("{}"))), QStringLiteral("<no error>"));
    EXPECT_TRUE(QFileInfo(support() + QStringLiteral("/notes_drive_state.json")).isDir());
}

TEST_F(LocalStoreStateFiles, TheInstallationIdIsStableAcrossRestarts) {
    testing_support::FakePlatform platform;
    testing_support::FakeSecureStorage secure(platform);
    // The identity object lives as long as the process, so anything an earlier test left in it is
    // cleared first. The fake secure storage is already in place by then.
    notes::NativeInstallationIdentity::instance().resetForTesting();

    const QString first = valueOf(LocalStore(options()).installationId());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-f0-9]{64}$")).match(first).hasMatch()) << first.toStdString();
    // The file holds the bare id, with no line break after it.
    EXPECT_EQ(readBytes(support() + QStringLiteral("/notes_installation_id")), first.toLatin1());

    // A new process: the file and the key store keep the id.
    notes::NativeInstallationIdentity::instance().resetForTesting();
    EXPECT_EQ(valueOf(LocalStore(options()).installationId()), first);
    // Leaves nothing of this test's id in the shared object for the tests that follow.
    notes::NativeInstallationIdentity::instance().resetForTesting();
}

TEST_F(LocalStoreStateFiles, AnUnreadableFileIsKeptAsideBeforeItIsRewritten) {
    struct Case {
        const char* fileName;
        std::function<QFuture<void>(LocalStore&, const QString&)> write;
        QByteArray before;
        bool keptAside;
    };
    const QString appearance = QStringLiteral("notes_appearance");
    // A file counts as readable when it is JSON of the expected outer kind: an object for the
    // appearance, an array for the other two. Members are not looked at, so ["A",7] is simply
    // overwritten. An empty file has nothing worth keeping and gets no copy either.
    const Case cases[] = {
        {"notes_appearance", &LocalStore::writeAppearance, "pens: lost {", true},
        {"notes_appearance", &LocalStore::writeAppearance, "[\"an\",\"array\"]", true},
        {"notes_appearance", &LocalStore::writeAppearance, "{\"pdfDpi\":\"\xc3\x28\"}", true},
        {"notes_appearance", &LocalStore::writeAppearance, "{\"pdfDpi\":300.0}", false},
        {"notes_appearance", &LocalStore::writeAppearance, "", false},
        {"notes_folders", &LocalStore::writeLibraryFolders, "[\"A\",{\"name\":", true},
        {"notes_folders", &LocalStore::writeLibraryFolders, "{\"name\":\"A\"}", true},
        {"notes_folders", &LocalStore::writeLibraryFolders, "[\"A\",7]", false},
        {"notes_library_order", &LocalStore::writeLibraryOrder, "not json", true},
        {"notes_library_order", &LocalStore::writeLibraryOrder, "[\"1\"]", false},
    };
    for (const Case& c : cases) {
        QTemporaryDir scratch;
        LocalStoreOptions options;
        options.supportFolder = [path = scratch.path()] { return path; };
        LocalStore store(options);
        const QString stem = scratch.path() + QLatin1Char('/') + QLatin1String(c.fileName);
        writeBytes(stem + QStringLiteral(".json"), c.before);
        // The new text must be of the kind its file expects. Otherwise the second write would find
        // an unreadable file again and keep another copy.
        const QString text =
            QLatin1String(c.fileName) == appearance ? QStringLiteral("{\"v\":1}") : QStringLiteral("[\"v\"]");
        finish(c.write(store, text));
        finish(c.write(store, text));  // a second write keeps no second copy
        EXPECT_EQ(readBytes(stem + QStringLiteral(".json")), text.toUtf8()) << c.before.constData();
        EXPECT_EQ(QFileInfo::exists(stem + QStringLiteral(".unreadable.json")), c.keptAside) << c.before.constData();
        if (c.keptAside) {
            EXPECT_EQ(readBytes(stem + QStringLiteral(".unreadable.json")), c.before);
        }
        // Two entries are the file and its copy, one is the file alone. This also rules out a
        // numbered second copy and a leftover temporary file.
        EXPECT_EQ(entries(scratch.path()).size(), c.keptAside ? 2 : 1) << c.before.constData();
    }
}

TEST_F(LocalStoreStateFiles, KeepingAsideNeverReplacesAnEarlierCopy) {
    LocalStore store(options());
    QDir().mkpath(support());
    writeBytes(support() + QStringLiteral("/notes_appearance.unreadable.json"), "earlier");
    writeBytes(support() + QStringLiteral("/notes_appearance.json"), "broken again");
    finish(store.writeAppearance(QStringLiteral("{}")));
    EXPECT_EQ(readBytes(support() + QStringLiteral("/notes_appearance.unreadable.json")), QByteArray("earlier"));
    // When the plain name is taken, the copy gets a number, starting at 2.
    EXPECT_EQ(readBytes(support() + QStringLiteral("/notes_appearance.unreadable-2.json")), QByteArray("broken again"));
    EXPECT_EQ(valueOf(store.readAppearance()), QStringLiteral("{}"));
}
