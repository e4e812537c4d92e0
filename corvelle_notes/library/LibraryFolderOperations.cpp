// The folder operations of the library screen: what a drop into a folder may do and does,
// the highlighted folder branch, item counts, the folder menus (edit, rename, favourite,
// delete), the sidebar's folder order, and the three taps that open the experiments.

#include "library/LibraryScreenState.h"
#include "library/NotebookSaveSteps.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "design/GlassToast.h"
#include "design/NotesFormSheet.h"
#include "design/NotesGlassChoices.h"
#include "design/NotesIcon.h"
#include "design/NotesRevealSidebar.h"
#include "design/NotesSheetDialog.h"
#include "engine/Async.h"
#include "engine/AsyncTask.h"
#include "engine/Futures.h"
#include "library/LibraryCloud.h"
#include "library/LibraryFilter.h"
#include "library/LibraryGlyph.h"
#include "library/LibraryHome.h"
#include "library/LibraryScreen.h"
#include "library/LibrarySidebar.h"
#include "library/NoteMetadataSnapshot.h"
#include "model/Library.h"
#include "shell/AskText.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/NotesActionButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

namespace notes {

using engine::AsyncTask;
using namespace library_destination;

const QString LibraryScreenState::kFavoriteSaveFailed = QStringLiteral("お気に入りを保存できませんでした。");
const QString LibraryScreenState::kRenameFailed = QStringLiteral("フォルダ名を変更できませんでした。");
const QString LibraryScreenState::kDeleteFailed = QStringLiteral("削除できませんでした");
const QString LibraryScreenState::kMoveFailed = QStringLiteral("移動を保存できませんでした。");

namespace {

// Tells the two kinds of dropped data apart: this prefix plus a folder key is a folder, anything
// else is taken as a notebook id.
const QString kFolderPrefix = QStringLiteral("folder:");

// Walks the whole catalogue and gives null for an unknown id, so callers must test the result.
NotebookPtr notebookWithId(const Library& library, const QString& id) {
    for (const NotebookPtr& notebook : library.notebooks())
        if (notebook->id() == id)
            return notebook;
    return nullptr;
}

// The folder delete confirmation: "キャンセル" answers no, the full-width red "削除" yes.
QWidget* folderDeleteConfirmation() {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* text = new QLabel(QStringLiteral("フォルダだけを削除します。中のノートとフォルダは、ひとつ上の階層に残ります。"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* remove = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("削除"));
    remove->setObjectName(QStringLiteral("folder-delete-confirm"));
    remove->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(remove);
    auto* cancel = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("キャンセル"));
    cancel->setObjectName(QStringLiteral("folder-delete-cancel"));
    auto* dialog = new NotesSheetDialog(QStringLiteral("フォルダを削除"), body, {cancel});
    // The red theme is a copy of the dialog's with only the primary pair replaced. It is installed
    // on the delete button alone, so the cancel button keeps the usual colours.
    series::Theme red = series::SeriesTheme::of(dialog);
    red.colorScheme.primary = red.colorScheme.error;
    red.colorScheme.onPrimary = red.colorScheme.onError;
    series::SeriesTheme::install(remove, red);
    // The popped value is what runDelete waits for; only true lets the deletion go ahead.
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, false); });
    QObject::connect(remove, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, true); });
    return dialog;
}

