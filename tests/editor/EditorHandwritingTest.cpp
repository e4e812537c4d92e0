// The editor's side of handwriting conversion, over a queue that hands its callbacks to
// the test: the replace step in one undo step, the notices, the review's restore, and the
// header button that exists only with a conversion service.

#include "EditorInputFixture.h"
#include "EditorNotices.h"

#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "design/GlassDialog.h"
#include "design/NotesSheetDialog.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorHandwritingHooks.h"
#include "editor/EditorViews.h"
#include "editor/WritingObjectMenu.h"
#include "editor/NoteObjectNode.h"
#include "editor/ObjectBoxActions.h"
#include "engine/Futures.h"
#include "model/AppClock.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace notes::testing {
namespace {

// Wall and monotonic time moved by hand; its timers never fire.
class StillClock : public AppClock {
public:
    // Installs itself as the process's clock, and the destructor removes it. Tests declare it
    // before open() so that the editor reads the still time from the start.
    StillClock() { AppClock::setForTesting(this); }
    ~StillClock() override { AppClock::setForTesting(nullptr); }
    // Wall and monotonic time both read the same field, so one addition to now moves both
    // together.
    qint64 nowMs() const override { return now; }
    int utcOffsetSeconds() const override { return 0; }
    qint64 monotonicMs() const override { return now; }
    // Drops the delay and the callback, so work that waits for a timer from this clock does not go
    // on by itself.
    std::unique_ptr<AppTimer> startTimer(qint64, std::function<void()>) override { return std::make_unique<AppTimer>(); }
    qint64 now = 100'000;
};

// Its state is static because the editor builds the object through the factory and the test has no
// typed pointer to it. The values outlive each test, so a test either resets a counter or compares
// with a value it took beforehand.
struct FakeConversion : EditorHandwriting {
    // Replaced by each construction, so they belong to the conversion made last, normally that of
    // the editor just opened.
    static inline Callbacks callbacks;
    // Grows on pause and on cancel and is not reset. Growth shows that the queue was interrupted,
    // but not which of the two did it; the separate counters tell them apart.
    static inline qint64 generationNow = 0;
    static inline int pauses = 0;
    static inline int resumes = 0;
    explicit FakeConversion(Callbacks given) { callbacks = std::move(given); }
    bool enabled() const override { return true; }
    // Strokes are ignored, so nothing is recognised by itself: a test plays the recogniser's part
    // by calling the callbacks.
    void add(const NotePagePtr&, const InkPtr&) override {}
    void pause() override {
        ++pauses;
        ++generationNow;
    }
    void resume() override { ++resumes; }
    void cancel() override {
        ++cancels;
        ++generationNow;
    }
    static inline int cancels = 0;
    void dispose() override {}
    qint64 generation() const override { return generationNow; }
    // Gives a finished box with exactly the bounds asked for, so no font measuring affects the
    // results.
    QFuture<NoteTextPtr> measured(const QString& text, const QRectF& bounds, quint32 color, const QString& font,
                                  const QString& layerId, qint64 z) override {
        return engine::readyFuture(std::make_shared<NoteText>(
            text, color, bounds.left(), bounds.top(),
            NoteTextOptions{.z = z, .layerId = layerId, .width = bounds.width(), .height = bounds.height(), .fontFamily = font}));
    }
};

class EditorHandwritingTest : public EditorInputFixture {
protected:
    void SetUp() override {
        EditorInputFixture::SetUp();
        // Must be set before open(), because the editor makes its conversion as it opens.
        EditorHandwriting::setFactory([](EditorHandwriting::Callbacks callbacks) {
            return std::make_unique<FakeConversion>(std::move(callbacks));
        });
    }
    void TearDown() override {
        EditorInputFixture::TearDown();
        // The factory is shared by the process; clearing it keeps the fake out of later tests. It
        // goes after the base fixture has taken its editor down.
        EditorHandwriting::setFactory({});
    }
    // Two strokes on the current page, the first linked to a recording.
    QList<InkPtr> written() {
        // The strokes cross like 十: one runs from x 100 to 160 at y 100, the other from y 70 to
        // 140 at x 130. They differ in colour and only the first has a recording, so a test can
        // tell whose values the text box takes.
        QList<InkPtr> strokes{
            std::make_shared<Ink>(QList<QPointF>{{100, 100}, {160, 100}}, 0xFF204080, 3,
                                  InkOptions{.audioId = QStringLiteral("rec-1"), .audioMs = 4200}),
            std::make_shared<Ink>(QList<QPointF>{{130, 70}, {130, 140}}, 0xFF000000, 3),
        };
        // The page and the returned list share the same stroke objects, so tests can compare them
        // by identity.
        page()->ink += strokes;
        return strokes;
    }
    // Plays the queue's answer for a recognised batch and waits until the replacement is over. The
    // assertion inside leaves only this helper, not the calling test.
    void convert(const QList<InkPtr>& strokes, const QString& text = QStringLiteral("十")) {
        ASSERT_NE(editor().autoHandwriting(), nullptr);
        testing_support::waitFor(FakeConversion::callbacks.replace(page(), strokes, text, QStringLiteral("Yomogi")));
    }
    int converted() {
        return int(topNotices(window.get()).count(EditorHandwritingHooks::kConverted));
    }
};

}  // namespace

