#pragma once

// A whiteboard over a catalogue whose saves the test answers by hand, in a 1000 x 700
// window with a root overlay (for the snack bars) and a hand-moved application clock (for
// the shape hold). Pointer events can be made up (`event`) and handed to the board, or
// sent as real Qt input to its canvas (`script`).

#include "EditorNotices.h"
#include "editor/BoardCanvas.h"
#include "editor/BoardSaveLoop.h"
#include "editor/WhiteboardChrome.h"
#include "editor/WhiteboardScreen.h"

#include "corvelle_ui/input/PointerEvent.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/support/PointerScript.h"
#include "engine/Futures.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "support/ManualAppClock.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace notes::testing {

// A catalogue that keeps every save asked of it waiting until the test answers it.
class AnsweredLibrary : public Library {
public:
    using Library::Library;

    QFuture<bool> save(const NotebookPtr&) override {
        ++saves;
        auto promise = engine::startedPromise<bool>();
        pending.append(promise);
        if (answerAtOnce) {
            pending.removeLast();
            engine::finishWith(promise, answer);
        }
        return promise->future();
    }
    // Answers the oldest waiting save.
    void answerNext(bool saved) {
        ASSERT_FALSE(pending.isEmpty());
        engine::finishWith(pending.takeFirst(), saved);
    }

    int saves = 0;
    bool answerAtOnce = true;
    bool answer = true;
    QList<std::shared_ptr<QPromise<bool>>> pending;
};

class WhiteboardFixture : public ::testing::Test {
protected:
    using Kind = series::PointerKind;
    using Phase = series::PointerPhase;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QString support = folder.path();
        library = std::make_unique<AnsweredLibrary>(LibraryOptions{
            .store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [support] { return support; }})});
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        series::SeriesOverlay::attach(window.get());
        window->show();
    }

    void TearDown() override {
        scriptHolder.reset();
        boardHolder.reset();
        window.reset();
        testing_support::drainPostedEvents();
    }

    static NotebookPtr whiteboardNotebook(QList<InkPtr> ink = {}) {
        auto page = std::make_shared<NotePage>(NotePageOptions{.whiteboard = true, .ink = std::move(ink)});
        return std::make_shared<Notebook>(QStringLiteral("ボード"), NotebookOptions{.pages = {page}});
    }

    WhiteboardScreenState& open(NotebookPtr note = whiteboardNotebook(), WhiteboardScreen screen = {}) {
        screen.notebook = std::move(note);
        screen.library = library.get();
        boardHolder = std::make_unique<WhiteboardScreenState>(std::move(screen), window.get());
        boardHolder->setGeometry(window->rect());
        boardHolder->show();
        return *boardHolder;
    }
    WhiteboardScreenState& board() { return *boardHolder; }
    NotePage& page() { return *boardHolder->page(); }
    WhiteboardChrome* chrome() { return qobject_cast<WhiteboardChrome*>(boardHolder->ownChrome()); }

    series::testing::PointerScript& script() {
        if (!scriptHolder)
            scriptHolder = std::make_unique<series::testing::PointerScript>(boardHolder->canvas());
        return *scriptHolder;
    }

    // A made-up pointer event at a screen point of the board.
    series::PointerEvent event(Phase phase, QPointF position, qint64 pointer = 1, Kind kind = Kind::Touch) {
        series::PointerEvent made;
        made.pointer = pointer;
        made.kind = kind;
        made.phase = phase;
        made.position = position;
        made.timestamp = nowUs;
        nowUs += 8000;
        return made;
    }
    void down(QPointF at, qint64 pointer = 1, Kind kind = Kind::Touch) { board().start(event(Phase::Down, at, pointer, kind)); }
    void moveTo(QPointF at, qint64 pointer = 1, Kind kind = Kind::Touch) { board().move(event(Phase::Move, at, pointer, kind)); }
    void up(QPointF at, qint64 pointer = 1, Kind kind = Kind::Touch) { board().end(event(Phase::Up, at, pointer, kind)); }
    void cancel(QPointF at, qint64 pointer = 1) { board().end(event(Phase::Cancel, at, pointer)); }
    // A contact along the points, in steps of a few pixels.
    void drag(QList<QPointF> points, qint64 pointer = 1) {
        down(points.first(), pointer);
        for (qsizetype i = 1; i < points.size(); ++i)
            moveTo(points[i], pointer);
        up(points.last(), pointer);
    }
    // A committed stroke at board point (x, y).
    static InkPtr strokeAt(double x, double y) {
        return std::make_shared<Ink>(QList<QPointF>{{x, y}, {x + 20, y}}, 0xFF000000u, 3.0);
    }

    QStringList notices() const { return topNotices(window.get()); }

    QTemporaryDir folder;
    std::unique_ptr<AnsweredLibrary> library;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<WhiteboardScreenState> boardHolder;
    std::unique_ptr<series::testing::PointerScript> scriptHolder;
    testing_support::ManualAppClock clock;
    qint64 nowUs = 1'000'000;
};

}  // namespace notes::testing
