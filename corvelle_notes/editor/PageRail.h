#pragma once

// The page rail's content: the grid of page thumbnails (or the empty-filter text), the
// selection toolbar while pages are selected, the flag filter and the add button. It
// reads the editor it belongs to and is brought up to date by refresh, which changes
// nothing unless what the rail shows changed.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace notes {

class AnimatedPageGrid;
class EditorScreenState;
class GlassButton;

class PageRail : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWidth = 128;
    static constexpr quint32 kUnflaggedColor = 0xFF7C8C9A;

    PageRail(EditorScreenState* editor, QWidget* parent = nullptr);
    ~PageRail() override;

    void refresh();

    AnimatedPageGrid* grid() const { return grid_; }
    // The empty-filter text and the selection toolbar with its controls are made the first
    // time they show (null before), then kept.
    QLabel* emptyText() const { return empty_; }
    QWidget* selectionToolbar() const { return toolbar_; }
    QPushButton* selectionClose() const { return close_; }
    QPushButton* selectionAction() const { return action_; }
    QPushButton* filterButton() const { return filter_; }
    GlassButton* addButton() const { return add_; }
    // Times the grid was given new inputs (tests and measurements).
    int gridUpdates() const { return gridUpdates_; }

    // The height of the line "200  ◆" at 11 logical pixels.
    static double labelHeight(const QWidget* context);
    // The label under a tile: its number and "  ◆" when the page is flagged.
    static QString tileLabel(int index, bool flagged);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString look() const;
    void placeChildren();
    QWidget* buildTile(const QString& id);
    QLabel* makeEmpty();
    QWidget* makeToolbar();

    QPointer<EditorScreenState> editor_;
    AnimatedPageGrid* grid_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* action_ = nullptr;
    QPushButton* filter_ = nullptr;
    GlassButton* add_ = nullptr;
    QString look_;
    bool addEnabled_ = false;
    int gridUpdates_ = 0;
};

}  // namespace notes