TEST_F(EditorHandwritingTest, StrokesBecomeATextBoxInOneUndoStepWithTheRecordingLink) {
    StillClock clock;
    open(blankNotebook(1));
    const QList<InkPtr> strokes = written();
    convert(strokes);
    ASSERT_EQ(page()->texts.size(), 1);
    const NoteTextPtr box = page()->texts.first();
    EXPECT_EQ(box->text, QStringLiteral("十"));
    EXPECT_EQ(box->fontFamily, QStringLiteral("Yomogi"));
    // The colour of the first stroke; the second is black.
    EXPECT_EQ(box->color, 0xFF204080u);
    EXPECT_EQ(box->audioId, QStringLiteral("rec-1"));
    EXPECT_EQ(box->audioMs, 4200);
    EXPECT_TRUE(page()->ink.isEmpty());
    // The mark belongs to this very object, not to its text, so another box with the same words
    // does not count as converted.
    EXPECT_TRUE(EditorHandwritingHooks::of(editor()).isConverted(box.get()));
    EXPECT_EQ(converted(), 1);
    // Its toolbar offers the review; another object's does not.
    const auto labels = [&](const NoteTextPtr& object) {
        QStringList texts;
        for (const ObjectBoxAction& action : ObjectBoxActions(objectBoxActionsView(editor())).toolbar(object))
            texts << action.label;
        return texts;
    };
    EXPECT_TRUE(labels(box).contains(ObjectBoxActions::kReviewConverted));
    for (const ObjectBoxAction& action : ObjectBoxActions(objectBoxActionsView(editor())).toolbar(box))
        if (action.label == ObjectBoxActions::kReviewConverted) {
            // The action builds a new icon widget, which the test owns and must free.
            std::unique_ptr<QWidget> icon(action.icon());
            auto* glyph = qobject_cast<series::SeriesGlyph*>(icon.get());
            ASSERT_TRUE(glyph);
            EXPECT_EQ(glyph->name(), QStringLiteral("spellcheck"));
            EXPECT_TRUE(series::SeriesGlyph::exists(glyph->name()));
        }
    EXPECT_FALSE(labels(std::make_shared<NoteText>(QStringLiteral("a"), 0xFF000000, 0, 0)).contains(
        ObjectBoxActions::kReviewConverted));
    // True means undo. One call both removes the text box and brings back the two strokes, so the
    // swap is a single step.
    editor().history(true);
    EXPECT_TRUE(page()->texts.isEmpty());
    EXPECT_EQ(page()->ink.size(), 2);
}

TEST_F(EditorHandwritingTest, AStaleOrErasedBatchStaysInk) {
    StillClock clock;
    open(blankNotebook(1));
    QList<InkPtr> strokes = written();
    page()->ink.removeAll(strokes[1]);  // erased while it was recognised
    // The batch still names both strokes although the page holds only one. The whole batch is
    // refused; converting it anyway would bring an erased stroke back as text.
    convert(strokes);
    EXPECT_TRUE(page()->texts.isEmpty());
    EXPECT_EQ(page()->ink, QList<InkPtr>({strokes[0]}));
    EXPECT_FALSE(FakeConversion::callbacks.pageCheck(std::make_shared<NotePage>())) << "another page";
    EXPECT_TRUE(FakeConversion::callbacks.pageCheck(page()));
}

