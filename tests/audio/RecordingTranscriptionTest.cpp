// Transcription over the speech channel, against a recogniser played by the test.

#include "engine/MediaChannels.h"
#include "SessionFixture.h"

#include <QCborArray>
#include <QDir>

namespace audio_testing {
namespace {

using testing_support::waitFor;

// The class adds a scripted recogniser and a notebook with one transcribed recording. A test that
// does not call recogniser() runs with a speech channel that nobody answers.
class TranscriptionTest : public SessionTest {
protected:
    static QString speech() { return QString::fromLatin1(engine::channels::kSpeech); }

    // The recogniser: each method answers with what the test set; a method without an
    // answer is one the recogniser does not have.
    void recogniser(QHash<QString, engine::MethodResult> answers) {
        // The answers are captured by value because the handler outlives this call. Calling
        // recogniser() again installs a new set, which the table of failures below relies on for
        // each of its cases.
        platform.answer(speech(), [this, answers](const engine::MethodCall& call) {
            // A transcribe call carries the path of the audio file as a plain string. It is
            // remembered here so that the tests can check afterwards that the file is gone.
            if (call.method.startsWith(u"transcribe"))
                sentPath = call.arguments.toString();
            // The default separates a method the recogniser lacks from one that fails. Only the
            // former makes the session fall back from capability to available, or from
            // transcribeTimed to transcribe.
            return answers.value(call.method, engine::MethodResult::notImplemented());
        });
    }

    // A session over a notebook with one saved recording.
    std::unique_ptr<RecordingSession> sessionWithRecord(const char* segments = R"([{"ms":0,"endMs":900,"text":"前"}])") {
        // The creation time is the one the tests pass to transcribeRecord together with index 0,
        // so the two have to stay equal.
        JsonMap record = savedRecord(QStringLiteral("r1"), QStringLiteral("2024-05-01T09:05:00.000"), captured);
        // The record already has a transcript, so a test can tell whether a new one replaced it or
        // a failure left it in place.
        record.set(u"text", QStringLiteral("前の文字起こし"));
        // The segments go in as a parsed JSON array through the mutable object; set with a string
        // would store them as text.
        record.mutableObject()["segments"] = boost::json::parse(segments);
        notebook->recordings = {record};
        return newSession(notebook);
    }

