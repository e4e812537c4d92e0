/*
 * Checks how StudyCoachHistory keeps one owner's coach threads as a JSON array in a file of the
 * store's support folder. Tests change threads() in memory, call save() or load() and wait on the
 * future, then read the file's bytes directly or plant bytes before a load. Two histories of the
 * same owner share one file, so the order of their saves decides what stays on disk.
 */
#include "CoachFixture.h"

#include "coach/StudyCoachHistory.h"
#include "model/LocalStore.h"

#include <QDir>
#include <QFile>

using namespace coach_testing;
using notes::LocalStore;
using notes::StudyCoachHistory;

namespace {

// The id is the number as text, so a test can tell which threads were kept and from which end the
// list was cut.
boost::json::object threadOf(int n) {
    return boost::json::object{{"id", std::to_string(n)}, {"noteId", "n"}, {"title", "t"}, {"messages", boost::json::array()}};
}

}  // namespace

class CoachHistory : public CoachTest {
protected:
    // The histories in these tests are given no store, so the helpers look up the folder through a
    // default-built one as well.
    QString supportFolder() const {
        // The store's application-support folder under the test's data home.
        return QDir(LocalStore().supportFolder()).absolutePath();
    }
    QString file(const QString& name) const { return supportFolder() + QLatin1Char('/') + name; }
    // A file that cannot be opened reads as empty bytes, which boost::json::parse rejects by
    // throwing, so a missing file cannot pass as an empty list.
    QByteArray read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The folder may not exist yet when a test plants a file before any save. A failed ASSERT
    // leaves just this helper, and the calling test runs on.
    void write(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(supportFolder());
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(CoachHistory, TheFileNameEncodesTheOwner) {
    // Without the encoding, the slash in the owner would turn the rest of the name into a path
    // below another folder.
    EXPECT_EQ(LocalStore::studyCoachFileName(QStringLiteral("a@b/c")), QStringLiteral("notes_coach_a%40b%2Fc.json"));
    EXPECT_EQ(LocalStore::studyCoachFileName(QStringLiteral("guest")), QStringLiteral("notes_coach_guest.json"));
    StudyCoachHistory history(QStringLiteral("a@b/c"));
    history.threads().append(threadOf(1));
    resultOf(history.save());
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("notes_coach_a%40b%2Fc.json"))));
}

TEST_F(CoachHistory, SavesOfTwoHistoriesRunInCallOrderAndKeepThirtyThreads) {
    StudyCoachHistory first(QStringLiteral("u1"));
    StudyCoachHistory second(QStringLiteral("u1"));
    for (int i = 0; i < 31; ++i)
        first.threads().append(threadOf(i));
    second.threads().append(threadOf(99));
    const QFuture<void> a = first.save();
    // Later changes in memory are not part of the first write.
    first.threads().clear();
    const QFuture<void> b = second.save();
    resultOf(b);
    EXPECT_TRUE(a.isFinished()) << "the second write waits for the first";
    // The file ends with the second content.
    const boost::json::value written = boost::json::parse(read(QStringLiteral("notes_coach_u1.json")).toStdString());
    ASSERT_TRUE(written.is_array());
    // Had the writes run in the other order, the file would hold the first history's threads
    // instead of this single one.
    ASSERT_EQ(written.as_array().size(), 1u);
    EXPECT_EQ(written.as_array()[0].as_object().at("id").as_string(), "99");
}

TEST_F(CoachHistory, LoadsObjectsSkipsOtherEntriesAndWritesTheNewestThirty) {
    StudyCoachHistory writer(QStringLiteral("u1"));
    // The front of the list counts as the newest. Of the ids 0 to 30 the file keeps 0 to 29 and
    // loses 30, the last one.
    for (int i = 0; i < 31; ++i)
        writer.threads().append(threadOf(i));
    resultOf(writer.save());
    const boost::json::value written = boost::json::parse(read(QStringLiteral("notes_coach_u1.json")).toStdString());
    ASSERT_TRUE(written.is_array());
    EXPECT_EQ(written.as_array().size(), 30u);
    EXPECT_EQ(written.as_array().back().as_object().at("id").as_string(), "29");

    // An object with nothing but an id is enough to be loaded; the null, the text and the number
    // are passed over without failing the load.
    write(QStringLiteral("notes_coach_u2.json"), "[null, \"text\", {\"id\": \"7\"}, 3]");
    StudyCoachHistory reader(QStringLiteral("u2"));
    resultOf(reader.load());
    ASSERT_EQ(reader.threads().size(), 1);
    EXPECT_EQ(notes::servicejson::textMember(reader.threads()[0], "id"), QStringLiteral("7"));
}

TEST_F(CoachHistory, AnUnreadableFileIsKeptAsideOnceAndTheNextLoadStartsEmpty) {
    // The first content is valid JSON but an object instead of an array; the second is not JSON at
    // all. Both count as unreadable.
    for (const char* content : {"{\"threads\": []}", "not json"}) {
        write(QStringLiteral("notes_coach_u3.json"), content);
        // Clears the copy left by the previous round, so the check below proves that this load
        // made it.
        QFile::remove(file(QStringLiteral("notes_coach_u3.unreadable.json")));
        StudyCoachHistory history(QStringLiteral("u3"));
        // Placed in memory before the load to show that a failed load empties the list too.
        history.threads().append(threadOf(1));
        EXPECT_NE(failureOf(history.load()), nullptr) << content;
        EXPECT_TRUE(history.threads().isEmpty());
        EXPECT_EQ(read(QStringLiteral("notes_coach_u3.unreadable.json")), QByteArray(content));
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("notes_coach_u3.json"))));
        // The file was moved away, not copied, so this load finds none; a missing file is an empty
        // history, not a failure.
        StudyCoachHistory again(QStringLiteral("u3"));
        EXPECT_EQ(failureOf(again.load()), nullptr);
        EXPECT_TRUE(again.threads().isEmpty());
    }
}