TEST_F(EditorHandwritingTest, TheNoticeShowsAtMostOnceInEightSeconds) {
    StillClock clock;
    open(blankNotebook(1));
    convert(written());
    EXPECT_EQ(EditorHandwritingHooks::of(editor()).lastConversionNotice(), clock.now);
    const qint64 first = clock.now;
    // The conversions run at 100000, 105000 and 109000 ms; the first and the last show a notice.
    clock.now += 5000;
    convert(written());
    // A suppressed notice must not move the time. If it did, the third conversion would be only 4
    // s after the second and would stay silent as well.
    EXPECT_EQ(EditorHandwritingHooks::of(editor()).lastConversionNotice(), first) << "5 s later: no notice";
    clock.now += 4000;
    convert(written());
    EXPECT_EQ(EditorHandwritingHooks::of(editor()).lastConversionNotice(), clock.now) << "9 s after the first";
    // Only the notice is limited: all three batches became text boxes.
    EXPECT_EQ(page()->texts.size(), 3);
}

// The review sheet over a converted box: a glass dialog of at most 440 wide with padding 22
// and three actions; "元の筆跡に戻す" brings back exactly the converted strokes as one undo
// step, and opening it drops what the queue was collecting.
TEST_F(EditorHandwritingTest, TheReviewRestoresTheStrokesAsOneUndoStep) {
    StillClock clock;
    open(blankNotebook(1));
    // The sheet opens over the navigator that holds the editor.
    auto* navigator = new series::SeriesNavigator(window.get());
    navigator->setGeometry(window->rect());
    navigator->show();
    editor().setParent(navigator);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    editor().show();
    const QList<InkPtr> strokes = written();
    // Added after the two strokes and left out of the batch, so it shows that conversion and
    // restore leave other ink alone.
    const auto other = std::make_shared<Ink>(QList<QPointF>{{400, 400}, {420, 420}}, 0xFF000000, 3);
    page()->ink << other;
    convert(strokes);
    ASSERT_EQ(page()->texts.size(), 1);
    const NoteTextPtr box = page()->texts.first();
    const qint64 generation = FakeConversion::generationNow;
    // Counted after the conversion, so the one step added later is the restore.
    const qsizetype undo = editor().undoHistory().undoEntries().size();

    // The future stays open until the sheet is answered, while the queue is cancelled before this
    // call returns.
    QFuture<void> reviewed = EditorHandwritingHooks::of(editor()).reviewConvertedHandwriting(box);
    EXPECT_GT(FakeConversion::generationNow, generation) << "the queue is cancelled while the sheet is open";
    GlassDialog* dialog = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        dialog = window->findChild<GlassDialog*>(QStringLiteral("converted-text-review"));
        return dialog != nullptr;
    }));
    EXPECT_FALSE(qobject_cast<NotesSheetDialog*>(dialog));
    EXPECT_EQ(dialog->options().title, EditorHandwritingHooks::kReviewTitle);
    EXPECT_EQ(dialog->options().maxWidth, 440);
    EXPECT_EQ(dialog->options().padding, QMarginsF(22, 22, 22, 22));
    EXPECT_EQ(dialog->options().actions.size(), 3);
    dialog->findChild<QAbstractButton*>(QStringLiteral("converted-restore"))->click();
    testing_support::waitFor(reviewed);

    EXPECT_TRUE(page()->texts.isEmpty());
    // The page held the two strokes before the other one. Restoring appends them in their own
    // order, so they now come last.
    EXPECT_EQ(page()->ink, QList<InkPtr>({other, strokes[0], strokes[1]}));
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), undo + 1);
    // Undoing the restore leads back to the converted state: the box is there again and only the
    // unrelated stroke is ink.
    editor().history(true);
    ASSERT_EQ(page()->texts.size(), 1);
    EXPECT_EQ(page()->texts.first()->text, QStringLiteral("十"));
    EXPECT_EQ(page()->ink.size(), 1);
}

