// The application's ends of the received-files and shortcuts channels, against a fake
// platform.

#include "documents/IncomingNotes.h"
#include "documents/NotesShortcuts.h"
#include "documents/PreviewScheduler.h"
#include "ink/InkActivity.h"
#include "model/Notebook.h"

#include "support/FakeChannel.h"
#include "support/ManualActivityClock.h"
#include "support/TestSupport.h"

#include <QCborMap>
#include <boost/json.hpp>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace notes;
using testing_support::FakePlatform;

// Drives both document channels from the application's side while a fake platform plays the other
// end. Calls that the code sends are answered by handlers given to answer() and read back from the
// fake's log with calls(); events travel the other way through the messenger's invoke(). Each
// request returns a future that is waited for before its effect is checked. Shortcut previews go
// on after the publication's future has finished, so those tests also poll previewsPending(). The
// reply to a publication is a token, and each preview must carry it back as its generation.
const QString kDocuments = QString::fromLatin1(IncomingNotes::kChannel);
const QString kShortcuts = QString::fromLatin1(NotesShortcuts::kChannel);

TEST(IncomingNotesChannel, ArrivalsFetchesAndAcknowledgements) {
    FakePlatform platform;
    IncomingNotes& incoming = IncomingNotes::instance();
    incoming.initialize();
    // The object is shared by the whole process, so the count is taken by a spy made here and
    // starts from zero.
    QSignalSpy arrivals(&incoming, &IncomingNotes::arrivals);
    // Two announcements, two events; other calls do nothing.
    for (const char* method : {"available", "available", "other"})
        testing_support::waitFor(platform.messenger().invoke(QString::fromLatin1(IncomingNotes::kEventsChannel),
                                                             QString::fromLatin1(method)));
    EXPECT_EQ(arrivals.count(), 2);

    // Without a platform side nothing waits; an acknowledgement then fails.
    EXPECT_FALSE(testing_support::waitFor(incoming.next()).has_value());
    EXPECT_THROW(testing_support::waitFor(incoming.ack(QStringLiteral("x"))), std::exception);

    // One answer for each "next", taken in order: a readable file, one the platform could not
    // read, and null for an empty queue. takeFirst() needs a non-empty list, so "next" may be
    // called just three times while this handler is installed.
    QList<QCborValue> answers{QCborMap{{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("bytes"), QByteArray("PK")}},
                              QCborMap{{QStringLiteral("id"), QStringLiteral("b")}, {QStringLiteral("error"), QStringLiteral("denied")}},
                              QCborValue(nullptr)};
    platform.answer(kDocuments, [&](const engine::MethodCall& call) {
        if (call.method == QLatin1String("next"))
            return engine::MethodResult::success(answers.takeFirst());
        return engine::MethodResult::success();
    });
    const std::optional<IncomingDocument> first = testing_support::waitFor(incoming.next());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, QStringLiteral("a"));
    EXPECT_EQ(first->bytes, QByteArray("PK"));
    EXPECT_FALSE(first->unreadable);
    const std::optional<IncomingDocument> second = testing_support::waitFor(incoming.next());
    ASSERT_TRUE(second);
    // An entry with an error still comes back as a document instead of an exception, and its id
    // can be acknowledged like that of a readable one.
    EXPECT_TRUE(second->unreadable);
    EXPECT_FALSE(testing_support::waitFor(incoming.next()).has_value());
    testing_support::waitFor(incoming.ack(QStringLiteral("b")));
    EXPECT_EQ(platform.calls(kDocuments).back().arguments.toString(), QStringLiteral("b"));

    // A platform error reaches the caller.
    platform.answer(kDocuments, [](const engine::MethodCall&) { return engine::MethodResult::error(QStringLiteral("io")); });
    // A failed fetch must throw, not return an empty optional, which would look the same as an
    // empty queue.
    EXPECT_THROW(testing_support::waitFor(incoming.next()), std::exception);
}

// Page ids derive from the notebook id: "a" with two pages gives "a-p0" and "a-p1", the names the
// expectations below spell out. The edit runs last, so it can override anything set here.
NotebookPtr notebook(const QString& id, int pages = 2, const std::function<void(NotebookOptions&)>& edit = {}) {
    NotebookOptions options;
    options.id = id;
    for (int i = 0; i < pages; ++i)
        options.pages.append(std::make_shared<NotePage>(NotePageOptions{.id = id + QStringLiteral("-p") + QString::number(i)}));
    if (edit)
        edit(options);
    return std::make_shared<Notebook>(QStringLiteral("ノート ") + id, std::move(options));
}

// The page argument is an index from zero and must exist in the notebook, while the location's
// number counts from one: index 1 of notebook "1" gives id "1-p1" and number 2. The time is fixed,
// so two calls for the same page give equal locations, which the test of repeated lists relies on.
RecentLocation location(const NotebookPtr& notebook, int page = 0) {
    return RecentLocation{notebook->id(), notebook->pages[page]->id, notebook->title, page + 1,
                          *LocalDateTime::fromFields(2025, 3, 1, 12, 0, 0, 0)};
}

