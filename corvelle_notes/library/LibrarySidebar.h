#pragma once

// The library's sidebar and the folders' drop targets. The sidebar lists the brand mark,
// the four destinations, the top-level folders (with a "+" that creates one) and, apart
// at the bottom, the settings; it is one slide-navigation area. A folder appears as a
// sidebar row and, in the grid, as a folder card; both take notebooks and folders that
// the grid's long-press drag brings over them.

#include "library/LibraryScreenState.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QTimer;

namespace notes {

class LibraryPillButton;

// What a drop target shows and does; the row and the card draw it their own way.
class LibraryFolderDropTarget : public QWidget {
    Q_OBJECT
public:
    LibraryFolderDropTarget(LibraryScreenState& state, const QString& folderKey, bool drawer,
                            QWidget* parent = nullptr);
    ~LibraryFolderDropTarget() override;

    QString folderKey() const { return folderKey_; }
    bool drawer() const { return drawer_; }
    // Sidebar rows mark the dragged card through the screen's dropHover; cards do not.
    virtual bool sidebarRow() const { return false; }
    // An item this target would take is held over it (the cover opens).
    bool holding() const { return holding_; }

    // The drag's pointer is over the target with the item (or has left it: none).
    void dragOver(const std::optional<QString>& data);
    // The item is let go over the target: true when the target took it.
    bool dropItem(const QString& data);

protected:
    LibraryScreenState& state_;
    QPointer<LibraryScreenState> guard_;

private:
    QString folderKey_;
    bool drawer_;
    bool holding_ = false;
    std::optional<QString> over_;
};

// A sidebar folder row: a 36 × 36 cover, the title on one line, a drag grip shown on
// hover (it reorders the top-level folders) and the folder menu button. A tap opens the
// folder; a long press opens the menu.
class LibrarySidebarFolderRow : public LibraryFolderDropTarget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kCover = 36;
    static constexpr int kLongPressMs = 500;

    LibrarySidebarFolderRow(LibraryScreenState& state, const QString& folderKey, bool drawer, int itemCount,
                            QWidget* parent = nullptr);
    bool sidebarRow() const override { return true; }
    bool selected() const { return selected_; }
    LibraryPillButton* menuButton() const { return menu_; }
    QWidget* grip() const { return grip_; }
    void tap();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString title_;
    quint32 color_;
    int itemCount_;
    bool selected_;
    LibraryPillButton* menu_;
    QWidget* grip_;
    QTimer* longPress_;
    bool pressed_ = false;
    bool longPressed_ = false;
    // The grip's reorder: where it started and the row index it would go to.
    std::optional<double> reorderStart_;
    bool lifted_ = false;
};

// A folder card of the grid: cover, title, item count, menu and favourite button.
class LibraryFolderCard : public LibraryFolderDropTarget {
    Q_OBJECT
public:
    static constexpr quint32 kFavoriteGold = 0xFFC49B30;

    LibraryFolderCard(LibraryScreenState& state, const QString& folderKey, bool listLayout, int itemCount,
                      QWidget* parent = nullptr);
    QWidget* favoriteButton() const { return favorite_; }
    QWidget* menuButton() const { return menu_; }
    QString countText() const;
    QRectF coverRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool listLayout_;
    QString title_;
    quint32 color_;
    int itemCount_;
    QWidget* favorite_;
    QWidget* menu_;
};

// "すべてのノート" as the drop target of the top level: the destination row inside.
class LibraryRootDropTarget : public LibraryFolderDropTarget {
    Q_OBJECT
public:
    LibraryRootDropTarget(LibraryScreenState& state, QWidget* row, bool drawer, QWidget* parent = nullptr);
    QWidget* row() const { return row_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* row_;
};

// The sidebar's upper part and the settings below it. With at least 410 for the upper
// part it fills that space and only its folder list scrolls; below that the upper part
// keeps 410 inside its own scroll area and the settings stay visible under it.
class LibraryShortSidebarScroll : public QWidget {
    Q_OBJECT
public:
    static constexpr int kUpperMinimum = 410;
    static constexpr int kGap = 8;

    LibraryShortSidebarScroll(QWidget* upper, QWidget* settings, QWidget* parent = nullptr);
    QScrollArea* scrollArea() const { return scroll_; }
    bool scrolls() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* upper_;
    QWidget* settings_;
    QScrollArea* scroll_;
};

// The folder part of the screen state.
struct LibraryScreenState::FolderParts {
    // The drop targets on screen (sidebar rows, folder cards, the top level).
    QList<QPointer<LibraryFolderDropTarget>> targets;
    QPointer<LibraryFolderDropTarget> hovered;
    // The sidebar's top-level folder rows, in the order shown.
    QList<QPointer<LibrarySidebarFolderRow>> rows;
    // Rebuilds of the sidebar since the screen started.
    int sidebarBuilds = 0;
    // The item counts of every folder, counted once per rebuild for the rows and cards.
    std::optional<QHash<QString, int>> counts;
    // The current view and the folders above it (empty in the hidden view).
    QSet<QString> branch;

    // The target under a window position, or none.
    LibraryFolderDropTarget* targetAt(QWidget* window, QPointF windowPosition) const;
};

}  // namespace notes