// The settings card opens neither while the editor is busy nor during a contact.
TEST_F(EditorHandwritingTest, TheSettingsWaitForTheContactToEnd) {
    open(blankNotebook(1));
    ASSERT_NE(editor().autoHandwriting(), nullptr);
    const qint64 generation = FakeConversion::generationNow;
    // Stands for a pointer that is still down on the editor.
    editor().pointerRouter().holdContact(7);
    testing_support::waitFor(EditorHandwritingHooks::of(editor()).automaticHandwritingMenu());
    // Opening the card cancels the queue, so an unchanged generation shows that the card was
    // refused.
    EXPECT_EQ(FakeConversion::generationNow, generation);
    editor().pointerRouter().releaseContact();
    testing_support::waitFor(EditorHandwritingHooks::of(editor()).automaticHandwritingMenu());
    EXPECT_EQ(FakeConversion::generationNow, generation + 1) << "the queue is cancelled as the card opens";
}

// Undo, redo and another page drop what the queue collected.
TEST_F(EditorHandwritingTest, UndoRedoAndAnotherPageCancelTheQueue) {
    open(blankNotebook(2));
    ASSERT_NE(editor().autoHandwriting(), nullptr);
    // Earlier tests leave their count behind, as the counter is static.
    FakeConversion::cancels = 0;
    // Nothing was written first: the queue is cancelled even when there is no stroke to take back.
    editor().history(true);
    EXPECT_EQ(FakeConversion::cancels, 1) << "undo";
    editor().history(false);
    EXPECT_EQ(FakeConversion::cancels, 2) << "redo";
    editor().changePage(1);
    EXPECT_EQ(FakeConversion::cancels, 3) << "another page";
}

// A page object held by its box keeps conversion waiting until the pointer lifts.
TEST_F(EditorHandwritingTest, HoldingAPageObjectPausesConversionUntilItLifts) {
    open(blankNotebook(1));
    ASSERT_NE(editor().autoHandwriting(), nullptr);
    const auto box = std::make_shared<NoteText>(QStringLiteral("箱"), 0xFF000000, 200, 300,
                                                NoteTextOptions{.width = 200, .height = 80});
    editor().setState([&] {
        page()->texts << box;
        editor().chooseTool(Tool::hand);
    });
    FakeConversion::pauses = FakeConversion::resumes = 0;
    // Inside the box, which spans x 200 to 400 and y 300 to 380, so the press takes hold of the
    // object.
    const QPointF on = toCanvas({260, 330});
    script().mousePress(on);
    // The pause must come with the press itself; waiting for movement would let a conversion
    // change the page while the object is held.
    EXPECT_EQ(FakeConversion::pauses, 1);
    EXPECT_EQ(FakeConversion::resumes, 0);
    script().wait(40);
    script().mouseRelease(on);
    EXPECT_EQ(FakeConversion::resumes, 1);
}

TEST_F(EditorHandwritingTest, FailuresLeaveANotice) {
    open(blankNotebook(1));
    ASSERT_NE(editor().autoHandwriting(), nullptr);
    // Called directly, as the fake has no recognition that could fail.
    FakeConversion::callbacks.failed();
    EXPECT_TRUE(topNotices(window.get()).contains(EditorHandwritingHooks::kFailed));
}

TEST_F(EditorHandwritingTest, TheConversionIsMadeAsTheEditorOpensAndNeverWithoutTheService) {
    open(blankNotebook(1));
    EXPECT_NE(editor().autoHandwriting(), nullptr) << "before anything is written";
    // Without a factory there is no service. The editor already open keeps its conversion, so a
    // new one is opened to see the effect.
    EditorHandwriting::setFactory({});
    open(blankNotebook(1));
    EXPECT_EQ(editor().autoHandwriting(), nullptr);
    series::testing::PointerScript& input = script();
    input.setTime(1000);
    input.penDown(toCanvas(QPointF(100, 200)), series::testing::PenSample(0.5));
    // Moves through (130, 203) and (160, 206) to (190, 209), where the pen then lifts: enough for
    // one stroke of ink.
    for (int i = 1; i <= 3; ++i) {
        input.wait(8);
        input.penMove(toCanvas(QPointF(100 + 30 * i, 200 + 3 * i)), series::testing::PenSample(0.5));
    }
    input.wait(8);
    input.penUp(toCanvas(QPointF(190, 209)), series::testing::PenSample(0));
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(editor().autoHandwriting(), nullptr) << "a stroke makes none either";
}

