// The figure request without its dialog: consent, capture, the request sent with the
// instruction, the account token compared before sending and after the reply, reading
// the reply into a preview page, and adding the page with a saver that may fail.

#include "aids/MathDrawingInstruction.h"
#include "aids/MathDrawingRequest.h"
#include "engine/Futures.h"
#include "model/FormatError.h"
#include "support/TestSupport.h"

#include <QPromise>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using notes::MathDrawing;
using notes::MathDrawingRequest;
using notes::MathDrawingSteps;
using notes::NotePagePtr;
namespace sentences = notes::mathdrawing;

namespace {

// The coefficients [0,0,1] start with the constant and mean y=x^2, the same function as in
// kRequest. The title differs on purpose from the one a checked figure gets, so the tests can tell
// the two apart.
const char* kScene =
    R"({"title":"放物線","items":[{"type":"graph","box":[100,200,700,800],"range":[-3,3,-1,10],"coefficients":[0,0,1]}]})";

// The coach's reply: the scene as the text of "answer".
QString answerReply() {
    // kScene goes in as a string, not as an object, so its quotes are escaped and the parser has
    // to open "answer" before it finds the scene.
    boost::json::object reply{{"category", "study"}, {"answer", kScene}, {"actions", boost::json::array()}};
    return QString::fromStdString(boost::json::serialize(reply));
}

// Steps whose waits the test ends by hand.
struct FakeSteps {
    // An empty token stands for signed out. The steps read this field at each call, so a test can
    // switch accounts in the middle of a request.
    std::optional<QString> token = QStringLiteral("token-1");
    QList<std::tuple<int, bool, bool>> consentAsks;
    bool consent = true;
    int captures = 0;
    struct Sent {
        QString prompt;
        QByteArray png;
        QString display;
    };
    QList<Sent> sent;
    // Null until sendImage has run, and replaced at each sending. Tests must therefore wait for an
    // entry in sent before they answer.
    std::shared_ptr<QPromise<QString>> reply;
    QList<NotePagePtr> built;
    QList<NotePagePtr> saved;
    bool saveFails = false;

    // The lambdas capture this fake by pointer, so it must outlive every request that holds its
    // steps; the tests declare it before the request for that reason. Fields changed after this
    // call still take effect.
    MathDrawingSteps steps() {
        return MathDrawingSteps{
            .confirmSharing =
                [this](int images, bool signedIn, bool notebook) {
                    consentAsks.append({images, signedIn, notebook});
                    return engine::readyFuture(consent);
                },
            .capture =
                [this] {
                    ++captures;
                    return engine::readyFuture(QByteArray("\x89PNG picture"));
                },
            .sendImage =
                [this](QString prompt, QByteArray png, QString display) {
                    sent.append({prompt, png, display});
                    reply = engine::startedPromise<QString>();
                    return reply->future();
                },
            .token = [this] { return token; },
            .buildPage =
                [this](const MathDrawing& figure) {
                    // The page is drawn by the real code, not faked. If drawing throws, the append
                    // is not reached, so built lists only pages that were finished.
                    NotePagePtr page = figure.page({});
                    built.append(page);
                    return page;
                },
            .save =
                [this](NotePagePtr page) {
                    // Recorded before the outcome is chosen, so failed attempts count as well; the
                    // retry test relies on that.
                    saved.append(page);
                    if (saveFails)
                        return engine::failedFuture<void>(std::runtime_error("disk full"));
                    return engine::readyFuture();
                },
        };
    }

    void answer(const QString& text) {
        // The result has to come first: once a QPromise is finished, it ignores further results.
        reply->addResult(text);
        reply->finish();
    }
};

const QString kRequest = QStringLiteral("y=x^2のグラフを描いて");

}  // namespace

