#pragma once

// The row of cells of the editor's footer toolbar. Its first four cells are tools, marked
// by a disc that slides under the chosen one and can be pressed and dragged across them;
// the cells after them are action buttons.
//
// Every cell is 48 x 48; the track is (number of shown items x 48) wide and 48 high: a
// hidden item takes no cell and the items after it close up. The disc
// (32.4 across, 0xFF3E5D83 at 65 %) lies behind the cells; whatever a cell draws inside
// the disc shows in white. For a right-to-left direction cell 0 is the rightmost.
//
// Input: a press on a tool cell swells the track to 1.025 and sends the disc to that
// cell; moving the pressed pointer drags the disc along (clamped to the tool cells); the
// release sends it back to the shown cell. A horizontal drag across the tool cells
// scrubs: every newly entered cell gives one selection click and, when it is not the
// selected cell, is reported through onSelect.

#include "design/NotesSpring.h"

#include <QEasingCurve>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace series {
template <class T>
class AnimatedValue;
class DragRecognizer;
struct PointerEvent;
}  // namespace series

namespace notes {

class FooterToolTrack : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCell = 48;
    static constexpr int kToolCells = 4;
    static constexpr double kDiscDiameter = 32.4;
    static constexpr QRgb kDiscColor = 0xFF3E5D83;
    static constexpr double kDiscOpacity = 0.65;
    static constexpr int kSlideMs = 420;
    static constexpr int kScaleMs = 220;
    static constexpr double kPressedScale = 1.025;

    struct Config {
        // The cell of the current tool: 0..3 a tool cell, 4 the insert cell, -1 none.
        int selectedIndex = -1;
        // A tool cell index 0..3.
        std::function<void(int index)> onSelect;
        // The curve of the disc's slide and of the swell.
        QEasingCurve curve = NotesSpring::curve();
        Qt::LayoutDirection textDirection = Qt::LeftToRight;
        // One flag per item; empty: every item is enabled.
        QList<bool> itemEnabled;
        // One flag per item; empty: every item is shown. The tool cells and the insert
        // cell are always shown.
        QList<bool> itemShown;
    };

    // Takes ownership of the items; the first four are the tool cells. An action item may
    // be null, a cell not made yet (setItem); it counts as any item for its flags.
    FooterToolTrack(QList<QWidget*> items, Config config, QWidget* parent = nullptr);
    ~FooterToolTrack() override;

    // A new configuration from the toolbar's next build.
    void setConfig(Config config);
    const Config& config() const { return config_; }
    const QList<QPointer<QWidget>>& items() const { return items_; }
    // Gives a cell that was null its item (taking ownership) and places it.
    void setItem(int index, QWidget* item);
    // The widget holding the tool cells, which carries the scrub recogniser.
    QWidget* toolGroup() const { return toolGroup_; }

    // State of the press and of the disc.
    int shownIndex() const { return shownIndex_; }
    std::optional<qint64> pressPointer() const { return pressPointer_; }
    std::optional<double> dragPosition() const { return dragPosition_; }
    bool dragging() const { return dragging_; }
    std::optional<int> lastCell() const { return lastCell_; }
    // Where the disc is now, in cells (before mirroring), and where it is heading.
    double discPosition() const;
    double discTarget() const;
    // The track's current scale (1.025 while pressed, animating between).
    double trackScale() const;
    // The disc's centre in track coordinates, mirrored for right to left.
    QPointF discCentre() const;
    // The disc's widget (key "toolbar-tool-selection"), below the cells.
    QWidget* disc() const;
    // The 48 x 48 cell of an item in track coordinates.
    QRectF cellRect(int index) const;

    // The cell position (in cells, fractional) under a track x, mirrored for right to
    // left and clamped to the items.
    double logical(double x) const;
    bool enabled(int index) const;
    bool shown(int index) const;
    // The number of shown items.
    int shownCount() const;
    // Ends a press in progress: the disc goes back to the shown cell.
    void release();
    // The scrub step of a drag across the tool cells at x (tool group coordinates).
    void scrub(double x);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The press state or the shown index changed.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class WhiteMask;
    class Disc;

    void layoutCells();
    // The cell of an item counted over the shown items before it, before mirroring.
    int slotOf(int index) const;
    void onPointer(series::PointerEvent& event);
    // The disc heads for its target: at once while dragging or under reduced motion.
    void moveDisc();
    void applyScale();
    void syncShownIndex();
    QRectF discRect() const;
    // Moves the disc's widget to the disc and repaints the white mask where it was and is.
    void placeDisc();

    QList<QPointer<QWidget>> items_;
    Config config_;
    QWidget* toolGroup_ = nullptr;
    WhiteMask* mask_ = nullptr;
    Disc* discView_ = nullptr;
    series::DragRecognizer* scrubber_ = nullptr;
    series::AnimatedValue<double>* disc_ = nullptr;
    series::AnimatedValue<double>* scale_ = nullptr;

    int shownIndex_ = 0;
    std::optional<qint64> pressPointer_;
    std::optional<double> dragPosition_;
    bool dragging_ = false;
    std::optional<int> lastCell_;
};

}  // namespace notes
