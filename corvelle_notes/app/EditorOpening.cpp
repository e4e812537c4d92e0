/*
 * Connects the editor workspace to the two screens that can fill a pane, the page editor and the
 * whiteboard. Each screen is wrapped in an adapter that forwards the workspace's calls, and a
 * factory picks the screen from the notebook's first page. Code that needs the concrete screen
 * again gets it through paneEditor or paneBoard, which test the adapter's type. The factory has to
 * be installed before a workspace asks for a pane, so installEditorPanes comes before
 * openNotebookEditor.
 */
#include "app/EditorOpening.h"

#include "editor/EditorScreenState.h"
#include "editor/WhiteboardScreen.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "library/CreateLibraryCard.h"
#include "workspace/EditorWorkspace.h"
#include "workspace/SplitNotePicker.h"
#include "workspace/WorkspacePane.h"

#include "corvelle_ui/routes/SeriesNavigator.h"

#include <QFuture>
#include <QPointer>

namespace notes {

namespace {

// The editor of a workspace pane. It is a child of the editor's widget and goes with it.
class EditorPane : public QObject, public WorkspacePane {
public:
    explicit EditorPane(EditorScreenState* editor) : QObject(editor), editor_(editor) {}

    EditorScreenState* editor() const { return editor_; }

    QWidget* widget() const override { return editor_; }
    NotebookPtr notebook() const override { return editor_->note(); }
    int index() const override { return editor_->document().index(); }
    void changePage(int index) override { editor_->changePage(index); }
    QFuture<bool> prepareToClose(bool saveWithoutPrompt) override {
        return editor_->prepareToClose(saveWithoutPrompt);
    }
    // Tools pass only between two page editors. When the other pane is a whiteboard, paneEditor
    // returns null and this editor keeps its own tools.
    void useToolsFrom(WorkspacePane& other) override {
        if (EditorScreenState* source = paneEditor(&other))
            editor_->useToolsFrom(*source);
    }
    void makeLastActive() override { EditorScreenState::setLastActiveEditor(editor_); }
    void refreshSharedPage() override { editor_->refreshSharedPage(); }
    void closeRailForSplit() override { editor_->closeRailForSplit(); }
    bool pageRailOpen() const override { return editor_->pageRailOpen(); }
    std::optional<QRectF> openPageRailBounds() const override { return editor_->openPageRailBounds(); }
    bool writing() const override { return editor_->tools().editing(); }
    QWidget* chrome(QWidget* parent, const series::SeriesMedia& media) override {
        return editor_->chrome(parent, media);
    }
    void setHostedChrome(bool hosted) override { editor_->setHostedChrome(hosted); }

private:
    // Not owned: ownership runs the other way, since the editor is the QObject parent of this
    // adapter.
    EditorScreenState* editor_;
};

// The whiteboard of a workspace pane: it has no tools to share and no page rail.
class WhiteboardPane : public QObject, public WorkspacePane {
public:
    explicit WhiteboardPane(WhiteboardScreenState* board) : QObject(board), board_(board) {}

    WhiteboardScreenState* board() const { return board_; }

