// The whiteboard: a board written on with the pen and the highlighter, in reading mode,
// and zoomed out over a wide drawing.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "editor/WhiteboardScreen.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace notes;

namespace {

// Writes a stroke on the board through its pointer handlers (screen points, 8 ms apart).
void writeOn(WhiteboardScreenState& board, const QList<QPointF>& points, qint64& time) {
    series::PointerEvent event;
    // The id comes from the clock, which moves on with every sample, so two strokes drawn on one
    // clock get different pointers: the first is 1000900 when the time starts at 1'000'000.
    event.pointer = 900 + time;
    event.kind = series::PointerKind::Stylus;
    event.pressureMin = 0;
    event.pressureMax = 1;
    // A hand starts and ends slowly: the samples come denser at both ends.
    QList<QPointF> eased;
    const qsizetype last = points.size() - 1;
    // With last = 10 this takes 21 samples: the first step covers about 0.06 of a segment, one in
    // the middle about 0.78.
    for (int k = 0; k <= 2 * last; ++k) {
        const double t = double(k) / (2 * last);
        const double along = (1 - std::cos(t * M_PI)) / 2 * last;
        // At the final sample along equals last, and points[at + 1] would lie past the end. Held
        // to last - 1, the remainder becomes 1 and the sum gives exactly the last point.
        const qsizetype at = std::min<qsizetype>(last - 1, qsizetype(along));
        eased << points[at] + (points[at + 1] - points[at]) * (along - at);
    }
    const QList<QPointF> path = last > 0 ? eased : points;
    for (qsizetype i = 0; i < path.size(); ++i) {
        event.phase = i == 0 ? series::PointerPhase::Down
                             : i + 1 == path.size() ? series::PointerPhase::Up : series::PointerPhase::Move;
        event.position = path[i];
        // Pressure starts at 0.45, swells to about 0.75 halfway and falls back toward the end.
        event.pressure = 0.45 + 0.3 * std::sin(double(i) / path.size() * M_PI);
        // The caller's clock is moved on, in microseconds, so the next stroke starts later than
        // this one ended.
        event.timestamp = (time += 8000);
        if (event.isDown())
            board.start(event);
        else if (event.isUp())
            board.end(event);
        else
            board.move(event);
    }
}

// Gives steps + 1 points with both ends included. Because y grows downward, a positive height dips
// below the baseline first. A length of 150 with 3 turns makes each period 50 wide; whole or half
// turns end back on the baseline.
QList<QPointF> wave(QPointF from, double length, double height, int steps, double turns = 2) {
    QList<QPointF> points;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        points << from + QPointF(length * t, height * std::sin(t * turns * 2 * M_PI));
    }
    return points;
}

QList<QPointF> loop(QPointF centre, double rx, double ry, int steps) {
    QList<QPointF> points;
    for (int i = 0; i <= steps; ++i) {
        const double angle = 2 * M_PI * i / steps - M_PI / 2;
        points << centre + QPointF(rx * std::cos(angle), ry * std::sin(angle));
    }
    return points;
}

// The fraction is computed in double, as an integer division would give 0 for every point but the
// last.
QList<QPointF> line(QPointF from, QPointF to, int steps) {
    QList<QPointF> points;
    for (int i = 0; i <= steps; ++i)
        points << from + (to - from) * (double(i) / steps);
    return points;
}

// A mind map: a title underlined, three ideas circled and joined, a highlighted word.
void drawMindMap(WhiteboardScreenState& board, QPointF at) {
    // One clock runs through all strokes of the drawing, so their timestamps only grow.
    qint64 time = 1'000'000;
    board.chooseTool(BoardTool::pen);
    board.setStrokeColor(0xFF202C32);
    board.setStrokeWidth(3);
    writeOn(board, loop(at + QPointF(260, 200), 120, 60, 48), time);
    writeOn(board, wave(at + QPointF(185, 195), 150, 12, 40, 3), time);
    board.setStrokeColor(0xFF2F6FD6);
    // Each offset is the corner from which one idea is placed: the ellipse spans x 0 to 160 and y
    // 20 to 100 from it, and the wave runs inside from x 30 to 130.
    for (const QPointF& idea : {QPointF(0, 0), QPointF(560, 20), QPointF(520, 380)}) {
        writeOn(board, loop(at + idea + QPointF(80, 60), 80, 40, 40), time);
        writeOn(board, wave(at + idea + QPointF(30, 60), 100, 8, 24, 2), time);
    }
    board.setStrokeColor(0xFF202C32);
    writeOn(board, line(at + QPointF(150, 100), at + QPointF(190, 160), 10), time);
    writeOn(board, line(at + QPointF(380, 180), at + QPointF(560, 100), 16), time);
    writeOn(board, line(at + QPointF(370, 240), at + QPointF(540, 400), 16), time);
    board.chooseTool(BoardTool::marker);
    board.setStrokeColor(0xFFF6C344);
    board.setStrokeWidth(4);
    writeOn(board, line(at + QPointF(170, 300), at + QPointF(350, 300), 20), time);
    board.setStrokeColor(0xFFE0574F);
    board.chooseTool(BoardTool::pen);
    board.setStrokeWidth(5);
    writeOn(board, wave(at + QPointF(160, 330), 200, 18, 30, 1.5), time);
}

// Builds the board at the scene's size but draws nothing yet: step is kept in scene.settle and
// runs when that is called. It must hold a callable. The returned host has no parent, so the
// caller has to take care of its lifetime.
QWidget* whiteboardScene(gallery::SceneContext& scene, QString paper,
                         std::function<void(WhiteboardScreenState&)> step) {
    auto* host = new QWidget;
    host->resize(scene.size);
    series::SeriesMedia::track(host);
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = paper, .whiteboard = true});
    auto notebook = std::make_shared<Notebook>(QStringLiteral("企画会議のホワイトボード"), NotebookOptions{.pages = {page}});
    // The host owns the board as its child. The QPointer turns null if the host is deleted before
    // settle runs, and settle then does nothing.
    QPointer<WhiteboardScreenState> board = new WhiteboardScreenState(WhiteboardScreen{.notebook = notebook}, host);
    board->setGeometry(host->rect());
    scene.settle = [board, step, driver = scene.driver] {
        if (!board)
            return;
        step(*board);
        board->setState();
        driver->advanceBy(600);
        gallery::settleGlass();
        driver->advanceBy(600);
        gallery::settleGlass();
    };
    return host;
}

}  // namespace

GALLERY_SCENE("whiteboard-board") {
    return whiteboardScene(scene, QStringLiteral("grid"), [](WhiteboardScreenState& board) {
        drawMindMap(board, QPointF(140, 120));
        board.chooseTool(BoardTool::pen);
    });
}

GALLERY_SCENE("whiteboard-reading") {
    return whiteboardScene(scene, QStringLiteral("dots"), [](WhiteboardScreenState& board) {
        drawMindMap(board, QPointF(140, 120));
        board.toggleReadingMode();
    });
}

// Two drawings far apart, wheeled out to 38 % about the middle of the view.
GALLERY_SCENE("whiteboard-zoomed-out") {
    // Both drawings are made before the wheel turns, since writeOn works in screen points and a
    // changed zoom would move the later strokes. The second drawing reaches to about x 1620, past
    // the right edge of a view whose middle is at 640.
    return whiteboardScene(scene, QStringLiteral("grid"), [](WhiteboardScreenState& board) {
        drawMindMap(board, QPointF(100, 80));
        drawMindMap(board, QPointF(900, 700));
        board.wheel(QPointF(640, 400), 480);
        board.chooseTool(BoardTool::hand);
    });
}
