/*
 * Exercises the eraser and the region fill in a real EditorScreenState with a store in a temporary
 * folder. The first fixture builds EraserContact itself, repeating the steps a contact takes
 * around it, and calls fillAt directly; the second sends stylus and touch strokes through the
 * canvas. A fill ends later than the call that starts it, so tests wait on its future or on
 * busy(), and some replace the filler through a static hook that must be emptied again. Results
 * are read from the page's ink and texts, the undo entries and the notices.
 */
#include "editor/ContactFactory.h"
#include "editor/EraserContact.h"
#include "editor/EditorScreenState.h"
#include "EditorNotices.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "design/TopSnackBar.h"
#include "documents/NoteActivity.h"
#include "documents/RenderNotePage.h"
#include "EditorInputFixture.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// Compared whole with the snack bar's text, so it has to follow each change of the editor's
// wording.
const QString kFillFailed = QStringLiteral("塗りつぶしを作成できませんでした。もう一度お試しください。");

// Gives 21 evenly spaced points, both ends included: from x 100 to x 500 they lie 20 apart. The
// default layer matches the first layer that open() gives its pages.
InkPtr line(QPointF from, QPointF to, double width = 3, const QString& layer = QStringLiteral("base")) {
    QList<QPointF> points;
    for (int i = 0; i <= 20; ++i)
        points << from + (to - from) * (i / 20.0);
    return std::make_shared<Ink>(points, 0xFF243C37u, width, InkOptions{.layerId = layer});
}

class EditorEraserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QString support = folder.path();
        store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [support] { return support; }});
        library = std::make_unique<Library>(LibraryOptions{.store = store, .activity = NoteActivity::factory()});
    }

    void TearDown() override {
        // The editor goes first, because it was handed plain pointers to the library and the
        // window that this fixture owns.
        editor_.reset();
        // The hook is static and would otherwise carry a test's filler over into the next test.
        EditorScreenState::setRegionFillerForTesting({});
        // The recent-activity writes run one after another: one more waits for the others.
        if (note_)
            testing_support::waitFor(activity().record(note_, note_->pages[0]));
    }

    // The cast relies on SetUp passing NoteActivity::factory(); with another kind of activity it
    // would give null, which is dereferenced here.
    NoteActivity& activity() { return *qobject_cast<NoteActivity*>(&library->activity()); }

    // A new editor in a window of its own (the notices of the last one are gone).
    EditorScreenState& open(int pages = 1) {
        // The old editor has to go before its window is replaced below. References returned by an
        // earlier open() are dead from here on.
        editor_.reset();
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        series::SeriesOverlay::attach(window.get());
        // Each page has "base" at index 0 and "upper" at index 1, and the tests reach the layers
        // by these positions.
        QList<NotePagePtr> list;
        for (int i = 0; i < pages; ++i)
            list << std::make_shared<NotePage>(NotePageOptions{
                .drawingLayers = {{QStringLiteral("base"), QStringLiteral("レイヤー1")},
                                  {QStringLiteral("upper"), QStringLiteral("レイヤー2")}}});
        note_ = std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = list});
        editor_ = std::make_unique<EditorScreenState>(EditorScreen{.notebook = note_, .library = library.get()},
                                                      window.get());
        return *editor_;
    }

    // An eraser contact as the stroke capture runs it: the ink record opened and filed at
    // pointer-down, a sweep from the last point at every sample, the empty record dropped
    // at pointer-up.
    void erase(EditorScreenState& editor, const QList<QPointF>& samples) {
        editor.tools().setTool(Tool::eraser);
        editor.pointerRouter().holdContact(1);
        // Must come before the contact is built, since building it already erases and the erased
        // ink is filed in this record.
        editor.undoHistory().openInkRecord(editor.page()->id);
        // The constructor erases at the first point, so a list of one sample is a complete tap and
        // the loop has nothing left to do.
        EraserContact contact(editor.pointerRouter().contacts().eraserView(), ContactStart{.point = samples.front(), .page = editor.page()});
        for (const QPointF& p : samples.mid(1))
            contact.move(PointerSample{.point = p});
        const std::shared_ptr<InkHistory> record = editor.undoHistory().closeInkRecord();
        // A closed record stays in the undo list even if nothing was erased, and would then be an
        // undo step without effect.
        if (record->isEmpty())
            editor.undoHistory().removeIfNewest(record);
        editor.pointerRouter().releaseContact();
    }

    // The texts of the top snack bars shown.
    QStringList notices() const { return notes::testing::topNotices(window.get()); }

    // Members are destroyed in reverse order: the editor before the window and the library, and
    // the folder after the store that writes into it.
    QTemporaryDir folder;
    std::shared_ptr<LocalStore> store;
    std::unique_ptr<Library> library;
    std::unique_ptr<QWidget> window;
    NotebookPtr note_;
    std::unique_ptr<EditorScreenState> editor_;
};