// The strings are taken by value because a coroutine keeps its own copies of such parameters;
// references could dangle after the first wait. A folder moves by getting a new parent, a notebook
// by getting a new folder and being saved.
AsyncTask<void> runMoveIntoFolder(LibraryScreenState* state, QString data, QString target) {
    // The drop is tested here too, so a caller need not have asked first. The test also fails
    // while busy is set, which keeps a second move from starting during the first.
    if (!state->acceptsFolderDrop(data, target) || !state->mounted())
        co_return;
    Library& library = *state->library;
    NotebookPtr notebook;
    if (!data.startsWith(kFolderPrefix)) {
        notebook = notebookWithId(library, data);
        if (!notebook)
            co_return;
        if (notebook->folder == target) {
            // Already there: nothing is saved.
            if (QWidget* screen = state->screen())
                glassToast(screen);
            co_return;
        }
    }
    // Set before the first wait and cleared after the last. Meanwhile acceptsFolderDrop,
    // folderCardAction and homeExperimentTap return early.
    state->busy = true;
    state->quiet = false;
    state->rebuild();
    bool ok = false;
    // A null notebook can only mean a folder here, since an unknown notebook id has already
    // returned.
    if (!notebook) {
        FolderUpdate update;
        update.parent = target;
        try {
            const QFuture<bool> updating = library.updateFolder(data.mid(kFolderPrefix.size()), update);
            ok = co_await updating;
        } catch (...) {
            ok = false;
        }
    } else {
        // The notebook must be loaded before it is changed and saved. If loading gives false, ok
        // stays false and the move is reported as failed with the folder untouched.
        const QFuture<bool> loading = loadForSave(state, notebook);
        const bool loaded = co_await loading;
        if (loaded) {
            // The folder changes in memory before the save, so the old values are kept for putting
            // back. Restoring the time as well keeps the notebook's place in the newest-first
            // order after a failed save.
            const QString before = notebook->folder;
            const LocalDateTime updated = notebook->updated;
            notebook->folder = target;
            const QFuture<bool> saving = saveQuietly(state, notebook);
            ok = co_await saving;
            if (!ok) {
                notebook->folder = before;
                notebook->updated = updated;
            }
        }
        // The notebook leaves the selection whether or not the move was saved.
        state->selection.remove(notebook->id());
    }
    if (!state->mounted())
        co_return;
    // Cleared ahead of the rebuild so that the rebuilt screen sees the idle state.
    state->busy = false;
    state->rebuild();
    if (!ok)
        state->notice(LibraryScreenState::kMoveFailed);
}

AsyncTask<void> runToggleFavorite(LibraryScreenState* state, QString key) {
    FolderUpdate update;
    // The new value is the opposite of what the library holds now. Nothing on the screen is
    // changed ahead of the answer, so a failure has nothing to undo.
    update.favorite = !state->library->folderFavorite(key);
    bool ok = false;
    try {
        const QFuture<bool> updating = state->library->updateFolder(key, update);
        ok = co_await updating;
    } catch (...) {
        ok = false;
    }
    if (!state->mounted())
        co_return;
    state->rebuild();
    if (!ok)
        state->notice(LibraryScreenState::kFavoriteSaveFailed);
}

AsyncTask<void> runRename(LibraryScreenState* state, QString key) {
    const QString current = state->library->folderTitle(key);
    const QFuture<std::optional<QString>> asking =
        askText(state->screen(), QStringLiteral("フォルダ名"), AskTextOptions{.hint = {}, .initial = current});
    std::optional<QString> answer;
    try {
        answer = co_await asking;
    } catch (...) {
    }
    // A cancelled or failed question leaves no answer and ends without a notice.
    if (!answer || !state->mounted())
        co_return;
    // Trimming comes before the tests, so blanks alone count as empty and "Work " counts as
    // unchanged from "Work". Neither reaches the library.
    const QString title = answer->trimmed();
    if (title.isEmpty() || title == current)
        co_return;
    std::optional<QString> renamed;
    try {
        const QFuture<std::optional<QString>> renaming = state->library->renameFolderWithId(key, title);
        renamed = co_await renaming;
    } catch (...) {
    }
    if (!state->mounted())
        co_return;
    // An exception, a missing value and an empty key all end here. The library's own error text is
    // shown if it has one, else the general message.
    if (!renamed || renamed->isEmpty()) {
        state->notice(state->library->error().value_or(LibraryScreenState::kRenameFailed));
        state->rebuild();
        co_return;
    }
    // Renaming hands back the folder's key, which may differ from the old one. An open folder must
    // follow it, or view would name a key the library no longer lists and selectedBranch would
    // come back empty.
    if (!state->hiddenDestination && state->view == key)
        state->view = *renamed;
    state->rebuild();
}

