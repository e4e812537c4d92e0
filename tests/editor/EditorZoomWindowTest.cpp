// The writing zoom window: its region and placement, pen strokes written in its strip
// (one undo step each, saved, rendered once after the save), what it refuses, the left
// hand and reading mode; and the zoom's pen input driven on its view alone.

#include "EditorInputFixture.h"

#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "design/NotesHapticSlider.h"
#include "editor/EditorAids.h"
#include "editor/EditorDocument.h"
#include "OnePageDocument.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorHistory.h"
#include "editor/EditorTools.h"
#include "editor/LiveInkLayer.h"
#include "editor/PageCanvas.h"
#include "editor/WritingZoom.h"
#include "editor/WritingZoomWindow.h"
#include "shell/NotesAppearance.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <cmath>
#include <cstdlib>

using namespace notes;
using namespace notes::testing;

namespace {

// Checks the static geometry functions with no widget at all. The numbers hang together through
// one magnification of 2.5: the window is the region's width times 2.5, so 376 / 2.5 = 150.4 on
// the narrow screen and 580 / 2.5 = 232 on the wide one. A change to one constant shows up in
// several of these expectations.
TEST(WritingZoomGeometry, TheRegionAndWindowFollowTheScreenAndStayInThePage) {
    const QSizeF page(800, 1132);
    // A 400 px screen: a window 376 wide, a region 150.4 x 64, a strip 160 high.
    EXPECT_EQ(WritingZoomGeometry::windowWidth(400), 376);
    // The 400 px window width is the screen less 12 px on both sides, and the region's width
    // follows from it, while its height stays 64 page units on both screens.
    const QRectF narrow = WritingZoomGeometry::region(QPointF(40, 100), 400, page);
    EXPECT_NEAR(narrow.width(), 150.4, 1e-9);
    EXPECT_EQ(narrow.height(), 64);
    EXPECT_NEAR(narrow.height() * 376 / narrow.width(), 160, 1e-9);
    // A wide screen: (40, 100, 272, 164).
    EXPECT_EQ(WritingZoomGeometry::region(QPointF(40, 100), 1280, page), QRectF(40, 100, 232, 64));
    // Origins outside the page are clamped into it.
    EXPECT_EQ(WritingZoomGeometry::region(QPointF(-50, 5000), 1280, page), QRectF(0, 1132 - 64, 232, 64));
    // "次の行" on the last line clamps to the page bottom.
    const QRectF last(300, 1100 - 64, 232, 64);
    // The last two arguments are the new left and top, not distances to move by: the left edge
    // goes from 300 to 0. The asked top is 1036 + 51.2 = 1087.2, past the highest allowed 1132 -
    // 64 = 1068, so 1068 comes back.
    EXPECT_EQ(WritingZoomGeometry::shifted(last, page, 0, last.top() + 0.8 * 64), QRectF(0, 1132 - 64, 232, 64));
    // Right-handed 12 px from the right edge, left-handed from the left, 84 above the inset.
    EXPECT_EQ(WritingZoomGeometry::pane(QSizeF(1280, 800), 0, false, 200), QRectF(1280 - 12 - 580, 800 - 84 - 200, 580, 200));
    // With the left hand the pane starts at 12, where the right-handed one starts at 1280 - 12 -
    // 580 = 688.
    EXPECT_EQ(WritingZoomGeometry::pane(QSizeF(1280, 800), 0, true, 200).left(), 12);
}

// Saves coming faster than the page renders: the window renders one page at a time and,
// of the requests made meanwhile, only the last, on the page as it is by then.
TEST(WritingZoomWindowRenders, SavesDuringARenderingWaitForItAndOnlyTheLastIsRendered) {
    // The window stands alone here with empty handlers, so the revision counter and the page below
    // are the test's own and no editor asks for renderings in between.
    WritingZoomWindow window{WritingZoomWindowHandlers{}};
    window.setFixedWidth(580);
    const NotePagePtr page = std::make_shared<NotePage>();
    WritingZoomWindowContent content;
    content.page = page;
    content.region = QRectF(40, 100, 232, 64);
    // The three requests are made without returning to the event loop. The content holds the page
    // by shared pointer, so the stroke appended just before the third request is on the same page
    // object that the first two requests named.
    for (qint64 revision = 1; revision <= 3; ++revision) {
        if (revision == 3)
            page->ink.append(std::make_shared<Ink>(QList<QPointF>{{60, 130}, {240, 130}}, 0xFF000000u, 8.0));
        content.revision = revision;
        window.setContent(content);
    }
    // The two counters differ on purpose: renderCount() goes up with each request,
    // renderingsStarted() with the work really begun. Three requests against one start is what
    // shows that the later ones were held back.
    EXPECT_EQ(window.renderCount(), 3);
    EXPECT_EQ(window.renderingsStarted(), 1) << "the later saves wait for the first rendering";
    // The point (150, 130) is the middle of the stroke, which runs from x 60 to 240 at y 130. It
    // is read in page coordinates, without taking off the region's origin (40, 100). A null image
    // counts as not shown yet, which lets the wait below poll from the start.
    const auto strokeShown = [&] {
        const QImage& image = window.background();
        return !image.isNull() && qGray(image.pixel(150, 130)) < 100;
    };
    ASSERT_TRUE(testing_support::waitUntil(strokeShown)) << "the last request's rendering holds the stroke";
    EXPECT_EQ(window.renderingsStarted(), 2) << "the second request gave way to the third";
    // Running what is still posted gives a surplus third rendering the chance to start, so the
    // repeated count of 2 means that none was pending.
    testing_support::drainPostedEvents();
    EXPECT_EQ(window.renderingsStarted(), 2);
    EXPECT_TRUE(strokeShown());

    // A save after the renderings ended starts one at once.
    content.revision = 4;
    // The page has not changed since the last rendering. The new revision alone has to start
    // another one, and with nothing running it must not wait.
    window.setContent(content);
    EXPECT_EQ(window.renderingsStarted(), 3);
}

// The zoom on its view alone: a notebook of one page, the tools, and an editor of switches
// and counters.
struct FakeZoomEditor {
    // The callbacks capture this object and read its switches when they are called, so a test can
    // flip a switch after construction and the next pen-down sees it. Callbacks with nothing to
    // count return neutral values, such as a null recording, and the zoom has to work with those.
    FakeZoomEditor() {
        document = notes::testing::onePageDocument(notebook);
        tools.setTool(Tool::pen);
        tools.setPenColor(0xFF2040C0);
        tools.setPenWidth(3);
        zoom = std::make_unique<WritingZoom>(
            WritingZoomView{.host = host,
                            .document = *document,
                            .tools = tools,
                            .pointersDown = [this] { return pointersDown; },
                            .rejectPalm = [this](const series::PointerEvent&) { return palm; },
                            .saveRevision = [] { return qint64(0); },
                            .liveRepaint = []() -> RepaintCounter* { return nullptr; },
                            .change = [](const std::function<void()>& change) {
                                // The change is run on the spot, without the editor's own
                                // bookkeeping around it. The check matters because calling an
                                // empty std::function throws.
                                if (change)
                                    change();
                            },
                            .notice = [this](const QString& text) { notices << text; },
                            .aidContactActive = [this] { return aidHeld; },
                            .busy = [this] { return busy; },
                            .audioReview = [this] { return audioReview; },
                            .stylusOnly = [this] { return stylusOnly; },
                            .leftHanded = [] { return false; },
                            .sample =
                                [](const series::PointerEvent& event) {
                                    // The raw pressure is handed through unshaped, which is why a
                                    // test can expect the stroke's pressures to equal the ones it
                                    // sent, 0.25 and 0.75.
                                    return WritingZoomSample{.widthPressure = event.pressure};
                                },
                            .checkpointInk = [this] { ++checkpoints; },
                            .addInk = [this](const InkPtr& ink) { document->page()->ink.append(ink); },
                            .finishInkCheckpoint = [this](bool cancel) { finishes << cancel; },
                            .persistLater = [this] { ++persists; },
                            .recording = []() -> EditorRecording* { return nullptr; },
                            .handwriting = []() -> EditorHandwriting* { return nullptr; }},
            nullptr);
    }