TEST_F(EditorEraserTest, AStrokeSweepRemovesTheTouchedStrokesOfTheActiveLayerInOneUndoStep) {
    EditorScreenState& editor = open();
    NotePage& page = *editor.page();
    page.drawingLayers[1].visible = false;
    const InkPtr far = line({100, 900}, {600, 900});
    const InkPtr hidden = line({100, 420}, {600, 420}, 3, QStringLiteral("upper"));
    page.ink = {line({100, 400}, {600, 400}), far, line({100, 410}, {600, 430}), hidden, line({150, 380}, {550, 440})};
    const QList<InkPtr> before = page.ink;

    // At x 300 the three strokes of the base layer lie at y 400, 418 and 402.5, so the part of the
    // sweep from 360 to 470 crosses them all. It crosses the hidden stroke at 420 too, while the
    // far one at 900 is out of reach.
    erase(editor, {{300, 300}, {300, 360}, {300, 470}, {310, 520}});
    EXPECT_EQ(page.ink, (QList<InkPtr>{far, hidden})) << "the stroke on a hidden layer stays";
    ASSERT_EQ(editor.undoHistory().undoEntries().size(), 1);

    // True undoes and false redoes. The strokes are compared by their points, so undo is free to
    // bring back other Ink objects as long as order and shape agree.
    editor.history(true);
    ASSERT_EQ(page.ink.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(page.ink[i]->points.items(), before[i]->points.items()) << "in their former order, " << i;
    editor.history(false);
    EXPECT_EQ(page.ink.size(), 2);
}

TEST_F(EditorEraserTest, AHiddenOrLockedActiveLayerIsNotErased) {
    const struct {
        bool visible;
        bool locked;
    } cases[] = {{false, false}, {true, true}, {false, true}};
    // The three cases are hidden, locked, and both at once, each tried in both eraser modes with a
    // new editor, so the undo list starts empty every time.
    for (const auto& c : cases) {
        for (const QString& mode : {QStringLiteral("stroke"), QStringLiteral("partial")}) {
            EditorScreenState& editor = open();
            // The mode is kept as text so that a failure can print it; erasingMode() turns it into
            // the value the tools take.
            editor.tools().setEraserMode(erasingMode(mode));
            NotePage& page = *editor.page();
            page.drawingLayers[0].visible = c.visible;
            page.drawingLayers[0].locked = c.locked;
            const InkPtr stroke = line({100, 400}, {600, 400});
            page.ink = {stroke};
            erase(editor, {{300, 300}, {300, 500}});
            // The lists hold pointers, so this asks for the very same stroke object and not just
            // an equal one.
            EXPECT_EQ(page.ink, QList<InkPtr>{stroke}) << c.visible << c.locked << mode.toStdString();
            EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty());
        }
    }
}