AsyncTask<void> runDelete(LibraryScreenState* state, QString key) {
    const QFuture<QVariant> asking = showNotesFormSheet(state->screen(), [] { return folderDeleteConfirmation(); });
    bool confirmed = false;
    try {
        const QVariant answer = co_await asking;
        // A QVariant can convert other types to true, such as a non-empty string, so the type is
        // tested as well. An answer without a value counts as no.
        confirmed = answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (...) {
    }
    if (!confirmed || !state->mounted())
        co_return;
    // Read before the deletion, while the library still knows the folder and its place.
    const QString parent = state->library->parentOf(key);
    bool ok = false;
    try {
        const QFuture<bool> deleting = state->library->deleteFolder(key);
        ok = co_await deleting;
    } catch (...) {
        ok = false;
    }
    if (!state->mounted())
        co_return;
    if (!ok) {
        state->notice(state->library->error().value_or(LibraryScreenState::kDeleteFailed));
        state->rebuild();
        co_return;
    }
    // Only an open folder moves the view when deleted: to its parent, or to all notes if it was at
    // the top level. Deleting an open "Trips" inside "Home" shows "Home".
    if (!state->hiddenDestination && state->view == key)
        state->view = parent.isEmpty() ? kAllNotes : parent;
    state->rebuild();
}

AsyncTask<void> runEditFolderCover(LibraryScreenState* state, QString key) {
    // The editor is a callback held by the home parts; without it there is nothing to open.
    if (!state->homeParts || !state->homeParts->createCard || !state->screen())
        co_return;
    LibraryCreateRequest request;
    request.library = state->library;
    // The creation card doubles as the editor: editFolder names the folder to change,
    // initialFolder its present parent.
    request.editFolder = key;
    request.initialFolder = state->library->parentOf(key);
    request.pagesOnly = false;
    request.startAsFolder = false;
    request.createHidden = false;
    const QFuture<std::optional<LibraryCreateResult>> editing = state->homeParts->createCard(state->screen(), request);
    std::optional<LibraryCreateResult> result;
    try {
        result = co_await editing;
    } catch (...) {
    }
    if (!state->mounted() || !result || !result->folder)
        co_return;
    // The folder key in the result can differ from the one passed in, so an open folder's view
    // follows it. With another destination open, no rebuild is requested here.
    if (!state->hiddenDestination && state->view == key) {
        state->view = *result->folder;
        state->rebuild();
    }
}

AsyncTask<void> runSidebarMenu(LibraryScreenState* state, QString key) {
    // The value serves twice: it comes back as the choice and ends the widget key, so "edit" gives
    // "sidebar-folder-menu-edit".
    auto option = [](const QString& value, const QString& label, series::SeriesView icon) {
        series::SeriesChoiceOption choice;
        choice.value = value;
        choice.label = series::SeriesView::text(label);
        choice.icon = std::move(icon);
        choice.key = QStringLiteral("sidebar-folder-menu-") + value;
        return choice;
    };
    const QList<series::SeriesChoiceOption> options{
        option(QStringLiteral("edit"), QStringLiteral("フォルダを編集"),
               series::SeriesView::widget([] { return new LibraryGlyph(QStringLiteral("pencil"), std::nullopt, 22); })),
        option(QStringLiteral("delete"), QStringLiteral("削除"), series::SeriesView::widget([] {
                   return new NotesIcon(QStringLiteral("trash"), std::nullopt, false, 22);
               })),
    };
    // A folder without a recorded anchor falls back to a default key. The iterator is used up
    // before the first wait, because the anchors may change while the menu is open.
    const auto anchor = state->folderAnchors.constFind(key);
    const QRectF rect = state->menuRect(anchor != state->folderAnchors.constEnd() ? *anchor : LibraryViewKey());
    NotesGlassChoicesArgs args;
    // Must repeat the value of the delete option above, since options are told apart by value.
    args.destructive = {QStringLiteral("delete")};
    const QFuture<std::optional<series::SeriesChoiceResult>> choosing =
        showNotesGlassChoices(state->screen(), rect, options, args);
    std::optional<series::SeriesChoiceResult> chosen;
    try {
        chosen = co_await choosing;
    } catch (...) {
    }
    if (!chosen || !state->mounted())
        co_return;
    const QString value = chosen->value.toString();
    // The chosen operation is awaited, so the menu's future finishes only after the edit or
    // deletion has.
    if (value == QLatin1String("edit")) {
        const QFuture<void> editing = state->editFolderCover(key);
        co_await editing;
    } else if (value == QLatin1String("delete")) {
        const QFuture<void> deleting = state->deleteFolder(key);
        co_await deleting;
    }
}

AsyncTask<void> runReorderSidebar(LibraryScreenState* state, int from, int to) {
    // from and to are indexes into the list on show: the pending order if there is one, else the
    // folders with an empty parent.
    const QStringList shown = state->sidebarOrder ? *state->sidebarOrder : state->library->childrenOf(QString());
    // One save runs at a time, so a second drag during a save is dropped.
    if (state->sidebarSaving || from == to || from < 0 || to < 0 || from >= shown.size() || to >= shown.size())
        co_return;
    const QString moved = shown[from];
    // Taken from the list before the move: the library is told which folder held the destination
    // slot, not an index.
    const QString target = shown[to];
    QStringList order = shown;
    // Here to is the final index after the removal. With A B C D, moving 0 to 2 gives B C A D, and
    // moving 3 to 1 gives A D B C. The last index still fits, as insert accepts an index equal to
    // the shortened list's size.
    order.removeAt(from);
    order.insert(to, moved);
    state->sidebarSaving = true;
    // Shows the new order at once, while the library is still saving it.
    state->sidebarOrder = order;
    state->rebuild();
    bool ok = false;
    try {
        const QFuture<bool> saving = state->library->moveFolderOrder(moved, target);
        ok = co_await saving;
    } catch (...) {
        ok = false;
    }
    if (!state->mounted())
        co_return;
    // Dropping the pending order brings back the library's own, which is what undoes the move on
    // screen after a failed save.
    state->sidebarOrder.reset();
    state->sidebarSaving = false;
    state->rebuild();
    if (!ok)
        state->notice(LibraryHome::kOrderSaveFailed);
}

}  // namespace