// The order of the members matters: each one takes the addresses of those it uses, so these must
// be built before it and destroyed after it.
struct ShortcutsFixture : ::testing::Test {
    FakePlatform platform;
    testing_support::ManualActivityClock clock;
    InkActivity activity{&clock};
    PreviewScheduler scheduler{&activity};
    NotesShortcuts shortcuts{&activity, &scheduler};
    int token = 0;
    // When false, a publication is answered with an empty success instead of a token, and no
    // previews may follow.
    bool answerPublish = true;

    void SetUp() override {
        platform.answer(kShortcuts, [this](const engine::MethodCall& call) {
            // The counter is raised before use, so the first publication of a test gets "t1", the
            // second "t2".
            if (call.method == QLatin1String("publish") && answerPublish)
                return engine::MethodResult::success(QStringLiteral("t%1").arg(++token));
            return engine::MethodResult::success();
        });
    }

    QList<engine::MethodCall> calls(const char* method) const {
        QList<engine::MethodCall> found;
        for (const engine::MethodCall& call : platform.calls(kShortcuts))
            if (call.method == QLatin1String(method))
                found << call;
        return found;
    }
    // A negative index means the latest publication. At least one must have been sent, or at() is
    // called out of range. The argument is JSON text, not a map, hence the parsing.
    QJsonObject published(int index = -1) const {
        const QList<engine::MethodCall> sent = calls("publish");
        return QJsonDocument::fromJson(sent.at(index < 0 ? sent.size() - 1 : index).arguments.toString().toUtf8()).object();
    }
    // Gives keys such as "1/1-p0" in the order of the log. Duplicates are kept, so a page
    // previewed twice makes a comparison fail.
    QStringList previewed() const {
        QStringList keys;
        for (const engine::MethodCall& call : calls("preview")) {
            const QCborMap map = call.arguments.toMap();
            keys << map.value(QStringLiteral("note")).toString() + QLatin1Char('/') + map.value(QStringLiteral("page")).toString();
        }
        return keys;
    }
};

TEST_F(ShortcutsFixture, NothingIsSentBeforeInitialize) {
    const NotebookPtr one = notebook(QStringLiteral("a"));
    // The future must still finish although nothing is sent; otherwise this wait would not
    // succeed.
    testing_support::waitFor(shortcuts.publish({location(one)}, {}, {{one->id(), one}}));
    EXPECT_TRUE(platform.calls(kShortcuts).isEmpty());
}

TEST_F(ShortcutsFixture, ItemsSkipWhatCannotBeOfferedAndStopAtFour) {
    shortcuts.initialize();
    QList<NotebookPtr> six;
    QHash<QString, NotebookPtr> byId;
    for (int i = 0; i < 6; ++i) {
        // Only notebook 0 is hidden.
        six << notebook(QString::number(i), 2, [i](NotebookOptions& options) { options.hidden = i == 0; });
        byId.insert(six.back()->id(), six.back());
    }
    QList<RecentLocation> opened;
    for (const NotebookPtr& n : six)
        opened << location(n);
    // A summary-only notebook is skipped and does not count.
    boost::json::object summaryForm = notebook(QStringLiteral("s"))->toJson();
    summaryForm["_summary"] = true;
    const NotebookPtr summary = Notebook::fromJson(summaryForm);
    ASSERT_TRUE(summary->summaryOnly());
    byId.insert(summary->id(), summary);
    // The list is now 0, 1, s, 2, 3, 4, 5. With 0 hidden and s skipped, the four offered are 1 to
    // 4, and 5 falls past the limit. Had s counted, 4 would be missing.
    opened.insert(2, RecentLocation{summary->id(), QStringLiteral("s-p0"), summary->title, 1, opened[0].at});
    // A page named in both lists has one preview.
    const QList<RecentLocation> edited{location(six[1], 1), location(six[1])};
    testing_support::waitFor(shortcuts.publish(opened, edited, byId));
    const QJsonArray items = published().value(QStringLiteral("opened")).toArray();
    ASSERT_EQ(items.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[i].toObject().value(QStringLiteral("note")).toString(), QString::number(i + 1));
    const QJsonObject item = published().value(QStringLiteral("edited")).toArray()[0].toObject();
    // Compared as raw text because QJsonObject sorts its keys: only the text shows the order of
    // the fields and that the title is sent unescaped.
    EXPECT_TRUE(calls("publish").back().arguments.toString().startsWith(
        QStringLiteral("{\"opened\":[{\"note\":\"1\",\"page\":\"1-p0\",\"title\":\"ノート 1\",\"number\":1,\"at\":")));
    EXPECT_EQ(item.value(QStringLiteral("number")).toInt(), 2);

    ASSERT_TRUE(testing_support::waitUntil([&] { return !shortcuts.previewsPending(); }, 30000));
    QStringList expected;
    for (int i = 1; i <= 4; ++i)
        expected << QString::number(i) + QStringLiteral("/") + QString::number(i) + QStringLiteral("-p0");
    // The edited list names 1-p1 and 1-p0, but 1-p0 already has its preview from the opened list,
    // so six entries give five previews.
    expected << QStringLiteral("1/1-p1");
    EXPECT_EQ(previewed(), expected);
    for (const engine::MethodCall& call : calls("preview")) {
        EXPECT_EQ(call.arguments.toMap().value(QStringLiteral("generation")).toString(), QStringLiteral("t1"));
        EXPECT_TRUE(call.arguments.toMap().value(QStringLiteral("image")).toByteArray().startsWith("\x89PNG"));
    }
}