TEST(MathDrawingRequest, ConsentIsAskedForANewFigureOnly) {
    FakeSteps fake;
    // confirm is static and needs no request object. The second argument says whether a new figure
    // is to be made; with false, as used further down, the question is skipped.
    EXPECT_TRUE(testing_support::waitFor(MathDrawingRequest::confirm(kRequest, true, fake.steps())));
    ASSERT_EQ(fake.consentAsks.size(), 1);
    EXPECT_EQ(fake.consentAsks[0], std::make_tuple(1, true, true));

    fake.consent = false;
    fake.token.reset();
    EXPECT_FALSE(testing_support::waitFor(MathDrawingRequest::confirm(kRequest, true, fake.steps())));
    // Being signed out does not prevent the question; it only changes the signedIn flag, which
    // follows the token. The refusal then becomes the result of confirm.
    EXPECT_EQ(fake.consentAsks[1], std::make_tuple(1, false, true));

    // Consent is still set to refuse, so a true here can only mean that nobody was asked. A blank
    // request is turned down without asking either, which is why the count below stays at 2.
    EXPECT_TRUE(testing_support::waitFor(MathDrawingRequest::confirm(kRequest, false, fake.steps())));
    EXPECT_FALSE(testing_support::waitFor(MathDrawingRequest::confirm(QStringLiteral("  \n"), true, fake.steps())));
    EXPECT_EQ(fake.consentAsks.size(), 2);
    EXPECT_EQ(fake.captures, 0);
    EXPECT_TRUE(fake.sent.isEmpty());
}

TEST(MathDrawingRequest, SendsTheInstructionAndBuildsTheCheckedFigure) {
    FakeSteps fake;
    // The request is padded with spaces and a line break, while the prompt and the display text
    // below are expected to hold it trimmed.
    MathDrawingRequest request(QStringLiteral("  ") + kRequest + QStringLiteral("\n"), std::nullopt, fake.steps());
    request.start();
    // Sending follows the capture and the token check, possibly only after events have run, so the
    // test waits for it. ASSERT also protects the reads of sent[0] below.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !fake.sent.isEmpty(); }));
    EXPECT_TRUE(request.busy());
    EXPECT_EQ(fake.sent[0].prompt, notes::mathDrawingInstruction() + QStringLiteral("\n依頼:") + kRequest);
    EXPECT_EQ(fake.sent[0].display, QStringLiteral("図を描く：") + kRequest);
    EXPECT_EQ(fake.sent[0].png, QByteArray("\x89PNG picture"));

    fake.answer(answerReply());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !request.busy(); }));
    // A missing preview must end the test here, because it is dereferenced a few lines below.
    ASSERT_TRUE(request.preview());
    EXPECT_FALSE(request.error());
    // The request's polynomial titled the figure.
    EXPECT_EQ(request.preview()->texts[0]->text, QStringLiteral("y=x^2 のグラフ"));
    EXPECT_TRUE(request.canAdd());

    EXPECT_TRUE(testing_support::waitFor(request.add()));
    ASSERT_EQ(fake.saved.size(), 1);
    // The saved page is the previewed object itself, not a second one drawn from the figure.
    EXPECT_EQ(fake.saved[0], request.preview());
}