TEST_F(EditorEraserTest, APartialSweepCutsThroughTheMiddleOrAnEndAndOneUndoRestoresTheStroke) {
    // The stroke runs from x 100 to 500 and the eraser reaches 24 to each side. Cutting at 300
    // leaves one piece ending before 276 and one starting after 324. Cutting at an end leaves a
    // single piece, so both limits apply to it: for "end" it must stop before 476 and still start
    // at 100, hence the limit of 99.
    const struct {
        const char* name;
        QList<QPointF> sweep;
        int pieces;
        double firstEnd;    // the first piece ends left of this x
        double lastStart;   // the last piece starts right of this x
    } cases[] = {
        {"middle", {{300, 340}, {300, 460}}, 2, 300 - 24, 300 + 24},
        {"end", {{500, 340}, {500, 460}}, 1, 500 - 24, 100 - 1},
        {"start", {{100, 340}, {100, 460}}, 1, 500 + 1, 100 + 24},
    };
    for (const auto& c : cases) {
        EditorScreenState& editor = open();
        editor.tools().setEraserMode(EraserMode::partial);
        editor.tools().setPenWidth(12);  // radius 24
        NotePage& page = *editor.page();
        const InkPtr stroke = line({100, 400}, {500, 400});
        page.ink = {line({100, 800}, {500, 800}), stroke};

        erase(editor, c.sweep);
        // The extra one is the untouched stroke at y 800, which was listed first and has to remain
        // there.
        ASSERT_EQ(page.ink.size(), 1 + c.pieces) << c.name;
        EXPECT_EQ(page.ink[0]->points.first(), QPointF(100, 800)) << "the other stroke keeps its place";
        EXPECT_LT(page.ink[1]->points.last().x(), c.firstEnd) << c.name;
        EXPECT_GT(page.ink.last()->points.first().x(), c.lastStart) << c.name;
        for (qsizetype i = 1; i < page.ink.size(); ++i) {
            EXPECT_EQ(page.ink[i]->color(), stroke->color());
            EXPECT_EQ(page.ink[i]->width(), stroke->width());
        }
        ASSERT_EQ(editor.undoHistory().undoEntries().size(), 1) << c.name;

        editor.history(true);
        // Undo puts the whole stroke back at index 1, where its pieces were, rather than beside
        // them.
        ASSERT_EQ(page.ink.size(), 2) << c.name;
        EXPECT_EQ(page.ink[1]->points.items(), stroke->points.items()) << c.name;
    }
}

TEST_F(EditorEraserTest, APartialSweepNearAStrokeButClearOfItLeavesTheStrokeAsItWas) {
    EditorScreenState& editor = open();
    editor.tools().setEraserMode(EraserMode::partial);
    editor.tools().setPenWidth(12);  // radius 24: the widened stroke reaches 29.5, the cut 25.8
    NotePage& page = *editor.page();
    const InkPtr stroke = line({100, 400}, {500, 400});
    page.ink = {stroke};
    // Noted because comparing pointers alone would miss a stroke whose points were rewritten in
    // place.
    const qint64 revision = stroke->revision();

    // The sweep runs 28 below the stroke, between the two reaches of 25.8 and 29.5. The stroke is
    // thus near enough to be examined but too far away to be cut, and must not be replaced by a
    // rebuilt copy of itself.
    erase(editor, {{100, 428}, {500, 428}});
    EXPECT_EQ(page.ink, QList<InkPtr>{stroke});
    EXPECT_EQ(stroke->revision(), revision);
    EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty()) << "a contact that erased nothing leaves no undo entry";
}

