// The editor reaches the audio layer's session through the service the application
// installs: taps on recorded strokes and objects play through the player plug-in.

#include "app/EditorServices.h"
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
    record["audio"] = QByteArray("RIFF....WAVE").toBase64().toStdString();
    record["created"] = "2024-05-01T10:00:00.000";
    auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート"));
    notebook->recordings = {JsonMap(std::move(record))};

    installEditorServices();
    QStringList moves;
    std::unique_ptr<EditorRecording> session = EditorRecording::create(
        notebook, nullptr, {.currentPageId = [&] { return notebook->pages[0]->id; }, .movePage = [&](const QString& id) { moves.append(id); }});
    EditorRecording::setFactory({});
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->recording());
    EXPECT_FALSE(session->elapsedMs());
    EXPECT_FALSE(session->bookmark());

    session->playReference(QStringLiteral("42"), 5000);
    ASSERT_TRUE(testing_support::waitUntil([&] {
        for (const engine::MethodCall& call : platform.calls(player))
            if (call.method == QLatin1String("play"))
                return true;
        return false;
    }));
    for (const engine::MethodCall& call : platform.calls(player)) {
        if (call.method == QLatin1String("play"))
            EXPECT_EQ(call.arguments.toMap().value(QStringLiteral("positionMs")).toInteger(), 3500);
    }
    EXPECT_TRUE(moves.isEmpty()) << "a tapped object never moves the editor";
    EXPECT_TRUE(testing_support::waitFor(session->finish()));
    session->dispose();
}

}  // namespace
}  // namespace notes
