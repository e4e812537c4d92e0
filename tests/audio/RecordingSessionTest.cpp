#include "audio/RecordingSession.h"

#include <gtest/gtest.h>

using namespace notes;

namespace {

TEST(RecordingSessionTest, ASessionWithoutARecorderNeverRecordsAndLeavesNothingUnsaved) {
    auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート"));
    RecordingSession session(notebook, nullptr);
    QString asked;
    session.currentPageId = [&] { return asked = notebook->pages[0]->id; };

    EXPECT_FALSE(session.recording());
    EXPECT_FALSE(session.recordingId());
    EXPECT_FALSE(session.elapsedMs());
    EXPECT_EQ(RecordingSession::activeFor(notebook->id()), nullptr);

    session.visitPage(notebook->pages[0]->id);
    EXPECT_TRUE(session.visits().isEmpty()) << "visits are noted only while recording";

    Ink withoutAudio({{1, 1}, {2, 2}}, 0xFF000000u, 2.0);
    session.playInk(withoutAudio);

    QFuture<bool> finished = session.finish();
    ASSERT_TRUE(finished.isFinished());
    EXPECT_TRUE(finished.result());

    session.dispose();
    session.dispose();
    EXPECT_TRUE(session.disposed());
    EXPECT_EQ(RecordingSession::activeFor(notebook->id()), nullptr);
}

}  // namespace