    QString sentPath;
};

// The word from capability is taken over as it is, even an unfamiliar one. Where that method does
// not exist, available decides: true reads as supported, while false and null both read as
// unsupported. An error or a channel without a handler also ends as unsupported, so check() never
// leaves the question open in these cases.
TEST_F(TranscriptionTest, CheckReadsTheCapabilityOrAvailabilityOfTheRecogniser) {
    struct Case {
        const char* name;
        QHash<QString, engine::MethodResult> answers;
        bool registered;
        QString capability;
    };
    const QList<Case> cases{
        {"supported", {{"capability", engine::MethodResult::success(QStringLiteral("supported"))}}, true, "supported"},
        {"language", {{"capability", engine::MethodResult::success(QStringLiteral("language"))}}, true, "language"},
        {"other word", {{"capability", engine::MethodResult::success(QStringLiteral("busy"))}}, true, "busy"},
        {"available alone, true", {{"available", engine::MethodResult::success(true)}}, true, "supported"},
        {"available alone, false", {{"available", engine::MethodResult::success(false)}}, true, "unsupported"},
        {"available alone, null", {{"available", engine::MethodResult::success(QCborValue(nullptr))}}, true, "unsupported"},
        {"capability fails", {{"capability", engine::MethodResult::error(QStringLiteral("x"))}}, true, "unsupported"},
        {"no handler", {}, false, "unsupported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a platform of its own, so no answer carries over from the case before. It
        // is declared ahead of the session and therefore destroyed after it, which keeps the
        // channels available while the session shuts down.
        testing_support::FakePlatform own;
        own.answer(recorderChannel(), [](const engine::MethodCall&) { return engine::MethodResult::success(); });
        own.answer(playerChannel(), [](const engine::MethodCall&) { return engine::MethodResult::success(); });
        // Leaving the handler out differs from a handler with an empty table: here no one is
        // listening on the channel at all.
        if (c.registered)
            own.answer(speech(), [answers = c.answers](const engine::MethodCall& call) {
                return answers.value(call.method, engine::MethodResult::notImplemented());
            });
        auto session = newSession(notebook);
        waitFor(session->check());
        EXPECT_EQ(session->capability(), c.capability);
        // Only the exact word supported makes transcription available. The words language and busy
        // are kept for the message but do not allow a request.
        EXPECT_EQ(session->transcriptionAvailable(), c.capability == QLatin1String("supported"));
    }
}

// The supported state has nothing to tell the user and gives an empty message. A word outside the
// known list falls back to the message for unknown, so a new word from a platform still yields
// readable text.
TEST_F(TranscriptionTest, CapabilityWordsReadAsTheirMessages) {
    EXPECT_EQ(capabilityMessage(QStringLiteral("checking")), QStringLiteral("文字起こしの対応状況を確認しています…"));
    EXPECT_EQ(capabilityMessage(QStringLiteral("supported")), QString());
    EXPECT_EQ(capabilityMessage(QStringLiteral("unsupported")), QStringLiteral("ご使用の端末では文字起こしができません"));
    EXPECT_EQ(capabilityMessage(QStringLiteral("language")),
              QStringLiteral("端末内の日本語音声認識が準備されていません。端末の音声認識の設定を確認してください。"));
    EXPECT_EQ(capabilityMessage(QStringLiteral("unknown")),
              QStringLiteral("文字起こしの対応状況を確認できません。録音を開き直してお試しください。"));
    EXPECT_EQ(capabilityMessage(QStringLiteral("other")), capabilityMessage(QStringLiteral("unknown")));
}

TEST_F(TranscriptionTest, TimedRepliesStoreTextAndSegmentsAndSave) {
    recogniser({{"capability", engine::MethodResult::success(QStringLiteral("supported"))},
                {"transcribeTimed",
                 engine::MethodResult::success(QCborMap{
                     {QStringLiteral("text"), QStringLiteral("今日は復習です")},
                     {QStringLiteral("segments"),
                      QCborArray{QCborMap{{QStringLiteral("ms"), 0}, {QStringLiteral("endMs"), 1200},
                                          {QStringLiteral("text"), QStringLiteral("今日は復習です")}}}}})}});
    auto session = sessionWithRecord();
    // Saves are counted from here, so the check below sees just the one that belongs to the
    // transcription.
    const int savesBefore = library->saves;
    waitFor(session->transcribeRecord(0, QStringLiteral("2024-05-01T09:05:00.000")));
    const JsonMap& record = notebook->recordings[0];
    EXPECT_EQ(record.textValue(u"text"), QStringLiteral("今日は復習です"));
    EXPECT_EQ(boost::json::serialize(record.object().at("segments")),
              R"([{"ms":0,"endMs":1200,"text":"今日は復習です"}])");
    EXPECT_EQ(library->saves, savesBefore + 1);
    EXPECT_EQ(session->status(), QStringLiteral("文字起こしを保存しました。"));
    EXPECT_FALSE(session->busy());
    EXPECT_TRUE(sentPath.endsWith(QStringLiteral("/recognition.wav")));
    // The session writes a separate WAV file for the recogniser and has to remove it however the
    // request ends. The tests for plain text and for failures repeat this check.
    EXPECT_FALSE(QFile::exists(sentPath)) << "the recogniser's copy is gone";
}

// This recogniser knows neither capability nor transcribeTimed, so both fallbacks are taken in one
// run. The result is a plain string, not a map with times.
TEST_F(TranscriptionTest, WithoutTimedTranscriptionThePlainTextIsStoredWithoutSegments) {
    recogniser({{"available", engine::MethodResult::success(true)},
                {"transcribe", engine::MethodResult::success(QStringLiteral("平方完成します"))}});
    auto session = sessionWithRecord();
    waitFor(session->transcribeRecord(0, QStringLiteral("2024-05-01T09:05:00.000")));
    EXPECT_EQ(notebook->recordings[0].textValue(u"text"), QStringLiteral("平方完成します"));
    // The old segments are emptied although none replace them. They belong to the previous text,
    // and keeping them would tie playback times to words that are no longer in the transcript.
    EXPECT_EQ(boost::json::serialize(notebook->recordings[0].object().at("segments")), "[]");
    EXPECT_FALSE(QFile::exists(sentPath));
}

TEST_F(TranscriptionTest, FailuresKeepTheRecordAndSayWhy) {
    // Each failure message ends with this sentence, which tells the user that the audio and the
    // earlier transcript are still there. The record is compared below to hold the session to it.
    const QString kept = QStringLiteral("\n録音と以前の文字起こしは残っています。");
    struct Case {
        const char* name;
        engine::MethodResult timed;
        QList<bool> saves;
        QString status;
    };
    // Text of nothing but white space and a null reply both count as nothing heard. An error shows
    // the recogniser's own message when it has one and a general one otherwise. The last case has
    // usable text without segments, so it gets as far as the save and fails there.
    const QList<Case> cases{
        {"blank text", engine::MethodResult::success(QCborMap{{QStringLiteral("text"), QStringLiteral("  \n ")}}), {},
         QStringLiteral("音声を聞き取れませんでした。音量や録音内容を確認してください。") + kept},
        {"null reply", engine::MethodResult::success(QCborValue(nullptr)), {},
         QStringLiteral("音声を聞き取れませんでした。音量や録音内容を確認してください。") + kept},
        {"native message", engine::MethodResult::error(QStringLiteral("busy"), QStringLiteral("認識エンジンが使用中です。")), {},
         QStringLiteral("認識エンジンが使用中です。") + kept},
        {"native without message", engine::MethodResult::error(QStringLiteral("busy")), {},
         QStringLiteral("文字起こしを完了できませんでした。もう一度お試しください。") + kept},
        {"save fails", engine::MethodResult::success(QCborMap{{QStringLiteral("text"), QStringLiteral("新しい")}}), {false},
         QStringLiteral("文字起こしの保存に失敗しました。空き容量を確認してください。") + kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recogniser({{"capability", engine::MethodResult::success(QStringLiteral("supported"))}, {"transcribeTimed", c.timed}});
        // The second segment has a member the session does not use. Rebuilding the segments from
        // their known fields after a failure would drop it, and the comparison of the encoded
        // record would show that.
        auto session = sessionWithRecord(R"([{"ms":0,"endMs":900,"text":"前"},{"ms":900,"endMs":1000,"text":"x","extra":1}])");
        const QByteArray before = notebook->recordings[0].encoded();
        // An empty list leaves the library at its normal behaviour; a single false makes the one
        // save of this case fail.
        library->results = c.saves;
        waitFor(session->transcribeRecord(0, QStringLiteral("2024-05-01T09:05:00.000")));
        EXPECT_EQ(session->status(), c.status);
        EXPECT_EQ(notebook->recordings[0].encoded(), before) << "text and segments exactly as they were";
        EXPECT_FALSE(QFile::exists(sentPath));
        EXPECT_FALSE(session->busy());
    }
}

// The speech channel has no handler here and the test never calls check() itself. The request has
// to end in the message for unsupported, before any audio is sent.
TEST_F(TranscriptionTest, WithoutARecogniserTheStatusSaysSoAndNothingIsSent) {
    auto session = sessionWithRecord();
    const QByteArray before = notebook->recordings[0].encoded();
    waitFor(session->transcribeRecord(0, QStringLiteral("2024-05-01T09:05:00.000")));
    EXPECT_EQ(session->status(), QStringLiteral("ご使用の端末では文字起こしができません"));
    EXPECT_EQ(notebook->recordings[0].encoded(), before);
    for (const engine::MethodCall& call : platform.calls(speech()))
        EXPECT_FALSE(call.method.startsWith(u"transcribe"));
}

TEST_F(TranscriptionTest, LiveTextReachesOnlyTheNamedSessionAndAnErrorKeepsRecording) {
    auto session = newSession(notebook);
    waitFor(session->start());
    ASSERT_TRUE(session->recording());
    int notices = 0;
    // The listener is connected after the start, so notices counts only what the calls below
    // cause.
    QObject::connect(session.get(), &RecordingSession::changed, [&] { ++notices; });

    handleSpeechCall(QStringLiteral("liveText"), QCborMap{{QStringLiteral("id"), QStringLiteral("no-such-session")},
                                                          {QStringLiteral("text"), QStringLiteral("x")}});
    handleSpeechCall(QStringLiteral("other"), QCborMap{{QStringLiteral("id"), session->sessionKey()},
                                                       {QStringLiteral("text"), QStringLiteral("x")}});
    handleSpeechCall(QStringLiteral("liveText"), QStringLiteral("not a map"));
    EXPECT_EQ(session->liveText(), QString());
    // Three calls are ignored without a signal: one with an id that belongs to no session, one
    // with another method name although the id is right, and one whose arguments are not a map.
    EXPECT_EQ(notices, 0);

    // Through the channel, as the recogniser pushes it.
    waitFor(platform.messenger().invoke(QString::fromLatin1(engine::channels::kSpeechEvents), QStringLiteral("liveText"),
                                        QCborMap{{QStringLiteral("id"), session->sessionKey()},
                                                 {QStringLiteral("text"), QStringLiteral("こんにちは")},
                                                 {QStringLiteral("error"), false}}));
    EXPECT_EQ(session->liveText(), QStringLiteral("こんにちは"));
    handleSpeechCall(QStringLiteral("liveText"), QCborMap{{QStringLiteral("id"), session->sessionKey()},
                                                          {QStringLiteral("text"), QCborValue(nullptr)},
                                                          {QStringLiteral("error"), true}});
    EXPECT_EQ(session->liveText(), QStringLiteral("こんにちは")) << "a null text keeps the old one";
    EXPECT_EQ(session->status(), QStringLiteral("文字起こしが停止しました。録音は継続しています。"));
    // Live text is an extra beside the recording. An error from the recogniser changes the status,
    // but the recorder goes on and the text heard so far is kept.
    EXPECT_TRUE(session->recording());

    clock.advance(1000);
    waitFor(session->stop());
    ASSERT_EQ(notebook->recordings.size(), 1);
    // The live text becomes the transcript of the stored record, and the error in between did not
    // cost the part that was already recognised.
    EXPECT_EQ(notebook->recordings[0].textValue(u"text"), QStringLiteral("こんにちは"));
}

TEST_F(TranscriptionTest, AudioThatIsNotBase64CannotBePlayed) {
    JsonMap record = savedRecord(QStringLiteral("r1"), QStringLiteral("2024-05-01T09:05:00.000"), captured);
    // The asterisks are outside the base64 alphabet, so the audio cannot be decoded and the play
    // request ends in the failure status.
    record.set(u"audio", QStringLiteral("***not base64***"));
    notebook->recordings = {record};
    auto session = newSession(notebook);
    waitFor(session->play(record));
    EXPECT_EQ(session->status(), QStringLiteral("再生できませんでした。"));
}

TEST_F(TranscriptionTest, ACaptureBelowAWavHeaderDoesNotComplete) {
    // One byte short of the 44 that a plain WAV header takes, so the capture cannot contain a
    // single sample and no record is made of it.
    captured = QByteArray(43, 'x');
    auto session = newSession(notebook);
    recordFor(*session, 1000);
    EXPECT_EQ(session->status(), QStringLiteral("録音処理を完了できませんでした。"));
    EXPECT_TRUE(notebook->recordings.isEmpty());
}

}  // namespace
}  // namespace audio_testing