TEST_F(EditorEraserTest, ATapErasesWhatLiesUnderThePoint) {
    for (const QString& mode : {QStringLiteral("stroke"), QStringLiteral("partial")}) {
        EditorScreenState& editor = open();
        editor.tools().setEraserMode(erasingMode(mode));
        NotePage& page = *editor.page();
        const InkPtr other = line({100, 600}, {500, 600});
        page.ink = {line({100, 400}, {500, 400}), other};

        // The stroke ends at x 500, so this tap at x 700 is 200 away from it.
        erase(editor, {{700, 400}});
        EXPECT_EQ(page.ink.size(), 2) << "nothing lies there";
        EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty());

        // Without a last point the sweep is the point itself.
        editor.undoHistory().openInkRecord(page.id);
        // A temporary that is gone after this statement, so the erasing has to work without a
        // single move(). The point lies 1 below the stroke.
        EraserContact(editor.pointerRouter().contacts().eraserView(), ContactStart{.point = {300, 401}, .page = editor.page()});
        if (mode == QLatin1String("stroke")) {
            EXPECT_EQ(page.ink, QList<InkPtr>{other});
        } else {
            // The two pieces take the place of the cut stroke, which moves the other stroke from
            // index 1 to index 2.
            ASSERT_EQ(page.ink.size(), 3) << "cut in two around the point";
            EXPECT_EQ(page.ink[2], other);
        }
        EXPECT_FALSE(editor.undoHistory().inkRecord()->isEmpty());
    }
}

// A page with a closed black rectangle from (200, 200) to (600, 600).
void drawRectangle(NotePage& page) {
    // Repeating the first corner closes the outline. With a width of 4 the ink covers 2 on each
    // side of the path, so the inside runs from 202 to 598 and is 396 across, the figures expected
    // of the picture.
    page.ink << std::make_shared<Ink>(QList<QPointF>{{200, 200}, {600, 200}, {600, 600}, {200, 600}, {200, 200}},
                                      0xFF000000u, 4.0);
}

TEST_F(EditorEraserTest, AFillInsideARectanglePlacesOnePictureOfTheRegion) {
    EditorScreenState& editor = open();
    NotePage& page = *editor.page();
    // The outline names no layer of its own. The picture is expected on the layer that is active
    // when the fill is made.
    page.activeLayerId = QStringLiteral("upper");
    drawRectangle(page);
    editor.tools().setTool(Tool::fill);
    editor.tools().setPenColor(0xFF2E7D32);
    // Read before the fill, because the picture should take the z that is next at this moment.
    const qint64 z = page.nextZ();

    QFuture<void> filling = editor.fillAt({400, 400});
    // Busy is set before fillAt() returns. That is what turns the second call away: it gets a
    // finished future at once instead of waiting its turn.
    EXPECT_TRUE(editor.busy());
    EXPECT_TRUE(editor.fillAt({400, 400}).isFinished()) << "a second fill waits for none";
    testing_support::waitFor(filling, 30000);
    EXPECT_FALSE(editor.busy());
    EXPECT_TRUE(notices().isEmpty());

    ASSERT_EQ(page.texts.size(), 1);
    // A fill is stored as a NoteText that carries a PNG photo and no text, so it lies among the
    // page's texts and not in its ink.
    const NoteText& picture = *page.texts[0];
    EXPECT_TRUE(picture.isPhoto());
    EXPECT_TRUE(picture.text.isEmpty());
    EXPECT_EQ(picture.color, 0xFF2E7D32u);
    EXPECT_EQ(picture.layerId(), QStringLiteral("upper"));
    EXPECT_EQ(picture.z(), z);
    // The inside of the rectangle, less the stroke's half width, within a pixel or two.
    EXPECT_NEAR(picture.x, 202, 3);
    EXPECT_NEAR(picture.y, 202, 3);
    EXPECT_NEAR(picture.width, 396, 4);
    EXPECT_NEAR(picture.height, 396, 4);
    // The picture's middle is worked out from its own size, since its resolution need not match
    // the page's. The colour compared includes alpha, so the fill must also be opaque.
    const QImage image = QImage::fromData(*picture.photo, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), 0xFF2E7D32u);
    // Drawn where the region is: the page's own render shows the colour inside the
    // rectangle and not outside it.
    const QImage rendered = QImage::fromData(testing_support::waitFor(renderNotePage(editor.page()), 30000), "PNG");
    // The pixel checks below use page coordinates directly and depend on this size. (230, 570) is
    // close to the lower left corner inside the outline; (190, 400) and (610, 610) are 10 beyond
    // it.
    ASSERT_EQ(rendered.size(), QSize(800, 1132));
    EXPECT_EQ(rendered.pixel(400, 400), 0xFF2E7D32u);
    EXPECT_EQ(rendered.pixel(230, 570), 0xFF2E7D32u);
    EXPECT_NE(rendered.pixel(190, 400), 0xFF2E7D32u);
    EXPECT_NE(rendered.pixel(610, 610), 0xFF2E7D32u);

    // One undo step, and the page written.
    ASSERT_EQ(editor.undoHistory().undoEntries().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(editor.saves().allSaved(), 10000);
    // The test never adds the notebook to the library itself; the editor does.
    EXPECT_TRUE(library->notebooks().contains(note_));
    editor.history(true);
    EXPECT_TRUE(editor.page()->texts.isEmpty());
    // Undoing changes the page again, so this waits for its save before the fixture and its folder
    // are taken down.
    QTRY_VERIFY_WITH_TIMEOUT(editor.saves().allSaved(), 10000);
}