// Changes nothing, so it can be asked repeatedly during a drag. Folders are judged by
// canMoveFolder alone. A notebook already in the target passes, and runMoveIntoFolder handles that
// case.
bool LibraryScreenState::acceptsFolderDrop(const QString& data, const QString& target) const {
    if (busy || !library || !library->loaded())
        return false;
    if (data.startsWith(kFolderPrefix))
        return library->canMoveFolder(data.mid(kFolderPrefix.size()), target);
    const NotebookPtr notebook = notebookWithId(*library, data);
    if (!notebook || notebook->deleted || notebook->purged)
        return false;
    // A drop goes to a folder that exists (or the top level).
    return target.isEmpty() || library->hasFolder(target);
}

QFuture<void> LibraryScreenState::moveIntoFolder(const QString& data, const QString& target) {
    return runMoveIntoFolder(this, data, target);
}

// Builds the whole branch on each call; recountFolders keeps the same set for repeated look-ups.
bool LibraryScreenState::folderBranchSelected(const QString& key) const { return selectedBranch().contains(key); }

// With view C inside B inside A, the result holds C, B and A, so the parents of the open folder
// are highlighted too. A view that is no known folder gives an empty set.
QSet<QString> LibraryScreenState::selectedBranch() const {
    QSet<QString> branch;
    if (hiddenDestination || !library)
        return branch;
    const QStringList known = library->folders();
    const QSet<QString> folders(known.begin(), known.end());
    QString current = view;
    // Up the parent chain while the key is a known folder; a cycle ends the walk.
    while (folders.contains(current) && !branch.contains(current)) {
        branch.insert(current);
        current = library->parentOf(current);
    }
    return branch;
}

// Counts and branch are refilled together so that they describe the same moment. The shared object
// is created once and then changed in place, so whoever holds it sees the new values.
void LibraryScreenState::recountFolders() {
    if (!folderParts)
        folderParts = std::make_shared<FolderParts>();
    folderParts->counts = folderItemCounts();
    folderParts->branch = selectedBranch();
}

// One pass over the notebooks and one over the folders serve all folders at once. Only direct
// contents count: if A holds two visible notebooks and the folder B, and B holds three notebooks,
// both get 3. A folder with nothing in it has no entry, so look-ups need 0 as the default.
QHash<QString, int> LibraryScreenState::folderItemCounts() const {
    QHash<QString, int> counts;
    if (!library)
        return counts;
    for (const NotebookPtr& notebook : library->notebooks()) {
        if (!notebook->folder.isEmpty() && !notebook->hidden && !notebook->deleted && !notebook->purged)
            ++counts[notebook->folder];
    }
    for (const QString& key : library->folderKeys()) {
        const QString parent = library->parentOf(key);
        if (!parent.isEmpty())
            ++counts[parent];
    }
    return counts;
}

