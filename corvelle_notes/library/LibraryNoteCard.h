#pragma once

// The note card of the library: a notebook's cover, title, page count and folder, the
// favourite star that doubles as the selection marker, the trash countdown and the menu
// button. The card has no state of its own: the screen builds it again from the
// notebook and its own fields on every rebuild, and hands it what a tap, the star and
// the menu do. It measures the width it is given: the card layout scales with it, the
// list layout does not.

#include "model/Notebook.h"

#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "design/NotesGlassChoices.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace notes {

class Library;

class NotesMenu;

struct LibraryNoteCardOptions {
    NotebookPtr notebook{};
    // The library the notebook belongs to: its stored cover previews (none: covers are
    // rendered and never stored).
    Library* library = nullptr;
    // The list layout ("一覧表示") instead of the card layout ("カード表示").
    bool listLayout = false;
    // The copy that follows the pointer while a card is dragged: no menu-button key.
    bool feedback = false;
    // Selection mode is on or something is selected; whether this notebook is selected.
    bool selectionActive = false;
    bool selected = false;
    // The title of the notebook's folder; empty when it has none.
    QString folderTitle{};
    // Whole days before a trashed notebook is purged (shown only in the trash).
    int trashDaysRemaining = 30;
    // The key (object name) of the menu button; empty: none.
    QString menuKey{};
    std::function<void()> onTap{};
    std::function<void()> onFavorite{};
    // The first-level menu entries, asked for at each press of the menu button.
    std::function<QList<series::SeriesChoiceOption>()> menuChoices{};
    NotesSubOptions menuSubOptions{};
    std::function<void(const QString& value)> onMenuChoice{};
};

// Gives the cover its box: a fixed 96 x 96 box in the list layout, else the largest
// top-centred square of the space given.
class LibraryPreviewFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListSide = 96;

    // Takes ownership of `cover`.
    LibraryPreviewFrame(bool listLayout, QWidget* cover, QWidget* parent = nullptr);
    QWidget* cover() const { return cover_; }
    // The cover's box inside a frame of `size`.
    static QRect coverBox(bool listLayout, QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool listLayout_;
    QWidget* cover_;
};

// Gives the text block 6 shares of a row's free width in the list layout; in the card
// layout the block keeps its natural size.
class ExpandedIfList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFlex = 6;

    // Takes ownership of `block`.
    ExpandedIfList(bool listLayout, QWidget* block, QWidget* parent = nullptr);
    QWidget* block() const { return block_; }
    // The share of free width the block takes (0: its natural width).
    int flex() const { return listLayout_ ? kFlex : 0; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool listLayout_;
    QWidget* block_;
};

class LibraryNoteCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kReferenceWidth = 180;
    static constexpr double kMinScale = 0.52;
    static constexpr double kMaxScale = 1.0;
    static constexpr int kListCoverGap = 20;
    static constexpr int kListRightInset = 104;
    static constexpr int kCountdownColumn = 82;
    static constexpr quint32 kFavoriteGold = 0xFFC49B30;

    explicit LibraryNoteCard(LibraryNoteCardOptions options, QWidget* parent = nullptr);

    // The scale of a card given `width`: 1 in the list layout, else width / 180 kept
    // within 0.52 and 1.0.
    static double scaleFor(double width, bool listLayout);
    double scale() const { return scaleFor(width(), options_.listLayout); }

    const LibraryNoteCardOptions& options() const { return options_; }
    NotesMenu* menuButton() const { return menu_; }
    QWidget* favoriteButton() const { return favorite_; }
    // The countdown's text ("削除まで\nあと30日"), or empty when it is not shown.
    QString countdownText() const;
    // The colour the favourite icon is drawn in.
    QRgb favoriteColor() const;
    QString favoriteTooltip() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void attachTap();
    void layOut();
    void applyLook();

    LibraryNoteCardOptions options_;
    double scale_ = 1;
    bool pressed_ = false;
    LibraryPreviewFrame* preview_ = nullptr;
    ExpandedIfList* text_ = nullptr;
    QWidget* title_ = nullptr;
    QWidget* metadata_ = nullptr;
    QWidget* countdown_ = nullptr;
    QWidget* favorite_ = nullptr;
    NotesMenu* menu_ = nullptr;
};

}  // namespace notes