TEST(MathDrawingRequest, AChangedTokenDropsTheReplyOrTheSending) {
    {
        FakeSteps fake;
        MathDrawingRequest request(kRequest, std::nullopt, fake.steps());
        request.start();
        ASSERT_TRUE(testing_support::waitUntil([&] { return !fake.sent.isEmpty(); }));
        // The account changes between sending and reply. The reply is a good one, so the token
        // comparison alone must keep it from being built into a page.
        fake.token = QStringLiteral("token-2");
        fake.answer(answerReply());
        ASSERT_TRUE(testing_support::waitUntil([&] { return !request.busy(); }));
        EXPECT_TRUE(fake.built.isEmpty());
        EXPECT_FALSE(request.preview());
        EXPECT_FALSE(request.error());
        // A dropped reply sets no error, yet failureText still has a sentence to show, a general
        // one that does not mention the account.
        EXPECT_EQ(request.failureText(), QStringLiteral("作図できませんでした。"));
        EXPECT_FALSE(request.canAdd());
        // Calling add without a preview does no harm: its future yields false and the saver is not
        // reached.
        EXPECT_FALSE(testing_support::waitFor(request.add()));
        EXPECT_TRUE(fake.saved.isEmpty());
    }
    {
        // Signed out while the picture was captured: nothing is sent.
        FakeSteps fake;
        MathDrawingSteps steps = fake.steps();
        auto picture = engine::startedPromise<QByteArray>();
        // Replaces the instant capture with one the test ends itself. The lambda holds its own
        // copy of the shared pointer, so the promise lives as long as the steps do.
        steps.capture = [picture] { return picture->future(); };
        MathDrawingRequest request(kRequest, std::nullopt, steps);
        request.start();
        // The order matters: start has to see the old token, and the token must be gone before the
        // picture arrives. Otherwise the comparison before sending would find no difference.
        fake.token.reset();
        engine::finishWith(picture, QByteArray("png"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return !request.busy(); }));
        EXPECT_TRUE(fake.sent.isEmpty());
        EXPECT_EQ(request.failureText(), QStringLiteral("作図できませんでした。"));
    }
    {
        // A preview built for one account is not added for another.
        FakeSteps fake;
        // With a figure passed in, start draws the preview before it returns, so no wait is needed
        // here.
        MathDrawingRequest request(kRequest, MathDrawing::parse(QString::fromUtf8(kScene)), fake.steps());
        request.start();
        ASSERT_TRUE(request.preview());
        fake.token = QStringLiteral("token-2");
        // canAdd looks at the current token at each call, so the same preview stops being addable
        // as soon as the account changes.
        EXPECT_FALSE(request.canAdd());
    }
}

TEST(MathDrawingRequest, FailuresEndInOneSentence) {
    const struct {
        // Each case ends the pending reply in its own way, by a text or an exception. An exception
        // also needs finish() after it, or the future would never complete and the request would
        // stay busy.
        std::function<void(FakeSteps&)> reply;
        QString sentence;
    } cases[] = {
        {[](FakeSteps& fake) { fake.answer(QStringLiteral("図は描けませんでした。")); }, sentences::kNotFound},
        {[](FakeSteps& fake) { fake.answer(QStringLiteral(R"({"needs_clarification":true,"items":[]})")); },
         sentences::kNeedsClarification},
        {[](FakeSteps& fake) {
             fake.reply->setException(std::make_exception_ptr(notes::FormatError(QStringLiteral("回答が空でした。"))));
             fake.reply->finish();
         },
         QStringLiteral("回答が空でした。")},
        {[](FakeSteps& fake) {
             fake.reply->setException(std::make_exception_ptr(std::runtime_error("Connection refused")));
             fake.reply->finish();
         },
         notes::mathDrawingGenericFailure()},
        // A scene whose graph has no settled formula for a request without one.
        {[](FakeSteps& fake) { fake.answer(QStringLiteral(R"({"items":[{"type":"graph"}]})")); },
         sentences::kUnsettledFormula},
    };
    for (const auto& [reply, sentence] : cases) {
        SCOPED_TRACE(sentence.toStdString());
        FakeSteps fake;
        // The request names no formula on purpose: with one, the request's polynomial would settle
        // the graph in the last case and no error would come.
        MathDrawingRequest request(QStringLiteral("グラフを描いて"), std::nullopt, fake.steps());
        request.start();
        ASSERT_TRUE(testing_support::waitUntil([&] { return !fake.sent.isEmpty(); }));
        reply(fake);
        ASSERT_TRUE(testing_support::waitUntil([&] { return !request.busy(); }));
        EXPECT_FALSE(request.preview());
        EXPECT_EQ(request.failureText(), sentence);
        EXPECT_EQ(fake.sent.size(), 1);  // never resent
    }

    // An existing figure is drawn at once; its drawing error is its sentence.
    FakeSteps fake;
    // The only item is an empty map without a type, which fails when the page is drawn. Since the
    // figure is already there, the checks below expect neither a capture nor a sending.
    MathDrawingRequest existing(kRequest, MathDrawing(QStringLiteral("図"), {notes::JsonMap()}), fake.steps());
    existing.start();
    EXPECT_FALSE(existing.busy());
    EXPECT_EQ(existing.failureText(), QStringLiteral("未対応の図の要素です。"));
    EXPECT_TRUE(fake.sent.isEmpty());
    EXPECT_EQ(fake.captures, 0);
}

