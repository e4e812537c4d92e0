/*
 * Holds the whiteboard's state and carries out its commands: tools, colour, width, zoom, paper,
 * undo, reading mode, saving and closing. View and tool changes run through setState(), which
 * applies them, repaints the canvas and emits changed() for the controls. Changes to the page are
 * filed with checkpoint() so they can be undone, and saves go through one save loop. The controls
 * lie either in a chrome of the widget's own or in one the host places. Dialogs and saves answer
 * later, so their callbacks check mounted_ before acting.
 */
#include "editor/WhiteboardScreen.h"

#include "editor/BoardCanvas.h"
#include "editor/BoardSaveLoop.h"
#include "editor/WhiteboardChrome.h"

#include "design/PaperSettingsSheet.h"
#include "design/TopSnackBar.h"
#include "engine/Futures.h"
#include "model/AppClock.h"
#include "model/Library.h"
#include "shell/NextFrame.h"
#include "shell/NotesPaletteDialog.h"

#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace notes {

WhiteboardScreenState::WhiteboardScreenState(WhiteboardScreen screen, QWidget* parent)
    : QWidget(parent), screen_(std::move(screen)) {
    setObjectName(QStringLiteral("whiteboard"));
    mounted_ = true;
    QPointer<WhiteboardScreenState> self(this);
    saveLoop_ = new BoardSaveLoop(
        [self]() -> QFuture<bool> {
            if (!self || !self->screen_.library || !self->screen_.notebook)
                return engine::readyFuture(false);
            return self->screen_.library->save(self->screen_.notebook);
        },
        [self](bool saved) {
            if (self)
                self->savedWith(saved);
        },
        this);
    // The canvas is created before the chrome, which buildChrome() then raises above it.
    canvas_ = new BoardCanvas(this, this);
    canvas_->setGeometry(rect());
    buildChrome();
}

WhiteboardScreenState::~WhiteboardScreenState() { dispose(); }

// Can run more than once; later calls do nothing. mounted_ is cleared first because a QPointer
// still finds the object during its destructor, so callbacks need this flag to know that it is
// closing.
void WhiteboardScreenState::dispose() {
    if (!mounted_)
        return;
    mounted_ = false;
    cancelHold();
    scene_.clear();
}

// The board is the notebook's first page. Callers must expect null when there is no notebook or it
// has no pages.
NotePagePtr WhiteboardScreenState::page() const {
    if (!screen_.notebook || screen_.notebook->pages.isEmpty())
        return nullptr;
    return screen_.notebook->pages.first();
}

// Runs the change at once, so the caller sees the new values on return; an empty function just
// refreshes. The host's chrome is refreshed a frame later, and by then the widget may be gone or
// disposed, hence the second check.
void WhiteboardScreenState::setState(const std::function<void()>& change) {
    if (change)
        change();
    if (canvas_)
        canvas_->update();
    Q_EMIT changed();
    if (screen_.hostedChrome) {
        QPointer<WhiteboardScreenState> self(this);
        afterNextFrame(this, [self] {
            if (self && self->mounted_ && self->screen_.onRefreshChrome)
                self->screen_.onRefreshChrome();
        });
    }
}

void WhiteboardScreenState::setHostedChrome(bool hosted) {
    if (screen_.hostedChrome == hosted)
        return;
    screen_.hostedChrome = hosted;
    buildChrome();
    setState();
}

// Brings the widget's own chrome in line with hostedChrome and may be called repeatedly: hosted
// removes it, otherwise it is created once. The flag must be set before the call.
void WhiteboardScreenState::buildChrome() {
    if (screen_.hostedChrome) {
        delete ownChrome_;
        ownChrome_ = nullptr;
        return;
    }
    if (ownChrome_)
        return;
    series::SeriesMedia media = series::SeriesMedia::of(this);
    media.size = QSizeF(size());
    ownChrome_ = chrome(this, media);
    ownChrome_->setGeometry(rect());
    ownChrome_->show();
    ownChrome_->raise();
}

// The new chrome belongs to the given parent, which may be the host's widget, while it keeps
// following this board.
QWidget* WhiteboardScreenState::chrome(QWidget* parent, const series::SeriesMedia& media) {
    if (!parent)
        return nullptr;
    return new WhiteboardChrome(this, media, parent);
}

void WhiteboardScreenState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (canvas_)
        canvas_->setGeometry(rect());
    // The cast also gives null when there is no own chrome, as in hosted mode.
    if (auto* own = qobject_cast<WhiteboardChrome*>(ownChrome_)) {
        series::SeriesMedia media = series::SeriesMedia::of(this);
        media.size = QSizeF(size());
        own->setMedia(media);
        own->setGeometry(rect());
    }
}

void WhiteboardScreenState::history(bool undo) {
    if (undo ? !history_.canUndo() : !history_.canRedo())
        return;
    // The step runs inside setState so that the undo and redo controls are told after the history
    // has moved. The result is saved like any other edit.
    setState([&] { history_.step(undo); });
    contentChanged();
    (void)save();
}