// Uses the same visibility rule for one folder but scans all notebooks on each call, so
// folderItemCounts suits many folders better. An empty key counts the top level here, which
// folderItemCounts leaves out.
int LibraryScreenState::folderItemCount(const QString& key) const {
    if (!library)
        return 0;
    int count = int(library->childrenOf(key).size());
    for (const NotebookPtr& notebook : library->notebooks()) {
        if (notebook->folder == key && !notebook->hidden && !notebook->deleted && !notebook->purged)
            ++count;
    }
    return count;
}

// The tests come before the coroutine starts, because it uses the screen and library without
// checking them. The finished future lets callers wait in either case.
QFuture<void> LibraryScreenState::sidebarFolderMenu(const QString& key) {
    if (!screen() || !library)
        return engine::readyFuture();
    return runSidebarMenu(this, key);
}

// An unknown value does nothing. The busy test holds card actions back while a move into a folder
// is running.
QFuture<void> LibraryScreenState::folderCardAction(const QString& key, const QString& value) {
    if (busy || !library || !mounted())
        return engine::readyFuture();
    if (value == QLatin1String("cover"))
        return editFolderCover(key);
    if (value == QLatin1String("name"))
        return renameFolder(key);
    if (value == QLatin1String("star"))
        return toggleFolderFavorite(key);
    return engine::readyFuture();
}

QFuture<void> LibraryScreenState::editFolderCover(const QString& key) {
    if (!library || !mounted())
        return engine::readyFuture();
    return runEditFolderCover(this, key);
}

QFuture<void> LibraryScreenState::toggleFolderFavorite(const QString& key) {
    if (!library || !mounted())
        return engine::readyFuture();
    return runToggleFavorite(this, key);
}

QFuture<void> LibraryScreenState::renameFolder(const QString& key) {
    if (!library || !mounted() || !screen())
        return engine::readyFuture();
    return runRename(this, key);
}

QFuture<void> LibraryScreenState::deleteFolder(const QString& key) {
    if (!library || !mounted() || !screen())
        return engine::readyFuture();
    return runDelete(this, key);
}

void LibraryScreenState::openFolder(const QString& key, bool drawer) {
    if (!mounted())
        return;
    // The gate is released while hiddenDestination and view still describe the destination being
    // left.
    LibraryHome::gateOf(*this).release(accessKey());
    hiddenDestination = false;
    view = key;
    // Selected notebooks may not show in the new folder, so the selection doesn't carry over.
    selection.clear();
    rebuild();
    if (drawer && homeParts)
        if (auto* home = qobject_cast<LibraryHome*>(homeParts->home.data()); home && home->reveal())
            home->reveal()->close();
}

QFuture<void> LibraryScreenState::reorderSidebar(int from, int to) {
    if (!library || !mounted())
        return engine::readyFuture();
    return runReorderSidebar(this, from, to);
}

void LibraryScreenState::homeExperimentTap() {
    // An unknown route state counts as current.
    if (!routeCurrent().value_or(true) || busy)
        return;
    if (!experimentTimer) {
        experimentTimer = clock().createTimer(this, false);
        connect(experimentTimer, &LibraryTimer::timeout, this, [this] { experimentTaps = 0; });
    }
    // Stopping first keeps a pending reset from clearing the count between taps. Every tap before
    // the third restarts the wait, so the limit applies to the gap between taps, not to all three
    // together. The third clears the count and leaves the timer stopped.
    experimentTimer->stop();
    ++experimentTaps;
    if (experimentTaps >= 3) {
        experimentTaps = 0;
        openExperiments(screen());
        return;
    }
    experimentTimer->start(kExperimentTapMs);
}

// Without an installed hook or a widget to open from, the call does nothing.
void LibraryScreenState::openExperiments(QWidget* context) {
    if (const auto& open = services().openExperiments; open && context)
        open(context);
}

}  // namespace notes