TEST(MathDrawingRequest, AFailedSaveCanBeTriedAgain) {
    FakeSteps fake;
    fake.saveFails = true;
    MathDrawingRequest request(kRequest, MathDrawing::parse(QString::fromUtf8(kScene)), fake.steps());
    request.start();
    ASSERT_TRUE(request.canAdd());
    // The saver's exception does not come out of add(): the future yields false and the reason is
    // kept in error().
    EXPECT_FALSE(testing_support::waitFor(request.add()));
    EXPECT_EQ(request.error(), QStringLiteral("保存できませんでした。再試行できます。"));
    // A failed save has to clear the saving state and keep the preview, or the button for trying
    // again would stay disabled.
    EXPECT_FALSE(request.saving());
    EXPECT_TRUE(request.canAdd());
    fake.saveFails = false;
    EXPECT_TRUE(testing_support::waitFor(request.add()));
    // One failed and one successful attempt, both made with the same request object.
    EXPECT_EQ(fake.saved.size(), 2);
}

TEST(MathDrawingRequest, AReplyAfterTheDialogClosedIsDropped) {
    FakeSteps fake;
    // Held by a unique_ptr so that the test can destroy the request while the fake, which owns the
    // pending promise, lives on.
    auto request = std::make_unique<MathDrawingRequest>(kRequest, std::nullopt, fake.steps());
    request->start();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !fake.sent.isEmpty(); }));
    // The request must be gone before the answer arrives. A continuation that still ran on it
    // would use a destroyed object.
    request.reset();
    fake.answer(answerReply());
    // Runs whatever the answer may have posted to the event loop. Without this, the check below
    // could pass merely because a late callback had not had its turn.
    testing_support::drainPostedEvents();
    EXPECT_TRUE(fake.built.isEmpty());
}

TEST(MathDrawingInstruction, StatesEveryRuleAndTheSceneTemplate) {
    const QString& text = notes::mathDrawingInstruction();
    // The fragments are looked up one by one and in no particular order, so rewording the
    // instruction around them is fine as long as each stays literally the same.
    for (const char16_t* part : {
             u"描画データ", u"x と読み違えない", u"放物線1本だけ", u"読み取りの確認",           // 1
             u"そのまま写すのではなく", u"等号の両側", u"積分記号", u"上付きの 2",               // 2
             u"必ず graph 要素", u"等号だけの path",                                          // 3
             u"質問欄に入力された式や訂正は画像より優先", u"{\"needs_clarification\":true,\"items\":[]}",
             u"表示範囲が指定されていないことは",                                               // 4
             u"SVG", u"聞き返さず", u"-3 から 3", u"-1 から 10", u"タイトルかラベル",           // 5
             u"category", u"answer", u"actions", u"reaction", u"\"study\"", u"コードフェンス", // 6
             u"800x1000用紙、左上原点。余白60。items最大60。", u"図の説明",
             u"画像から読み取った元の式（例:y=x^2）", u"\"type\":\"path\"", u"\"type\":\"ellipse\"",
             u"\"type\":\"graph\"", u"\"type\":\"point\"", u"\"type\":\"cuboid\"", u"\"type\":\"label\"",
             u"\"boundaries\"", u"\"domain\"", u"\"guides\"", u"定数項から", u"点のリストで近似", u"描いたふり",
         }) {
        EXPECT_TRUE(text.contains(QString::fromUtf16(part))) << QString::fromUtf16(part).toStdString();
    }
    // The seven points in their order, the template after a line break.
    qsizetype last = -1;
    // Each search starts from the beginning of the text, and the line break before the number
    // keeps digits inside a sentence from matching. A missing point gives -1, which is never
    // greater than last, so it fails as surely as a misplaced one.
    for (int point = 1; point <= 7; ++point) {
        const qsizetype at = text.indexOf(QStringLiteral("\n%1. ").arg(point));
        EXPECT_GT(at, last) << point;
        last = at;
    }
    // The template has to begin on a line of its own, directly with its opening brace and the
    // title key.
    EXPECT_TRUE(text.contains(QStringLiteral("\n{\"title\":\"図の説明\"")));
}