TEST_F(EditorHandwritingTest, TheHeaderCountsTheConversionButtonOnlyWithTheService) {
    open(blankNotebook(1));
    const int with = editor().hiddenHeaderButtons();
    EditorHandwriting::setFactory({});
    // The same editor is asked again without reopening, so the count follows the factory at the
    // time of the call. The missing conversion button adds one to the hidden ones.
    EXPECT_EQ(editor().hiddenHeaderButtons(), with + 1);
}

}  // namespace notes::testing

namespace notes::testing {
namespace {

// A conversion whose formula check answers with a fixed source and counts its calls.
struct FormulaConversion : FakeConversion {
    // Counts the checks across all instances, since the editor owns the object and the test cannot
    // reach it.
    static inline int asked = 0;
    // An empty optional means that the user keeps the text; a string is the formula source chosen.
    // SetUp does not reset it, so each test sets it before a check can run.
    static inline std::optional<QString> answer;
    using FakeConversion::FakeConversion;
    QFuture<std::optional<QString>> formula(QWidget*, const QString&) override {
        ++asked;
        return engine::readyFuture(answer);
    }
};

class EditorFormulaTest : public EditorHandwritingTest {
protected:
    void SetUp() override {
        EditorHandwritingTest::SetUp();
        FormulaConversion::asked = 0;
        // The base SetUp has just installed the plain fake, so this must come after it to replace
        // it.
        EditorHandwriting::setFactory([](EditorHandwriting::Callbacks callbacks) {
            return std::make_unique<FormulaConversion>(std::move(callbacks));
        });
    }
    NoteTextPtr prepared(const QString& text, QRectF bounds = QRectF(100, 100, 60, 30)) {
        // Goes straight to the step that turns recognised text into a page object, without strokes
        // or a batch. It waits for the result, which is a text box or a formula.
        return testing_support::waitFor(EditorHandwritingHooks::of(editor()).prepareWritingText(
            text, bounds, 0xFF000000, QStringLiteral("KleeOne"), QStringLiteral("base"), 1));
    }
};

}  // namespace

TEST_F(EditorFormulaTest, ATextLikeMathAsksForTheFormulaOnlyWithMathConversionOn) {
    open(blankNotebook(1));
    FormulaConversion::answer = std::nullopt;
    EXPECT_EQ(prepared(QStringLiteral("x=2"))->text, QStringLiteral("x=2"));
    EXPECT_EQ(FormulaConversion::asked, 0) << "math conversion is off";
    NotesAppearance::instance().mathConversion = true;
    EXPECT_EQ(prepared(QStringLiteral("x=2"))->text, QStringLiteral("x=2")) << "文字のまま keeps the text";
    EXPECT_EQ(FormulaConversion::asked, 1);
    (void)prepared(QStringLiteral("十口"));
    (void)prepared(QStringLiteral("x=") + QString(1999, u'2'));
    // The second text has 2 + 1999 = 2001 characters, one too many.
    EXPECT_EQ(FormulaConversion::asked, 1) << "no sign of math, or over 2000 characters";
    (void)prepared(QStringLiteral("x=") + QString(1998, u'2'));
    // 2 + 1998 = 2000 characters is still accepted, so the limit itself counts as allowed.
    EXPECT_EQ(FormulaConversion::asked, 2);
}

TEST_F(EditorFormulaTest, AChosenFormulaBecomesAnImageOfAtMost85PercentOfThePage) {
    open(blankNotebook(1));
    NotesAppearance::instance().mathConversion = true;
    // 302 characters make the typeset line wider than the page, so the width limit takes effect.
    FormulaConversion::answer = QString(300, u'x') + QStringLiteral("=1");
    const NoteTextPtr formula = prepared(QStringLiteral("x=1"), QRectF(700, 100, 60, 30));
    ASSERT_TRUE(formula->isFormula());
    EXPECT_EQ(formula->mathSource, *FormulaConversion::answer);
    // A formula keeps its source in mathSource and its picture in photo. The text stays empty, so
    // code that reads only text finds nothing in a formula.
    EXPECT_TRUE(formula->text.isEmpty());
    ASSERT_TRUE(formula->photo.has_value());
    EXPECT_FALSE(formula->photo->isEmpty());
    EXPECT_NEAR(formula->width, 0.85 * page()->width, 1e-6);
    // The box was asked for at x 700. With 85 percent of the page as its width it fits there only
    // on a page at least about 4667 wide, so on a narrower one x has to move left.
    EXPECT_LE(formula->x + formula->width, page()->width + 1e-6);
    FormulaConversion::answer = QStringLiteral("x=1");
    const NoteTextPtr small = prepared(QStringLiteral("x=1"));
    EXPECT_LT(small->width, 0.85 * page()->width) << "never enlarged";
}

// The organise menu's "数式として表示" on one text box: the typeset formula takes the box's
// place as one undo step; without math conversion the row is not offered.
TEST_F(EditorFormulaTest, TheOrganiseMenusFormulaRowTurnsATextBoxIntoItsFormula) {
    open(blankNotebook(1));
    const auto box = std::make_shared<NoteText>(QStringLiteral("x=1"), 0xFF000000, 100, 100,
                                                NoteTextOptions{.width = 120, .height = 40});
    page()->texts << box;
    EXPECT_FALSE(WritingObjectMenu::formulaLabel({box}, NotesAppearance::instance().mathConversion))
        << "math conversion is off";
    NotesAppearance::instance().mathConversion = true;
    EXPECT_EQ(WritingObjectMenu::formulaLabel({box}, true), WritingObjectMenu::kShowAsFormula);

    FormulaConversion::answer = QStringLiteral("x=1");
    const qsizetype undo = editor().undoHistory().undoEntries().size();
    testing_support::waitFor(editor().showObjectAsFormula(box));
    // Read through the test's own pointer: the box object itself turns into the formula, so
    // pointers held elsewhere still refer to it.
    EXPECT_TRUE(box->isFormula());
    EXPECT_EQ(box->mathSource, QStringLiteral("x=1"));
    EXPECT_TRUE(box->text.isEmpty());
    EXPECT_TRUE(box->photo.has_value());
    EXPECT_EQ(FormulaConversion::asked, 1);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), undo + 1);

    // Kept as text in the formula check: nothing changes.
    const auto plain = std::make_shared<NoteText>(QStringLiteral("y=2"), 0xFF000000, 100, 300,
                                                  NoteTextOptions{.width = 120, .height = 40});
    page()->texts << plain;
    FormulaConversion::answer = std::nullopt;
    testing_support::waitFor(editor().showObjectAsFormula(plain));
    EXPECT_FALSE(plain->isFormula());
    EXPECT_EQ(plain->text, QStringLiteral("y=2"));
    // Still the single step of the first box: a check that ends with the text kept must not leave
    // an empty undo step.
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), undo + 1);
}

}  // namespace notes::testing

namespace notes::testing {

// A corrected text keeps its words and changes its font: the canvas draws it again.
TEST(NoteObjectNodeFont, AChangedFontMakesTheNodeStale) {
    NotePage page;
    auto text = std::make_shared<NoteText>(QStringLiteral("十口"), 0xFF000000, 10, 10,
                                           NoteTextOptions{.fontFamily = QStringLiteral("Yomogi")});
    // The node takes in the look of the text as it is built, so it starts out up to date.
    NoteObjectNode node(page, text);
    EXPECT_FALSE(node.stale());
    // Changes the shared text without telling the node. stale() therefore has to compare the font
    // with the one it kept, as the words are the same.
    text->fontFamily = QStringLiteral("HinaMincho");
    EXPECT_TRUE(node.stale());
}

}  // namespace notes::testing
