#pragma once

// The card the editor's split button opens: what to show in a new pane beside the
// current note. It browses the library by folder (a create tile, the subfolders, the
// notebooks), and offers the open coach card. It changes nothing itself: it closes with a
// choice and the workspace acts on it.
//
// Tiles are made only as they scroll into view, and a notebook tile's cover comes after
// the frame that shows the tile, so the first frame costs the same for ten notebooks as
// for a thousand.

#include "model/Notebook.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;

namespace notes {

class Library;
class NotesStandardSheetHeader;

// What the picker closes with.
struct SplitNoteChoice {
    enum class Kind {
        Coach,  // dock the coach card as a pane
        Web,    // dock the open study web window (`address`) as a pane
        Split,  // open `notebook` in a new pane
        Open,   // open `notebook` at `page` in place of the current note
    };
    Kind kind = Kind::Split;
    NotebookPtr notebook{};
    int page = 0;
    QString address{};
};

struct SplitNotePickerInputs {
    std::shared_ptr<Library> library{};
    // The notebook of the pane that asked ("" when it shows none).
    QString currentNotebookId{};
    // The study web site open in a window, if any.
    std::optional<QString> webAddress{};
    // Whether the coach card is open, floating or docked.
    bool coachOpen = false;
};

// The grid's geometry: tiles at most 220 wide, 20 apart and 20 around; wider than high
// (1.35 : 1) on a screen lower than 500, else 0.78 : 1.
struct SplitPickerGrid {
    static constexpr double kMaxTileWidth = 220;
    static constexpr double kGap = 20;
    static constexpr double kShortScreen = 500;

    int columns = 1;
    QSizeF tile;

    static SplitPickerGrid compute(double width, double screenHeight);
    QRectF tileRect(int index) const;
    double height(int count) const;
};

class SplitNotePicker : public QWidget {
    Q_OBJECT
public:
    struct Tile {
        enum class Kind { Create, Folder, Notebook };
        Kind kind = Kind::Notebook;
        QString folder{};      // a folder tile's key
        NotebookPtr notebook{};  // a notebook tile's notebook
        QString title{};
        QString subtitle{};
        // The folder holds something (folder tiles).
        bool hasItems = false;
        // The notebook of the pane that asked: it ignores taps.
        bool current = false;
    };

    // Opens the card that creates a notebook in `folder`; completes with the notebook the
    // library saved, or none for any other outcome. Installed by the application; without
    // it the picker has no create tile.
    using CreateNotebookHook =
        std::function<QFuture<NotebookPtr>(QWidget* context, std::shared_ptr<Library> library, QString folder)>;
    static void setCreateNotebookHook(CreateNotebookHook hook);
    static bool hasCreateNotebookHook();

    // The picker in a centred, solid tool popover without a tail, at most 720 x 660.
    static QFuture<std::optional<SplitNoteChoice>> open(QWidget* opener, SplitNotePickerInputs inputs);

    SplitNotePicker(SplitNotePickerInputs inputs, std::function<void(SplitNoteChoice)> answer,
                    std::function<void()> close, QWidget* parent = nullptr);
    ~SplitNotePicker() override;

    // The current folder; "" at the top level.
    const QString& folder() const { return folder_; }
    void openFolder(const QString& key);
    // "上のフォルダへ": to the parent folder.
    void up();
    // The location line's text.
    QString location() const;
    // The tiles of the current folder, in order, with their texts.
    QList<Tile> tiles() const;
    int tileCount() const { return int(tiles_.size()); }
    // A tile's widget once it has been made (it scrolled into view), else none.
    QWidget* tileWidget(int index) const;
    int builtTileCount() const { return int(built_.size()); }
    void tap(int index);
    // The long press of a notebook tile: the note's peek, whose actions split with the
    // notebook or open the peeked page in place of the current note. Returns the peek's
    // remove action (none for any other tile).
    std::function<void()> peek(int index);
    const SplitPickerGrid& grid() const { return grid_; }
    QScrollArea* scrollArea() const { return scroll_; }
    NotesStandardSheetHeader* header() const { return header_; }
    QWidget* coachRow() const { return coachRow_; }
    QWidget* webRow() const { return webRow_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void buildHeader();
    void layOut();
    void buildVisibleTiles();
    // The tiles in order; a notebook tile's texts are written only when it is made.
    QList<Tile> computeTiles() const;
    Tile described(const Tile& tile) const;
    void create();

    SplitNotePickerInputs inputs_;
    std::function<void(SplitNoteChoice)> answer_;
    std::function<void()> close_;
    QString folder_;
    QList<Tile> tiles_;
    SplitPickerGrid grid_;
    NotesStandardSheetHeader* header_ = nullptr;
    QWidget* coachRow_ = nullptr;
    QWidget* webRow_ = nullptr;
    QLabel* location_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* gridView_ = nullptr;
    QHash<int, QPointer<QWidget>> built_;
    bool creating_ = false;
};

}  // namespace notes

Q_DECLARE_METATYPE(notes::SplitNoteChoice)