TEST_F(EditorEraserTest, AFillWhosePageChangedMeanwhileAddsNothing) {
    const struct {
        const char* name;
        std::function<void(EditorScreenState&, NotePage&)> change;
    } cases[] = {
        {"another page", [](EditorScreenState& editor, NotePage&) { editor.changePage(1); }},
        {"a new stroke", [](EditorScreenState&, NotePage& page) { page.ink << line({10, 10}, {50, 50}); }},
        {"layer locked", [](EditorScreenState&, NotePage& page) { page.drawingLayers[0].locked = true; }},
        {"layer switched", [](EditorScreenState&, NotePage& page) { page.activeLayerId = QStringLiteral("upper"); }},
    };
    for (const auto& c : cases) {
        // Two pages, so that the first case has another one to go to.
        EditorScreenState& editor = open(2);
        // Kept as a shared pointer because editor.page() gives the other page once the first case
        // has switched.
        NotePagePtr first = editor.page();
        drawRectangle(*first);
        QFuture<void> filling = editor.fillAt({400, 400});
        // Made right after fillAt() returns, while the fill is still under way, so its result
        // arrives on a page that no longer matches the one it was started for.
        c.change(editor, *first);
        testing_support::waitFor(filling, 30000);
        EXPECT_TRUE(first->texts.isEmpty()) << c.name;
        // The second page is checked too: a late result must not land on the page that is shown by
        // then.
        EXPECT_TRUE(note_->pages[1]->texts.isEmpty()) << c.name;
        EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty()) << c.name;
        EXPECT_FALSE(editor.busy()) << c.name;
        EXPECT_TRUE(notices().isEmpty()) << c.name << ": dropped silently";
    }
}

TEST_F(EditorEraserTest, AFailingRenderOrFillShowsTheFailureAndNoRegionSaysNothing) {
    const struct {
        const char* name;
        bool pdfPage;  // a page of a background PDF that is not open: the render fails
        EditorScreenState::RegionFiller filler;
        bool fails;
    } cases[] = {
        {"render", true, {}, true},
        {"fill", false,
         [](const QByteArray&, quint32, double, double) {
             // Builds a future that has already failed. finish() completes it, and the future
             // shares the promise's state, so it stays valid after this local promise is gone.
             QPromise<std::optional<RegionFill>> promise;
             promise.start();
             promise.setException(RegionFillError());
             promise.finish();
             return promise.future();
         },
         true},
        {"no region", false,
         [](const QByteArray&, quint32, double, double) {
             // An empty optional means that no region was found. This is an ordinary outcome and
             // shows no notice, unlike an exception.
             return QtFuture::makeReadyFuture(std::optional<RegionFill>());
         },
         false},
    };
    for (const auto& c : cases) {
        // Set in every round because the hook is static; the empty filler of the render case
        // leaves the editor's own one in use.
        EditorScreenState::setRegionFillerForTesting(c.filler);
        EditorScreenState& editor = open();
        if (c.pdfPage)
            editor.page()->pdfPage = 1;
        drawRectangle(*editor.page());

        testing_support::waitFor(editor.fillAt({400, 400}), 30000);
        EXPECT_TRUE(editor.page()->texts.isEmpty()) << c.name;
        EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty()) << c.name;
        EXPECT_FALSE(editor.busy()) << c.name;
        EXPECT_EQ(notices(), c.fails ? QStringList{kFillFailed} : QStringList{}) << c.name;
    }
}