    // Builds a sample without phase or position, because the zoom's down, move and up are separate
    // calls, and down and move take the point as an argument of their own. The pointer number 7 is
    // fixed so that tests can check which pointer holds the stroke.
    static series::PointerEvent sample(series::PointerKind kind = series::PointerKind::Stylus, double pressure = 0.5) {
        series::PointerEvent event;
        event.pointer = 7;
        event.kind = kind;
        event.pressure = pressure;
        return event;
    }

    QWidget host;
    NotebookPtr notebook;
    std::unique_ptr<EditorDocument> document;
    EditorTools tools;
    // Declared after the host, the document and the tools it was given, because members are
    // destroyed in reverse order and the zoom therefore goes before them.
    std::unique_ptr<WritingZoom> zoom;
    bool pointersDown = false, palm = false, aidHeld = false, busy = false, audioReview = false, stylusOnly = false;
    QStringList notices;
    int checkpoints = 0;
    // Keeps the cancel argument of the finished checkpoints in order, so a test sees how a stroke
    // ended as well as how many did: {false, true} is one kept stroke and then one cancelled.
    QList<bool> finishes;
    int persists = 0;
};

// Follows one stroke through the order of calls the zoom has to keep: a checkpoint at pen-down,
// before any ink joins the page, then the ink, the end of the checkpoint and the delayed save at
// pen-up. The points go in as page coordinates and come out unchanged, since turning strip
// positions into page positions happens before the zoom is called.
TEST(WritingZoomTest, AStrokeGoesThroughTheInkRecordAndIsSavedOnceTheWindowLiftsACancelledOneIsTakenBack) {
    FakeZoomEditor e;
    e.zoom->down(FakeZoomEditor::sample(series::PointerKind::Stylus, 0.25), QPointF(30, 30));
    EXPECT_EQ(e.checkpoints, 1);
    ASSERT_TRUE(e.zoom->zoomPaneInk());
    EXPECT_EQ(e.zoom->zoomPanePointer(), 7);
    e.zoom->move(FakeZoomEditor::sample(series::PointerKind::Stylus, 0.75), QPointF(60, 40));
    // The stroke is held before pen-up because the zoom lets go of it there. Comparing the page's
    // list with this pointer then shows that the very same object joined the page, not a copy.
    const InkPtr stroke = e.zoom->zoomPaneInk();
    EXPECT_EQ(stroke->points.items(), (QList<QPointF>{{30, 30}, {60, 40}}));
    EXPECT_EQ(stroke->pressures.items(), (QList<double>{0.25, 0.75}));
    EXPECT_EQ(stroke->color(), 0xFF2040C0u);
    EXPECT_EQ(stroke->width(), 3);
    e.zoom->up(FakeZoomEditor::sample(), false);
    EXPECT_EQ(e.document->page()->ink, (QList<InkPtr>{stroke}));
    EXPECT_EQ(e.finishes, (QList<bool>{false}));
    EXPECT_EQ(e.persists, 1);
    EXPECT_FALSE(e.zoom->writing());

    e.zoom->down(FakeZoomEditor::sample(), QPointF(30, 30));
    e.zoom->up(FakeZoomEditor::sample(), true);
    EXPECT_EQ(e.document->page()->ink.size(), 1) << "the cancelled stroke never joins the page";
    // A cancelled stroke still closes the checkpoint it opened, with true, while the save count
    // stays at 1 because nothing was added that needs saving.
    EXPECT_EQ(e.finishes, (QList<bool>{false, true}));
    EXPECT_EQ(e.persists, 1);
}

// Runs the refusals from a table. Two things must hold in all of them: no stroke starts, and no
// checkpoint is taken, so a refused pen-down leaves no trace in the undo history.
TEST(WritingZoomTest, APenDownIsRefusedWhileAnythingElseHoldsTheEditorAndAnotherToolOnlyHearsWhy) {
    struct Case {
        const char* why;
        std::function<void(FakeZoomEditor&)> set;
        // The pen is the default. The palm and the stylus-only case need a touch instead, since
        // they concern contacts that are not the pen.
        series::PointerKind kind = series::PointerKind::Stylus;
    };
    const Case cases[] = {
        {"a pointer on the canvas", [](FakeZoomEditor& e) { e.pointersDown = true; }},
        {"a held drafting aid", [](FakeZoomEditor& e) { e.aidHeld = true; }},
        {"busy", [](FakeZoomEditor& e) { e.busy = true; }},
        {"an audio review", [](FakeZoomEditor& e) { e.audioReview = true; }},
        {"a palm", [](FakeZoomEditor& e) { e.palm = true; }, series::PointerKind::Touch},
        {"a finger while only the stylus writes", [](FakeZoomEditor& e) { e.stylusOnly = true; },
         series::PointerKind::Touch},
        {"the eraser", [](FakeZoomEditor& e) { e.tools.setTool(Tool::eraser); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh editor for each case keeps one case's switch from causing the refusal in the
        // next.
        FakeZoomEditor e;
        c.set(e);
        e.zoom->down(FakeZoomEditor::sample(c.kind), QPointF(30, 30));
        EXPECT_FALSE(e.zoom->writing());
        EXPECT_EQ(e.checkpoints, 0);
        // The notice is expected for the eraser and must be absent in the other cases, which are
        // refused silently. The string_view makes this a comparison of text; two plain character
        // pointers would be compared by address.
        EXPECT_EQ(e.notices.contains(WritingZoom::kPenNotice), c.why == std::string_view("the eraser"));
    }
}

// A repaint of part of the page box shows the frame exactly as a whole paint does: inside
// the region, across its outline, at a corner and away from it.
TEST(WritingFocusPainter, APartialRepaintMatchesTheWholeFrame) {
    const QSizeF page(800, 1132);
    // The box is exactly half the page, so the region (40, 100, 232, 64) lies at (20, 50, 116, 32)
    // in the box. The clips further down are chosen around that rectangle.
    const QSizeF box(400, 566);
    WritingFocusPainter frame;
    frame.set(QRectF(40, 100, 232, 64), page, box, QColor(0x3d, 0x6f, 0xe0));
    // The box may lie on the device at a fraction of a pixel.
    const auto paint = [&](const QRect& clip, QPointF offset) {
        QImage image(box.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        series::CanvasPaintContext context;
        context.deviceScale = 1;
        // A null clip stands for the whole paint. The clip is set before the painter is moved, so
        // it is in device pixels, while localClip has to be in the frame's own coordinates and is
        // moved back: a clip starting at (60, 60) with the offset (0.37, 0.61) starts at (59.63,
        // 59.39) there.
        if (!clip.isNull()) {
            painter.setClipRect(clip);
            context.localClip = QRectF(clip).translated(-offset);
        }
        painter.translate(offset);
        frame.paint(painter, context);
        painter.end();
        return image;
    };
    // With the frame's corner at (20, 50): the first clip is wholly inside, the second crosses the
    // top and left edges, the third sits tightly on the corner, the fourth is far outside, and the
    // last is the whole box given as a clip.
    const QRect cases[] = {QRect(60, 60, 30, 12), QRect(15, 45, 30, 20), QRect(18, 48, 6, 6),
                           QRect(200, 300, 40, 40), QRect(0, 0, 400, 566)};
    for (const QPointF offset : {QPointF(0, 0), QPointF(0.37, 0.61)}) {
        const QImage whole = paint(QRect(), offset);
        for (const QRect& clip : cases) {
            SCOPED_TRACE(clip.x() + offset.x());
            // The comparison covers the clip's own pixels, because outside it the partial image is
            // still the white it was filled with.
            EXPECT_EQ(paint(clip, offset).copy(clip), whole.copy(clip));
        }
    }
}

class EditorZoomWindowTest : public EditorInputFixture {
protected:
    // Opens a blank notebook and turns the zoom on. The check in here is non-fatal, since
    // googletest's ASSERT macros need a function returning void, so a caller has to assert the
    // pointer itself before using it.
    WritingZoomWindow* openWindow() {
        open(blankNotebook());
        editor().writingZoom().toggle();
        WritingZoomWindow* window = editor().writingZoom().window();
        EXPECT_TRUE(window && window->isVisible());
        return window;
    }
    // A made-up event on the strip at a strip position.
    series::PointerEvent stripEvent(series::PointerKind kind, series::PointerPhase phase, QPointF at, double ms,
                                    qint64 pointer = 31) {
        series::PointerEvent e;
        e.pointer = pointer;
        e.kind = kind;
        e.phase = phase;
        e.position = at;
        // Timestamps are in microseconds, so 6008 ms becomes 6008000.
        e.timestamp = qint64(ms * 1000);
        e.pressure = 0.5;
        e.pressureMin = 0;
        e.pressureMax = 1;
        return e;
    }
    // Sends a whole stroke straight to the strip, one sample every 8 ms from 6000 ms. The list
    // must not be empty. The lift repeats the last point: two points give a down at the first, a
    // move to the second and an up at the second.
    void write(WritingZoomWindow* window, const QList<QPointF>& points, bool cancel = false,
               series::PointerKind kind = series::PointerKind::Stylus) {
        WritingZoomStrip* strip = window->strip();
        double ms = 6000;
        auto send = [&](series::PointerPhase phase, QPointF at) {
            series::PointerEvent e = stripEvent(kind, phase, at, ms);
            strip->onPointer(e);
            ms += 8;
        };
        send(series::PointerPhase::Down, points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            send(series::PointerPhase::Move, points[i]);
        send(cancel ? series::PointerPhase::Cancel : series::PointerPhase::Up, points.last());
    }
};

// Takes one stroke through the real editor and checks what must not happen while the pen is down
// (renderings, a moving region, a closing window) against what must happen exactly once after it
// lifts.
TEST_F(EditorZoomWindowTest, AStrokeInTheStripIsOneUndoStepOnThePageRenderedOnceAfterItsSave) {
    WritingZoomWindow* window = openWindow();
    ASSERT_TRUE(window);
    const QRectF region = editor().writingZoom().region();
    EXPECT_EQ(window->width(), int(WritingZoomGeometry::windowWidth(editor().width())));
    // The frame on the page marks the region.
    ASSERT_TRUE(canvas().writingFocus());
    EXPECT_EQ(canvas().writingFocus()->region(), region);
    // Opening the window has its own requests behind it, so the counts below are taken relative to
    // this one.
    const int renders = window->renderCount();
    const double s = window->strip()->scale();
    EXPECT_NEAR(s, WritingZoomGeometry::kMagnification, 1e-9);

    WritingZoomStrip* strip = window->strip();
    series::PointerEvent down = stripEvent(series::PointerKind::Stylus, series::PointerPhase::Down, QPointF(25, 50), 6000);
    strip->onPointer(down);
    ASSERT_TRUE(editor().writingZoom().zoomPaneInk());
    EXPECT_FALSE(window->horizontalSlider()->isEnabled()) << "the sliders wait for the pen";
    for (int i = 1; i <= 5; ++i) {
        series::PointerEvent move = stripEvent(series::PointerKind::Stylus, series::PointerPhase::Move,
                                               QPointF(25 + 20 * i, 50), 6000 + 8 * i);
        strip->onPointer(move);
    }
    EXPECT_EQ(window->renderCount(), renders) << "no page render during the stroke";
    // The region and the close button do not act meanwhile.
    EXPECT_TRUE(window->press(WritingZoomWindow::kNext));
    // The press is delivered, as its true result shows, yet the region keeps its place. If it
    // moved mid-stroke, the strip's later positions would map to another part of the page than the
    // earlier ones.
    EXPECT_EQ(editor().writingZoom().region(), region);
    EXPECT_TRUE(window->press(WritingZoomWindow::kClose));
    EXPECT_TRUE(editor().writingZoom().zoomPaneOpen());
    series::PointerEvent up = stripEvent(series::PointerKind::Stylus, series::PointerPhase::Up, QPointF(125, 50), 6100);
    strip->onPointer(up);

    ASSERT_EQ(page()->ink.size(), 1);
    const InkPtr stroke = page()->ink[0];
    // Six points are the down and the five moves. The up repeats the last move's position (125,
    // 50) and adds none.
    EXPECT_EQ(stroke->points.size(), 6);
    // A strip position becomes a page position by dividing by the scale and adding the region's
    // origin. At 2.5, the strip point (25, 50) lies 10 right of and 20 below the region's corner.
    EXPECT_NEAR(stroke->points[0].x(), region.left() + 25 / s, 1e-9);
    EXPECT_NEAR(stroke->points[0].y(), region.top() + 50 / s, 1e-9);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);
    EXPECT_EQ(window->renderCount(), renders + 1) << "one render after the save";
    EXPECT_TRUE(window->horizontalSlider()->isEnabled());

    // A cancelled stroke leaves nothing, not even an undo entry.
    write(window, {QPointF(30, 30), QPointF(60, 40)}, true);
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);

    // The buttons move the region by four fifths of it; "次の行" goes back to the left edge.
    window->press(WritingZoomWindow::kNext);
    EXPECT_NEAR(editor().writingZoom().region().left(), region.left() + 0.8 * region.width(), 1e-9);
    window->press(WritingZoomWindow::kPrevious);
    EXPECT_NEAR(editor().writingZoom().region().left(), region.left(), 1e-9);
    window->press(WritingZoomWindow::kNextLine);
    // The top moves down by 0.8 * 64 = 51.2 page units, which leaves a fifth of the old region in
    // view, and the left edge goes to 0 wherever the region stood before.
    EXPECT_EQ(editor().writingZoom().region().topLeft(), QPointF(0, region.top() + 0.8 * 64));
    window->press(WritingZoomWindow::kClose);
    EXPECT_FALSE(editor().writingZoom().zoomPaneOpen());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(canvas().writingFocus());
}

TEST_F(EditorZoomWindowTest, OtherToolsAndACanvasContactWriteNothing) {
    WritingZoomWindow* window = openWindow();
    ASSERT_TRUE(window);
    editor().chooseTool(Tool::eraser);
    write(window, {QPointF(30, 30), QPointF(60, 40)});
    EXPECT_TRUE(page()->ink.isEmpty());
    EXPECT_TRUE(notices().contains(WritingZoom::kPenNotice));

    // A finger on the canvas: the window's pen-down is ignored.
    editor().chooseTool(Tool::pen);
    series::testing::PointerScript& s = script();
    s.setTime(5000);
    // This contact stays down while the whole window stroke is offered, and is lifted before the
    // marker stroke, which would otherwise be refused for the same reason.
    s.touchDown(1, toCanvas(QPointF(400, 600)));
    write(window, {QPointF(30, 30), QPointF(60, 40)});
    EXPECT_FALSE(editor().writingZoom().zoomPaneInk());
    s.wait(16);
    s.touchUp(1, toCanvas(QPointF(400, 600)));
    // Counted afresh because the finger's own contact with the canvas may leave ink. The marker
    // check then needs just one stroke more than this.
    const qsizetype written = page()->ink.size();
    // A marker stroke is kept.
    editor().chooseTool(Tool::marker);
    write(window, {QPointF(30, 30), QPointF(60, 40)});
    ASSERT_EQ(page()->ink.size(), written + 1);
    EXPECT_TRUE(page()->ink.last()->marker());
}

// The strip and the page canvas draw the window's stroke through one cache. Each,
// repainted only where it asks after every sample, shows what a whole repaint of it shows;
// the cache goes with the stroke when it ends and when it is cancelled.
// Pixels whose channels differ by more than 8 (anti-aliasing rounds a little differently
// under a clip).
qsizetype differingPixels(const QImage& a, const QImage& b) {
    // Images of different size can't be compared pixel by pixel, so they count as wholly
    // different. The minimum of 1 keeps an empty first image from passing as equal to a filled
    // one.
    if (a.size() != b.size())
        return std::max<qsizetype>(1, qsizetype(a.width()) * a.height());
    qsizetype count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // A difference of 8 in a channel still passes and 9 counts. Alpha is left out; the
            // images compared here start from opaque black.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
                std::abs(qBlue(p) - qBlue(q)) > 8)
                ++count;
        }
    return count;
}

// Keeps two images up to date from the recorded update rectangles alone and compares them with
// full repaints. An update rectangle that is too small would leave stale pixels in the kept image
// and fail the comparison.
TEST_F(EditorZoomWindowTest, StripAndCanvasDrawTheStrokeThroughOneCacheDroppedAtItsEnd) {
    WritingZoomWindow* window = openWindow();
    ASSERT_TRUE(window);
    // The page's picture has come, as it has a moment after the window opens: the strip
    // lays the stroke's pieces on it.
    for (int turn = 0; turn < 3 && window->background().isNull(); ++turn) {
        // The wait lets the worker threads finish, and the event loop then delivers their results
        // to this thread. The turns are limited, so a picture that never comes fails the assertion
        // below instead of hanging the test.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(window->background().isNull());
    WritingZoomStrip* strip = window->strip();
    const auto shown = [](series::CanvasHost& host) {
        QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        host.render(&image);
        return image;
    };
    // The finished stroke comes first and the cancelled one second, under different pointer
    // numbers. One stroke on the page at the very end therefore means that the cancelled one added
    // nothing.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "finished");
        double ms = 6000;
        series::PointerEvent down = stripEvent(series::PointerKind::Stylus, series::PointerPhase::Down,
                                               QPointF(20, 80), ms, cancel ? 41 : 40);
        strip->onPointer(down);
        ASSERT_TRUE(editor().writingZoom().zoomPaneInk());
        LiveInkLayer* onStrip = strip->liveLayer();
        auto* onCanvas = dynamic_cast<LiveInkLayer*>(canvas().windowStrokeNode());
        ASSERT_TRUE(onStrip && onCanvas);
        EXPECT_EQ(&onStrip->cache(), &onCanvas->cache());
        // A weak pointer watches the cache without keeping it alive. Once it has expired after the
        // stroke, neither the strip, the canvas nor anything else still holds the cache.
        const std::weak_ptr<const LiveInkCache> shared = onStrip->sharedCache();

        // Both starting images are taken with the pen already down, and the recorded updates are
        // cleared afterwards, so what follows is built from the moves' own updates.
        QImage onStripShown = shown(*strip);
        QImage onCanvasShown = shown(canvas());
        strip->setRecordUpdates(true);
        canvas().setRecordUpdates(true);
        strip->clearRecordedUpdates();
        canvas().clearRecordedUpdates();
        // Plays the part of the window system: gathers the rectangles asked for since the last
        // call, forgets them, and repaints just those into the kept image.
        const auto repaint = [](series::CanvasHost& host, QImage& image) {
            QRegion dirty;
            for (const QRect& rect : host.recordedUpdates())
                dirty += rect;
            // QWidget::render puts the corner of the region's bounding rectangle at the given
            // offset, so passing that same corner keeps the pixels in place. The empty case has to
            // be skipped, because render takes an empty region to mean the whole widget, and that
            // would hide a missing update.
            host.clearRecordedUpdates();
            if (!dirty.isEmpty())
                host.render(&image, dirty.boundingRect().topLeft(), dirty);
        };
        // The wave runs from x 20 to 20 + 200 * 1.6 = 340 and swings 40 px around y 80. The
        // pressure varies between 0.2 and 0.8, so the line's width can change along the way. The
        // length matters too: the cache must end up with at least two pictures for the joins
        // between them to be tested.
        for (int i = 1; i <= 200; ++i) {
            const QPointF at(20 + i * 1.6, 80 + 40 * std::sin(i * 0.2));
            series::PointerEvent move = stripEvent(series::PointerKind::Stylus, series::PointerPhase::Move, at,
                                                   ms += 8, down.pointer);
            move.pressure = 0.5 + 0.3 * std::sin(i * 0.1);
            strip->onPointer(move);
            repaint(*strip, onStripShown);
            repaint(canvas(), onCanvasShown);
        }
        ASSERT_GE(onStrip->cache().pictures().size(), 2);
        // Drawn again whole, each shows what its repaints after every sample left.
        onStrip->markNeedsPaint();
        EXPECT_EQ(differingPixels(onStripShown, shown(*strip)), 0);
        EXPECT_EQ(differingPixels(onCanvasShown, shown(canvas())), 0);
        // The strip draws its picture and the live layer itself; the host's own pass over
        // the same nodes (taken while a frame is held) shows the same.
        strip->holdFrame(true);
        EXPECT_EQ(differingPixels(onStripShown, shown(*strip)), 0) << "the host's pass";
        strip->holdFrame(false);
        strip->setRecordUpdates(false);
        canvas().setRecordUpdates(false);

        series::PointerEvent up = stripEvent(series::PointerKind::Stylus,
                                             cancel ? series::PointerPhase::Cancel : series::PointerPhase::Up,
                                             QPointF(340, 80), ms += 8, down.pointer);
        strip->onPointer(up);
        EXPECT_FALSE(editor().writingZoom().zoomPaneInk());
        EXPECT_FALSE(strip->liveLayer());
        EXPECT_FALSE(canvas().windowStrokeNode());
        EXPECT_TRUE(shared.expired());
    }
    EXPECT_EQ(page()->ink.size(), 1);
}

TEST_F(EditorZoomWindowTest, ALeftHandMirrorsWindowAndHeaderAndReadingModeClosesIt) {
    // Set before the window opens, so that it is already placed and laid out for the left hand
    // when first checked.
    NotesAppearance::instance().handedness = QStringLiteral("left");
    WritingZoomWindow* window = openWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->x(), 12);
    EXPECT_EQ(window->header()->layoutDirection(), Qt::RightToLeft);
    // The header is mirrored but the slider is not, so the slider's direction keeps matching left
    // and right on the page.
    EXPECT_EQ(window->horizontalSlider()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(window->control(WritingZoomWindow::kClose)->toolTip(), WritingZoomWindow::kClose);

    editor().aids().addWritingAid(u"ruler"_qs);
    // The aid has to be selected beforehand, or the last check of this test would hold without
    // reading mode clearing anything.
    ASSERT_TRUE(editor().aids().selectedAidId());
    editor().toggleReadingMode();
    EXPECT_FALSE(editor().writingZoom().zoomPaneOpen());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(editor().aids().selectedAidId());
}

TEST_F(EditorZoomWindowTest, ClosingThePaneDropsTheStrokeBeingWrittenInIt) {
    WritingZoomWindow* window = openWindow();
    ASSERT_TRUE(window);
    WritingZoomStrip* strip = window->strip();
    series::PointerEvent down = stripEvent(series::PointerKind::Stylus, series::PointerPhase::Down, QPointF(25, 50), 6000);
    strip->onPointer(down);
    ASSERT_EQ(editor().writingZoom().zoomPanePointer(), down.pointer);
    ASSERT_TRUE(editor().writingZoom().zoomPaneInk());
    const QPointF position = editor().writingZoom().zoomPanePosition();

    // Unlike the close button, which does nothing while the pen is down, this call closes at once
    // and has to give up the pointer and the stroke itself.
    editor().closeZoomPane();
    EXPECT_FALSE(editor().writingZoom().zoomPaneOpen());
    EXPECT_FALSE(editor().writingZoom().zoomPanePointer());
    EXPECT_FALSE(editor().writingZoom().zoomPaneInk());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(editor().writingZoom().zoomPanePosition(), position) << "the region stays for the next opening";
    // The rest of the stroke goes nowhere.
    series::PointerEvent move = stripEvent(series::PointerKind::Stylus, series::PointerPhase::Move, QPointF(60, 50), 6008);
    // The late samples go to the zoom directly, past the strip, under the same pointer number as
    // the dropped stroke. With no pointer held any more they must be ignored; a lift taken as the
    // end of a stroke would put ink on the page.
    editor().writingZoom().move(move, QPointF(60, 50));
    series::PointerEvent up = stripEvent(series::PointerKind::Stylus, series::PointerPhase::Up, QPointF(60, 50), 6016);
    editor().writingZoom().up(up, false);
    EXPECT_TRUE(page()->ink.isEmpty());
}

TEST_F(EditorZoomWindowTest, APenStrokeGoesToTheConversionQueueAndAMarkerStrokeNever) {
    struct Queue : EditorHandwriting {
        QList<InkPtr>* queued;
        int* paused;
        Queue(QList<InkPtr>* list, int* pauses) : queued(list), paused(pauses) {}
        bool enabled() const override { return true; }
        void add(const NotePagePtr&, const InkPtr& ink) override { queued->append(ink); }
        // Pauses are counted rather than flagged: a pause without its resume leaves the number
        // above 0, and a resume too many takes it below.
        void pause() override { ++*paused; }
        void resume() override { --*paused; }
        void cancel() override {}
        void dispose() override {}
    };
    QList<InkPtr> queued;
    int paused = 0;
    // The factory has to be in place before the window opens, because opening creates the editor
    // whose queue is observed here.
    EditorHandwriting::setFactory(
        [&](EditorHandwriting::Callbacks) { return std::make_unique<Queue>(&queued, &paused); });
    WritingZoomWindow* window = openWindow();
    ASSERT_TRUE(window);
    write(window, {QPointF(30, 30), QPointF(60, 40)});
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0], page()->ink.last());
    EXPECT_EQ(paused, 0) << "paused while writing, resumed after";
    editor().chooseTool(Tool::marker);
    write(window, {QPointF(30, 60), QPointF(60, 70)});
    EXPECT_EQ(page()->ink.size(), 2);
    EXPECT_EQ(queued.size(), 1) << "a marker stroke is saved but never queued";
    // A cancelled stroke resumes the queue all the same.
    editor().chooseTool(Tool::pen);
    write(window, {QPointF(30, 90), QPointF(60, 95)}, true);
    // The cancelled stroke never reaches the queue, but the pause made at its pen-down still has
    // to be undone, or later conversion would stay halted.
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(queued.size(), 1);
    // The editors go first, while the variables their queues point to still exist. The factory is
    // then cleared because it captures those variables by reference and would outlive them into
    // later tests.
    editors.clear();
    EditorHandwriting::setFactory({});
}

}  // namespace