TEST_F(ShortcutsFixture, ALaterPublicationOrAChangedPageStopsPreviews) {
    shortcuts.initialize();
    const NotebookPtr one = notebook(QStringLiteral("a"));
    const NotebookPtr two = notebook(QStringLiteral("b"));
    const QHash<QString, NotebookPtr> byId{{one->id(), one}, {two->id(), two}};
    // Two publications before the first reply: only the second makes previews.
    const QFuture<void> first = shortcuts.publish({location(one)}, {}, byId);
    const QFuture<void> second = shortcuts.publish({location(two)}, {}, byId);
    testing_support::waitFor(first);
    testing_support::waitFor(second);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !shortcuts.previewsPending(); }, 30000));
    EXPECT_EQ(previewed(), QStringList{QStringLiteral("b/b-p0")});

    // A page that changes its look before the render is dropped without a preview.
    testing_support::waitFor(shortcuts.publish({location(one)}, {}, byId));
    // The job must still be waiting here. Had the preview been made already, the edit below would
    // come too late to test anything.
    ASSERT_TRUE(shortcuts.previewsPending());
    one->pages[0]->paper = QStringLiteral("dots");
    ASSERT_TRUE(testing_support::waitUntil([&] { return !shortcuts.previewsPending(); }, 30000));
    // The log keeps the earlier calls, so an unchanged list means that no new preview was sent.
    EXPECT_EQ(previewed(), QStringList{QStringLiteral("b/b-p0")});

    // Without a platform side no job is made.
    answerPublish = false;
    // This list differs from the one published last, so it is not held back as a repeat and the
    // missing token alone decides the result.
    testing_support::waitFor(shortcuts.publish({location(two)}, {}, byId));
    EXPECT_FALSE(shortcuts.previewsPending());
}

TEST_F(ShortcutsFixture, TheSameListsAreNotOfferedAgain) {
    shortcuts.initialize();
    const NotebookPtr one = notebook(QStringLiteral("a"));
    const QHash<QString, NotebookPtr> byId{{one->id(), one}};
    testing_support::waitFor(shortcuts.publish({location(one)}, {}, byId));
    testing_support::waitFor(shortcuts.publish({location(one)}, {}, byId));
    EXPECT_EQ(calls("publish").size(), 1);
    // A call that is skipped as a repeat does not raise the generation either.
    EXPECT_EQ(shortcuts.generation(), 1);
    // A changed page is offered again.
    one->pages[0]->paper = QStringLiteral("dots");
    // The location is equal to the earlier one; only the look of the page differs, so the
    // comparison has to cover the page's content too.
    testing_support::waitFor(shortcuts.publish({location(one)}, {}, byId));
    EXPECT_EQ(calls("publish").size(), 2);
}

TEST_F(ShortcutsFixture, PreviewsWaitForInkToRest) {
    shortcuts.initialize();
    const NotebookPtr one = notebook(QStringLiteral("a"));
    int writer = 0;
    // The address tells who is writing, so the same one must be passed when the writing ends.
    activity.setWriting(&writer, true);
    // Writing holds back only the previews: the publication itself is sent and finishes.
    testing_support::waitFor(shortcuts.publish({location(one)}, {}, {{one->id(), one}}));
    ASSERT_TRUE(shortcuts.previewsPending());
    // Gives a job that wrongly ignores the writing its chance to run; without this the check below
    // could pass merely because no event had been handled.
    testing_support::drainPostedEvents();
    EXPECT_TRUE(previewed().isEmpty());
    activity.setWriting(&writer, false, true);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !shortcuts.previewsPending(); }, 30000));
    EXPECT_EQ(previewed(), QStringList{QStringLiteral("a/a-p0")});
}

TEST_F(ShortcutsFixture, OpenAnnouncesARequest) {
    shortcuts.initialize();
    QSignalSpy requests(&shortcuts, &NotesShortcuts::requests);
    testing_support::waitFor(platform.messenger().invoke(QString::fromLatin1(NotesShortcuts::kEventsChannel),
                                                         QStringLiteral("open")));
    EXPECT_EQ(requests.count(), 1);
}

}  // namespace