TEST_F(EditorEraserTest, AFillIsRefusedWhileBusyInReadingModeAndOnALockedLayer) {
    int fills = 0;
    EditorScreenState::setRegionFillerForTesting([&](const QByteArray&, quint32, double, double) {
        ++fills;
        return QtFuture::makeReadyFuture(std::optional<RegionFill>());
    });
    // One case each for a running task, for reading mode, and for an active layer that is not
    // visible.
    const std::function<void(EditorScreenState&)> refusals[] = {
        [](EditorScreenState& editor) { editor.setBusy(true); },
        [](EditorScreenState& editor) { editor.tools().setEditing(false); },
        [](EditorScreenState& editor) { editor.page()->drawingLayers[0].visible = false; },
    };
    for (const auto& refuse : refusals) {
        EditorScreenState& editor = open();
        refuse(editor);
        // Read after the refusal is set up, so it is true in the first case and false in the
        // others. A refused fill must leave it as it was.
        const bool busy = editor.busy();
        EXPECT_TRUE(editor.fillAt({400, 400}).isFinished());
        EXPECT_EQ(editor.busy(), busy);
    }
    // Runs whatever is still queued first, so that a fill that was merely put off would be counted
    // as well.
    testing_support::drainPostedEvents();
    EXPECT_EQ(fills, 0);
    EXPECT_TRUE(editor_->page()->texts.isEmpty());
}

TEST_F(EditorEraserTest, AFillOfAClosedEditorEndsWithoutTouchingIt) {
    EditorScreenState& editor = open();
    drawRectangle(*editor.page());
    // Shares ownership, so the page can still be looked at after the editor has gone.
    const NotePagePtr page = editor.page();
    QFuture<void> filling = editor.fillAt({400, 400});
    // Destroyed with the fill under way. The future must still finish, and the editor reference
    // must not be used any more.
    editor_.reset();
    testing_support::waitUntil([&] { return filling.isFinished(); }, 30000);
    EXPECT_TRUE(filling.isFinished());
    EXPECT_TRUE(page->texts.isEmpty());
}

}  // namespace

// Through the canvas's handlers, as a stylus or a finger reaches the editor.
class EditorEraserContactTest : public notes::testing::EditorInputFixture {};

TEST_F(EditorEraserContactTest, AnEraserContactIsOneUndoStepAndATapErasesUnderThePoint) {
    EditorScreenState& editor = open(blankNotebook());
    editor.chooseTool(Tool::eraser);
    NotePage& page = *editor.page();
    // The qualified name picks this file's Ink builder. Inside this fixture a plain line() gives
    // the path of samples that stroke() takes.
    const InkPtr far = ::line({100, 900}, {600, 900});
    page.ink = {::line({100, 400}, {600, 400}), far, ::line({100, 410}, {600, 430}), ::line({150, 380}, {550, 440})};

    // The time that stroke() returns is carried along, and each following contact starts 500 after
    // it.
    double ms = stroke(Kind::Stylus, line({300, 300}, {300, 520}), 1000);
    EXPECT_EQ(page.ink, QList<InkPtr>{far});
    ASSERT_EQ(editor.undoHistory().undoEntries().size(), 1);
    EXPECT_FALSE(editor.pointerRouter().contactPointer());

    // A sweep over nothing leaves no entry; a tap takes the stroke under it.
    ms = stroke(Kind::Stylus, line({700, 200}, {700, 300}), ms + 500);
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), 1);
    // A single sample 1 below the far stroke, which lies at y 900.
    ms = stroke(Kind::Stylus, {{350, 901}}, ms + 500);
    EXPECT_TRUE(page.ink.isEmpty());
    ASSERT_EQ(editor.undoHistory().undoEntries().size(), 2);

    // The first undo returns the far stroke and the second the three swept ones, which makes four
    // again.
    editor.history(true);
    editor.history(true);
    EXPECT_EQ(page.ink.size(), 4);
}

