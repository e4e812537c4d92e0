// The editor reaches the audio layer's session through the service the application
// installs: taps on recorded strokes and objects play through the player plug-in.

#include "app/EditorServices.h"
#include "audio/RecordingSession.h"
#include "editor/EditorRecording.h"
#include "engine/MethodChannel.h"
#include "model/Notebook.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QCborMap>

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace notes {
namespace {

TEST(EditorRecordingService, ATappedObjectPlaysItsRecordingFromABitEarlier) {
    testing_support::FakePlatform platform;
    const QString player = QString::fromLatin1(engine::channels::kAudioPlayback);
    platform.answer(player, [](const engine::MethodCall&) { return engine::MethodResult::success(); });

    boost::json::object record;
    record["id"] = "42";
    // The player is faked, so the audio only has to be valid base64; nothing decodes it as sound.
    record["audio"] = QByteArray("RIFF....WAVE").toBase64().toStdString();
    record["created"] = "2024-05-01T10:00:00.000";
    auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート"));
    notebook->recordings = {JsonMap(std::move(record))};

    installEditorServices();
    QStringList moves;
    std::unique_ptr<EditorRecording> session = EditorRecording::create(
        notebook, nullptr, {.currentPageId = [&] { return notebook->pages[0]->id; }, .movePage = [&](const QString& id) { moves.append(id); }});
    // The factory is needed only while create runs. Clearing it at once keeps it from other tests,
    // and the session already made goes on working.
    EditorRecording::setFactory({});
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->recording());
    EXPECT_FALSE(session->elapsedMs());
    EXPECT_FALSE(session->bookmark());

    session->playReference(QStringLiteral("42"), 5000);
    // Playback starts asynchronously and other calls may reach the player first, so the wait looks
    // for play by name.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        for (const engine::MethodCall& call : platform.calls(player))
            if (call.method == QLatin1String("play"))
                return true;
        return false;
    }));
    for (const engine::MethodCall& call : platform.calls(player)) {
        if (call.method == QLatin1String("play")) {
            // The tap's 5000 ms becomes 5000 - 1500 = 3500, so the sound leads up to the moment
            // the object was made. Every play call is checked, not just the first.
            EXPECT_EQ(call.arguments.toMap().value(QStringLiteral("positionMs")).toInteger(), 3500);
        }
    }
    EXPECT_TRUE(moves.isEmpty()) << "a tapped object never moves the editor";
    // Nothing was recorded, yet finish must still complete, and it is waited for before the
    // session is disposed.
    EXPECT_TRUE(testing_support::waitFor(session->finish()));
    session->dispose();
}

// A second pane of a notebook that records elsewhere stamps and notes into that recording.
TEST(EditorRecordingService, ASecondPaneFeedsTheRecordingOfItsNotebook) {
    testing_support::FakePlatform platform;
    // Only the permission question needs a real answer, true; the other recorder calls get an
    // empty success.
    platform.answer(QString::fromLatin1(engine::channels::kAudioRecording), [](const engine::MethodCall& call) {
        return engine::MethodResult::success(call.method == QLatin1String("hasPermission") ? QCborValue(true) : QCborValue());
    });
    platform.answer(QString::fromLatin1(engine::channels::kAudioPlayback),
                    [](const engine::MethodCall&) { return engine::MethodResult::success(); });
    auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート"));
    // A new notebook already has a page at index 0, so this one is index 1, the second pane's
    // page.
    notebook->pages.append(std::make_shared<NotePage>());
    // Made directly, not through the factory, to stand for the pane where recording began.
    RecordingSession first(notebook, nullptr);
    first.currentPageId = [&] { return notebook->pages[0]->id; };
    testing_support::waitFor(first.start());
    ASSERT_TRUE(first.recording());

    installEditorServices();
    std::unique_ptr<EditorRecording> second =
        EditorRecording::create(notebook, nullptr, {.currentPageId = [&] { return notebook->pages[1]->id; }, .movePage = {}});
    EditorRecording::setFactory({});
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->recording());
    EXPECT_EQ(second->recordingId(), first.recordingId());
    EXPECT_TRUE(second->elapsedMs().has_value());
    second->visitPage(notebook->pages[1]->id);
    // The visit made through the second session lands in the first one's list, after the entry
    // already there.
    ASSERT_EQ(first.pageVisits().size(), 2);
    EXPECT_EQ(first.pageVisits()[1].textValue(u"pageId"), notebook->pages[1]->id);

    // Another notebook's pane is not fed.
    std::unique_ptr<EditorRecording> other = [&] {
        // Installed again because the factory was cleared above.
        installEditorServices();
        auto made = EditorRecording::create(std::make_shared<Notebook>(QStringLiteral("別")), nullptr, {});
        EditorRecording::setFactory({});
        return made;
    }();
    // The first recording is still running here, so false shows that sessions are matched by
    // notebook.
    EXPECT_FALSE(other->recording());
    // The recording session goes last, since the second pane feeds into it.
    other->dispose();
    second->dispose();
    first.dispose();
}

}  // namespace
}  // namespace notes
