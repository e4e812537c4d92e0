#pragma once

// The view of the library screen: the layout on wide screens (permanent sidebar beside
// the main column) and on narrow ones (the sidebar revealed behind the main surface);
// the header, search, toolbar, the grid or the empty state, the trash's delete-all row,
// the floating create button and the selection bar. LibraryScreenState::build makes it
// once and brings it up to date from the state on every rebuild.

#include "library/LibraryFilter.h"
#include "library/LibraryHomeLayout.h"
#include "library/LibraryScreenState.h"
#include "model/Notebook.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace notes {

class AnimatedNoteGrid;
class HiddenNotesAccess;
class LibrarySearchFrame;
class NotesRevealSidebar;

// What the create card is opened with.
struct LibraryCreateRequest {
    std::shared_ptr<Library> library;
    // The folder new items go to (empty: the top level).
    QString initialFolder;
    bool pagesOnly = false;
    bool startAsFolder = false;
    bool createHidden = false;
    // Seeds the new pages' paper in pages mode.
    NotePagePtr templatePage;
    // The folder to edit (name and colour); given, the card edits it.
    std::optional<QString> editFolder;
};

// What the create card made: a notebook to open, or the key of a new folder.
struct LibraryCreateResult {
    NotebookPtr notebook;
    std::optional<QString> folder;
};

// Opens the create card in a form sheet over `context`; none when it was closed.
using LibraryCreateCard =
    std::function<QFuture<std::optional<LibraryCreateResult>>(QWidget* context, const LibraryCreateRequest& request)>;

// The home view's own part of the screen state.
struct LibraryScreenState::HomeParts {
    QPointer<QWidget> home;
    // The create card; none: the create buttons are disabled.
    LibraryCreateCard createCard;
    // The hidden-notes gate; none: HiddenNotesAccess::instance().
    HiddenNotesAccess* gate = nullptr;
    // The sort menu's choice, for tests (none: the anchored glass choice panel).
    std::function<QFuture<std::optional<QString>>(QWidget* anchor, const QString& current)> sortMenu;
};

class LibraryHome : public QWidget {
    Q_OBJECT
public:
    static const QString kSortSaveFailed;    // "並び替えの設定を保存できませんでした"
    static const QString kOrderSaveFailed;   // "並び順を保存できませんでした"
    static const QString kSizeSaveFailed;    // "一覧の大きさを保存できませんでした"
    static const QString kUnlockRequired;    // "生体認証が必要です。"

    // The create card every new screen uses (set by the create card's feature).
    static void setDefaultCreateCard(LibraryCreateCard createCard);
    static const LibraryCreateCard& defaultCreateCard();

    LibraryHome(LibraryScreenState& state, QWidget* parent = nullptr);
    ~LibraryHome() override;

    // Brings everything up to date from the state.
    void rebuild();

    LibraryLayoutClass layoutClass() const { return layoutClass_.value_or(LibraryLayoutClass::Wide); }
    const LibraryContents& contents() const { return contents_; }
    AnimatedNoteGrid* grid() const;
    NotesRevealSidebar* reveal() const;
    QWidget* mainColumn() const { return main_; }
    QWidget* emptyState() const { return empty_; }
    QWidget* selectionBar() const { return selectionBar_; }
    QWidget* createButton() const { return floatingCreate_; }
    // The sort button (the sort menu's anchor).
    QWidget* sortButton() const;

    // The filter of the state's destination, search and gate.
    static LibraryFilter filterOf(const LibraryScreenState& state);
    static HiddenNotesAccess& gateOf(const LibraryScreenState& state);
    static QString sortLabel(const QString& mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensureFrame(LibraryLayoutClass layoutClass);
    QWidget* makeSidebar(bool drawer);
    QWidget* makeHeader(LibraryLayoutClass layoutClass);
    QWidget* makeToolbar();
    void updateBody();
    QWidget* makeEmptyState();
    QWidget* makeDeleteAllRow();
    QWidget* makeSelectionBar(bool wide);
    void placeOverlays();
    QWidget* itemCard(const QString& key, bool feedback);
    QFuture<void> reorder(const QStringList& order);
    void clearSearch();
    bool createEnabled() const;
    bool trashShowsNotebooks() const;
    double bottomInset() const;

    LibraryScreenState& state_;
    // The state ends before the screen's children: nothing runs on it after that.
    QPointer<LibraryScreenState> stateGuard_;
    std::optional<LibraryLayoutClass> layoutClass_;
    LibraryContents contents_;
    QPointer<NotesRevealSidebar> reveal_;
    QPointer<QWidget> sidebar_;
    // The drawer behind the main surface (narrow layouts) and the rows in it.
    QPointer<QWidget> drawer_;
    QPointer<QWidget> drawerRows_;
    QWidget* main_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> header_;
    QPointer<LibrarySearchFrame> search_;
    QPointer<QWidget> progress_;
    QPointer<QLabel> error_;
    QPointer<QWidget> toolbar_;
    QWidget* body_ = nullptr;
    QPointer<QWidget> spinner_;
    QPointer<AnimatedNoteGrid> grid_;
    QString gridView_;
    QPointer<QWidget> empty_;
    QPointer<QWidget> deleteAll_;
    QPointer<QWidget> floatingCreate_;
    QPointer<QWidget> selectionBar_;
    QPointer<QWidget> sortButton_;
};

}  // namespace notes