TEST_F(EditorEraserContactTest, AFillToolContactPlacesThePicture) {
    EditorScreenState& editor = open(blankNotebook());
    editor.tools().setPenColor(0xFF1565C0);
    editor.chooseTool(Tool::fill);
    NotePage& page = *editor.page();
    page.ink << std::make_shared<Ink>(QList<QPointF>{{200, 200}, {600, 200}, {600, 600}, {200, 600}, {200, 200}},
                                      0xFF000000u, 4.0);

    stroke(Kind::Touch, {{400, 400}}, 1000);
    EXPECT_TRUE(editor.busy());
    // The touch only starts the fill, so the picture can be looked for once busy() has cleared.
    QTRY_VERIFY_WITH_TIMEOUT(!editor.busy(), 30000);
    ASSERT_EQ(page.texts.size(), 1);
    EXPECT_EQ(page.texts[0]->color, 0xFF1565C0u);
    EXPECT_NEAR(page.texts[0]->x, 202, 3);
    QTRY_VERIFY_WITH_TIMEOUT(editor.saves().allSaved(), 10000);
}

TEST_F(EditorEraserContactTest, WhileAFillRunsASecondFillAndAPenStrokeAreRefused) {
    EditorScreenState& editor = open(blankNotebook());
    int fills = 0;
    // Shared because the hook is a copyable function while a QPromise can only be moved. The test
    // keeps its own hold on it to end the fill when it chooses.
    auto held = std::make_shared<QPromise<std::optional<RegionFill>>>();
    EditorScreenState::setRegionFillerForTesting([&fills, held](const QByteArray&, quint32, double, double) {
        // The promise is started on the first call alone. A second call would raise the count,
        // which is checked below.
        if (++fills == 1)
            held->start();
        return held->future();
    });
    editor.chooseTool(Tool::fill);
    NotePage& page = *editor.page();
    page.ink << std::make_shared<Ink>(QList<QPointF>{{200, 200}, {600, 200}, {600, 600}, {200, 600}, {200, 200}},
                                      0xFF000000u, 4.0);

    double ms = stroke(Kind::Touch, {{400, 400}}, 1000);
    // The page is rendered before the filler is called, so this waits for the call. From then on
    // the editor stays busy until the held promise is finished.
    QTRY_VERIFY_WITH_TIMEOUT(fills == 1, 30000);
    ASSERT_TRUE(editor.busy());
    ms = stroke(Kind::Touch, {{300, 300}}, ms + 500);
    editor.chooseTool(Tool::pen);
    ms = stroke(Kind::Stylus, line({100, 800}, {500, 800}), ms + 500);
    // Lets queued events run before the checks, so a fill or stroke that was only delayed would
    // show up.
    testing_support::drainPostedEvents();
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(page.ink.size(), 1) << "no stroke while the fill runs";

    // The result has to be added before finish(). Being empty, it ends the fill without a picture
    // or an undo step.
    held->addResult(std::optional<RegionFill>());
    held->finish();
    QTRY_VERIFY_WITH_TIMEOUT(!editor.busy(), 10000);
    EXPECT_TRUE(page.texts.isEmpty());
    EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty());
    // The hook refers to the local counter, so it is emptied before that goes out of scope; the
    // first fixture's TearDown does not run for this class.
    EditorScreenState::setRegionFillerForTesting({});
}