void WhiteboardScreenState::toggleReadingMode() {
    // Refused while a finger is down, because move() reads boardTool on every event: a pen stroke
    // would turn into panning halfway.
    if (!boardPointers.isEmpty())
        return;
    setState([&] {
        if (!readingMode) {
            toolBeforeReading = boardTool;
            // The hand tool is what makes reading mode read-only for touches, since start()
            // returns for it before anything is written or erased. chooseTool() refuses changes
            // until the mode ends, and then the earlier tool returns.
            boardTool = BoardTool::hand;
            readingMode = true;
        } else {
            boardTool = toolBeforeReading;
            readingMode = false;
        }
    });
}

QFuture<bool> WhiteboardScreenState::save() { return saveLoop_->save(); }

void WhiteboardScreenState::savedWith(bool saved) {
    if (!saved && mounted_)
        showTopSnackBar(this, TopSnackBar{.message = kSaveFailed, .durationMs = kSaveFailedMs});
}

// Commits a stroke or erasure still under way before saving, so that the save includes it. With
// nothing pending both commits do nothing.
QFuture<bool> WhiteboardScreenState::prepareToClose() {
    cancelHold();
    commitLive();
    commitErased();
    setState();
    return save();
}

// Leaves the board only after the save has answered yes; when it fails the board stays open with
// its content.
void WhiteboardScreenState::back() {
    QPointer<WhiteboardScreenState> self(this);
    engine::whenDone(prepareToClose(), self, [self](QFuture<bool> done) {
        if (engine::answeredYes(done) && self->mounted_ && self->screen_.onCloseAll)
            self->screen_.onCloseAll();
    });
}

void WhiteboardScreenState::chooseTool(BoardTool tool) {
    if (readingMode || boardTool == tool)
        return;
    setState([&] { boardTool = tool; });
}

void WhiteboardScreenState::setStrokeWidth(double width) {
    // A NaN would pass through std::clamp unchanged and never equal the old width, so it has to be
    // stopped here.
    if (!std::isfinite(width))
        return;
    const double clamped = std::clamp(width, kMinWidth, kMaxWidth);
    if (clamped == strokeWidth)
        return;
    setState([&] { strokeWidth = clamped; });
}

void WhiteboardScreenState::setStrokeColor(quint32 color) {
    if (color == strokeColor)
        return;
    setState([&] { strokeColor = color; });
}

void WhiteboardScreenState::resetZoom() {
    setState([&] {
        boardScale = 1;
        boardOrigin = kDefaultOrigin;
    });
}

// The returned future finishes on every path shown: without a page, after a choice, after a
// dismissal and when the dialog's future throws, which counts as no choice.
QFuture<void> WhiteboardScreenState::choosePaperSettings() {
    auto done = engine::startedPromise<void>();
    const NotePagePtr board = page();
    if (!board) {
        done->finish();
        return done->future();
    }
    QPointer<WhiteboardScreenState> self(this);
    engine::whenDone(choosePaper(this, board), self, [self, done](QFuture<std::optional<NotePagePtr>> chosen) {
        std::optional<NotePagePtr> page;
        try {
            page = engine::takeResult(chosen);
        } catch (...) {
        }
        // Two tests, because the optional may be empty and the pointer inside it may be null.
        if (page && *page && self->mounted_)
            self->applyPaper(**page);
        done->finish();
    });
    return done->future();
}

// Takes only the paper and its three rule values from the chosen page; its other content is
// ignored. Both sets are copied as values, the old one before anything is written, so undo does
// not depend on either page staying unchanged.
void WhiteboardScreenState::applyPaper(const NotePage& chosen) {
    struct Paper {
        QString paper;
        quint32 ruleColor;
        double ruleSpacing;
        double ruleWidth;
    };
    const NotePagePtr board = page();
    if (!board)
        return;
    const Paper before{board->paper, board->ruleColor, board->ruleSpacing, board->ruleWidth};
    const Paper after{chosen.paper, chosen.ruleColor, chosen.ruleSpacing, chosen.ruleWidth};
    QPointer<WhiteboardScreenState> self(this);
    // One function serves the first change, undo and redo, so all three write the same four
    // fields.
    auto set = [self, board](const Paper& paper) {
        board->paper = paper.paper;
        board->ruleColor = paper.ruleColor;
        board->ruleSpacing = paper.ruleSpacing;
        board->ruleWidth = paper.ruleWidth;
        if (self)
            self->contentChanged();
    };
    setState([&] { set(after); });
    checkpoint(BoardChange{.undo = [set, before] { set(before); }, .redo = [set, after] { set(after); }});
    setState();
    (void)save();
}

QFuture<void> WhiteboardScreenState::chooseColor() {
    auto done = engine::startedPromise<void>();
    QPointer<WhiteboardScreenState> self(this);
    NotesPaletteDialogOptions options;
    // Edits to the palette are saved as they happen, even if the dialog then closes without a
    // colour.
    options.onPaletteChanged = [self] {
        if (self && self->mounted_)
            (void)self->save();
    };
    const QList<quint32> favourites = note() ? note()->favoriteColors : QList<quint32>{};
    engine::whenDone(showNotesPalette(this, strokeColor, favourites, std::move(options)), self,
                     [self, done](QFuture<std::optional<quint32>> chosen) {
                         std::optional<quint32> color;
                         try {
                             color = engine::takeResult(chosen);
                         } catch (...) {
                         }
                         // Without a choice, or after an exception, the current colour stays. A
                         // new colour applies to strokes started from now on.
                         if (color && self->mounted_)
                             self->setStrokeColor(*color);
                         done->finish();
                     });
    return done->future();
}

}  // namespace notes
