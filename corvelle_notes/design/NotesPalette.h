#pragma once

// The application's one colour chooser: a hue wheel, the current colour with its code,
// the colour before the change and the user's saved colours, which can be added, removed
// and re-ordered by dragging. The dialog form ("カラーパレット") lives in the shell
// (showNotesPalette); the pen settings card and the laser card embed the view itself,
// with their own header, and apply every change live.
//
// The saved colours are a list of opaque ARGB colours without duplicates; the palette
// changes its own copy and hands the new list to onColorsChanged, whose owner writes it.

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace notes {

// A colour as hue (degrees 0..360), saturation, value and alpha (0..1).
struct PaletteHsv {
    double hue = 0;
    double saturation = 0;
    double value = 0;
    double alpha = 1;

    static PaletteHsv fromArgb(quint32 argb);
    quint32 argb() const;
    bool operator==(const PaletteHsv&) const = default;
};

// "#" and the red, green and blue bytes as six upper-case hexadecimal digits.
QString paletteHexCode(quint32 argb);
// Whether text over the colour reads better in white (a dark colour).
bool paletteColorIsDark(quint32 argb);

// The hue wheel: a sweep of the thirteen fully saturated hues 30 degrees apart, paler
// towards the centre, and the marker of the colour's hue and saturation. Touches call
// onPick with the point.
class PaletteWheel : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxSide = 180;

    explicit PaletteWheel(QWidget* parent = nullptr);

    void setColor(const PaletteHsv& color);
    PaletteHsv color() const { return color_; }
    // Where the marker's centre lies for a side S.
    static QPointF markerCentre(const PaletteHsv& color, double side);

    std::function<void(QPointF)> onPick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PaletteHsv color_;
};

// The saved colours in six columns. A tap chooses a colour; a long press of 500 ms lifts
// it and dragging it over another dot moves it to that dot's place at once.
class SavedColorGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 6;
    static constexpr double kMaxDot = 40;
    static constexpr double kRowGap = 10;
    static constexpr int kMoveMs = 220;
    static constexpr int kLiftMs = 500;

    explicit SavedColorGrid(QWidget* parent = nullptr);
    ~SavedColorGrid() override;

    void setColors(const QList<quint32>& colors);
    const QList<quint32>& colors() const { return colors_; }
    void setSelected(std::optional<quint32> selected);
    std::optional<quint32> selected() const { return selected_; }

    std::function<void(quint32)> onSelected;
    // After a drag moved a colour: the new order.
    std::function<void(const QList<quint32>&)> onReordered;

    // Layout for a width W: the dot D = min(W / 6 - 4, 40); colour i at row i / 6 and
    // column i % 6.
    static double dotSize(double width);
    static QRectF dotRect(int index, double width);
    static double gridHeight(int count, double width);
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

    // The dot of a colour (key "saved-color-" and the colour in decimal), or null.
    QAbstractButton* dotOf(quint32 color) const;
    // The index of the dot under a point, or -1.
    int indexAt(QPointF point) const;

    // The gestures: a tap, the lift after the long press, the lifted dot's moves and its
    // drop. Tests call these too.
    void tapAt(QPointF point);
    void lift(int index, QPointF point);
    void dragTo(QPointF point);
    void drop();
    std::optional<quint32> lifted() const { return lifted_; }
    std::optional<int> hoverIndex() const { return hover_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildDots();
    void placeDots(bool animate);

    QList<quint32> colors_;
    std::optional<quint32> selected_;
    QHash<quint32, QPointer<QAbstractButton>> dots_;
    QHash<quint32, series::AnimatedValue<QPointF>*> places_;
    std::optional<quint32> lifted_;
    std::optional<int> hover_;
    QPointF liftPoint_;
    QTimer* pressTimer_ = nullptr;
    std::optional<QPointF> pressPoint_;
};

struct NotesPaletteOptions {
    // Its own title row with a confirm button (embedded use).
    bool showHeader = false;
    // Wrap the content in a vertical scroll view.
    bool scrollable = false;
    // The starting colour, shown as the colour before the change.
    quint32 color = 0xFF000000;
    // The saved colours.
    QList<quint32> colors;
    // After a colour was added to, removed from or moved in the saved colours.
    std::function<void(const QList<quint32>&)> onColorsChanged;
    // After every change of the current colour.
    std::function<void(quint32)> onChanged;
    // The header's confirm when there is no onConfirm.
    std::function<void()> onDone;
    // When present the "before" row shows and the header's confirm runs it.
    std::function<void()> onConfirm;
};

class NotesPalette : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("カラーパレット");
    static inline const QString kConfirm = QStringLiteral("決定");
    static inline const QString kConfirmKey = QStringLiteral("palette-confirm");
    static inline const QString kBefore = QStringLiteral("変更前の色");
    static inline const QString kBeforeTip = QStringLiteral("変更前の色を選ぶ");
    static inline const QString kWheelLabel = QStringLiteral("色相環");
    static inline const QString kSaved = QStringLiteral("保存した色");
    static inline const QString kAdd = QStringLiteral("色を追加");
    static inline const QString kRemove = QStringLiteral("選んだ色を一覧から削除");
    static constexpr double kPreviewHeight = 52;

    explicit NotesPalette(NotesPaletteOptions options, QWidget* parent = nullptr);

    const NotesPaletteOptions& options() const { return options_; }
    const QList<quint32>& colors() const { return options_.colors; }
    PaletteHsv hsv() const { return hsv_; }
    // The current colour.
    quint32 value() const { return hsv_.argb(); }

    // A touch on the wheel at a point in the wheel's coordinates.
    void pick(QPointF point);
    // Makes a colour current (saved colour, colour before the change).
    void changed(const PaletteHsv& hsv);
    void choose(quint32 argb);
    void addCurrent();
    void removeCurrent();
    void restoreStart();
    void confirm();

    bool canAdd() const;
    bool canRemove() const;

    PaletteWheel* wheel() const { return wheel_; }
    SavedColorGrid* grid() const { return grid_; }
    QAbstractButton* addButton() const { return add_; }
    QAbstractButton* removeButton() const { return remove_; }
    QAbstractButton* beforeButton() const { return before_; }
    QWidget* preview() const { return preview_; }
    QWidget* confirmButton() const { return confirm_; }

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void relayout();
    int contentHeight(int width) const;

    NotesPaletteOptions options_;
    PaletteHsv hsv_;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* confirm_ = nullptr;
    QWidget* beforeRow_ = nullptr;
    QAbstractButton* before_ = nullptr;
    PaletteWheel* wheel_ = nullptr;
    QWidget* preview_ = nullptr;
    QWidget* savedRow_ = nullptr;
    QAbstractButton* add_ = nullptr;
    SavedColorGrid* grid_ = nullptr;
    QAbstractButton* remove_ = nullptr;
};

}  // namespace notes