    QWidget* widget() const override { return board_; }
    NotebookPtr notebook() const override { return board_->note(); }
    // The flag for saving without a prompt has no counterpart on the board, so both of its values
    // take the same path.
    QFuture<bool> prepareToClose(bool) override { return board_->prepareToClose(); }
    void useToolsFrom(WorkspacePane&) override {}
    void makeLastActive() override {}
    void refreshSharedPage() override {}
    void closeRailForSplit() override {}
    bool pageRailOpen() const override { return false; }
    std::optional<QRectF> openPageRailBounds() const override { return std::nullopt; }
    // The board counts as writing whenever it is out of reading mode, not only while a stroke is
    // being drawn.
    bool writing() const override { return !board_->readingMode; }
    QWidget* chrome(QWidget* parent, const series::SeriesMedia& media) override {
        return board_->chrome(parent, media);
    }
    void setHostedChrome(bool hosted) override { board_->setHostedChrome(hosted); }

private:
    WhiteboardScreenState* board_;
};

// Only the first page decides. A null notebook, one without pages or one whose first page is null
// gives false and so ends in the page editor; a whiteboard page further back has no effect.
bool opensOnBoard(const NotebookPtr& notebook) {
    return notebook && !notebook->pages.isEmpty() && notebook->pages.first() && notebook->pages.first()->whiteboard;
}

}  // namespace

// A null pane gives null, as dynamic_cast passes null through, and so does a pane that holds the
// page editor. Callers can therefore use the result itself as the test for a board.
WhiteboardScreenState* paneBoard(WorkspacePane* pane) {
    auto* adapter = dynamic_cast<WhiteboardPane*>(pane);
    return adapter ? adapter->board() : nullptr;
}

EditorScreenState* paneEditor(WorkspacePane* pane) {
    auto* adapter = dynamic_cast<EditorPane*>(pane);
    return adapter ? adapter->editor() : nullptr;
}

void installEditorPanes() {
    EditorWorkspace::setPaneFactory([](QWidget* parent, const WorkspacePaneOptions& options) -> WorkspacePane* {
        if (opensOnBoard(options.notebook)) {
            // The board is given no initial page and no page drag callbacks; those options are
            // used by the page editor alone.
            WhiteboardScreen board;
            board.notebook = options.notebook;
            board.library = options.library;
            board.onCloseAll = options.onCloseAll;
            board.onChooseSplit = options.onChooseSplit;
            board.onRefreshChrome = options.onRefreshChrome;
            board.onTogglePageSearch = options.onTogglePageSearch;
            board.onPageSearchAnchor = options.onPageSearchAnchor;
            board.hostedChrome = options.hostedChrome;
            // The returned adapter belongs to the screen it wraps, not to the caller. Deleting the
            // screen's widget deletes the adapter too, so the pointer must not be deleted
            // separately or kept longer than the widget.
            return new WhiteboardPane(new WhiteboardScreenState(std::move(board), parent));
        }
        EditorScreen screen;
        screen.notebook = options.notebook;
        screen.library = options.library;
        screen.initialPage = options.initialPage;
        screen.onChooseSplit = options.onChooseSplit;
        screen.onCloseAll = options.onCloseAll;
        screen.onTogglePageSearch = options.onTogglePageSearch;
        screen.onPageSearchAnchor = options.onPageSearchAnchor;
        screen.onRefreshChrome = options.onRefreshChrome;
        screen.onPageDragged = options.onPageDragged;
        screen.onPageDropped = options.onPageDropped;
        screen.hostedChrome = options.hostedChrome;
        return new EditorPane(new EditorScreenState(std::move(screen), parent));
    });
    // The split picker's create tile opens the library's create card for a notebook.
    SplitNotePicker::setCreateNotebookHook(
        [](QWidget* context, std::shared_ptr<Library> library, QString folder) -> QFuture<NotebookPtr> {
            CreateLibraryCardInputs inputs;
            inputs.library = std::move(library);
            inputs.initialFolder = std::move(folder);
            // The card's future carries an optional result while the picker expects a notebook, so
            // a second promise translates between them. The callback shares ownership of it until
            // the card closes.
            auto made = engine::startedPromise<NotebookPtr>();
            engine::whenDone(showCreateLibraryCard(context, std::move(inputs)),
                             [made](QFuture<std::optional<CreateLibraryCardResult>> closed) {
                                 NotebookPtr notebook;
                                 // The tests run in this order because result() may only be read
                                 // once a result is known to exist. A cancelled card, a card
                                 // without a result and an empty result all leave the notebook
                                 // null, and the promise is still finished, so the picker is not
                                 // left waiting.
                                 if (closed.isFinished() && !closed.isCanceled() && closed.resultCount() > 0 &&
                                     closed.result())
                                     notebook = closed.result()->notebook;
                                 engine::finishWith(made, notebook);
                             });
            return made->future();
        });
}

QFuture<QVariant> openNotebookEditor(QWidget* from, NotebookPtr notebook) {
    series::SeriesNavigator* navigator = series::SeriesNavigator::of(from);
    // A null notebook is treated like a missing navigator: no route is pushed and the caller gets
    // a finished future with an invalid QVariant.
    if (!navigator || !notebook)
        return QtFuture::makeReadyFuture(QVariant());
    return navigator->push(EditorWorkspace::route(std::move(notebook)));
}

}  // namespace notes
