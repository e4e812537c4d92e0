#pragma once

// Press-and-drag glass choice lists. The user may tap a row, or press, drag over the rows
// and release on the one wanted: the row under the pointer is highlighted, the panel
// stretches like an elastic sheet when the pointer leaves it, and the list scrolls by
// itself while the pointer is held near its top or bottom edge.
//
// SeriesChoiceList holds these mechanics and the glass (blurred backdrop, fill, border,
// shadow); the lists built on it give it their rows. SeriesNotesChoices is the kit's own
// list (one level, text rows with a check mark on the current value); the application's
// NotesGlassChoices adds a second level and its action rows.
//
// Positions given to `track` are in window coordinates (the coordinates of the list's
// top-level window, as pointer events carry them).

#include "corvelle_ui/controls/SeriesChoiceOption.h"

#include <QBrush>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace series {

template <class T>
class AnimatedValue;
class DragRecognizer;
class GestureTimer;
class SeriesBackdrop;
class ShadowRegistration;
struct PointerEvent;

// The elastic look of a list whose pointer is `offset` outside its panel of `size`.
struct SeriesChoiceStretch {
    static constexpr double kRadius = 26;

    double scaleX = 1;
    double scaleY = 1;
    // About this point of the panel: the middle of its top edge when stretched
    // downward, of its bottom edge when upward, its centre otherwise.
    QPointF origin;
    // Moved sideways after scaling (at most 11.2 either way).
    double shiftX = 0;
    // The corner radii that would keep the corners' look once scaled. The lists scale
    // their cached picture instead (corners included), which spares a repaint per frame.
    double radiusX = kRadius;
    double radiusY = kRadius;

    static SeriesChoiceStretch at(QPointF offset, QSizeF size);
    // Panel coordinates to painted coordinates.
    QTransform transform() const;
    bool isIdentity() const { return scaleX == 1 && scaleY == 1 && shiftX == 0; }
};

// One row of a glass list: an optional icon in a tinted 32 x 32 tile, a title (14,
// weight 600, line height 1.4) with an optional subtitle (11) under it, and a check mark
// (18) when selected; at least 52 high, padded 10 across and 8 down, with a rounded
// (14) wash while hovered or pressed. The row paints itself; only the icon is a child
// widget. Its colours are virtual: the kit's rows use the theme's on-surface text and
// primary check mark; the application's action rows their own.
class SeriesChoiceRow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title{};
        // Taken over by the row; shown fitted into 20 x 20 in the row's foreground colour
        // (icons without a colour of their own take it from the row).
        QWidget* icon = nullptr;
        std::function<void()> onTap{};
        bool selected = false;
        std::optional<QString> subtitle{};
    };

    static constexpr double kMinHeight = 52;
    static constexpr double kPadH = 10;
    static constexpr double kPadV = 8;
    static constexpr double kRadius = 14;
    static constexpr double kTile = 32;
    static constexpr double kTileRadius = 10;
    static constexpr double kIconBox = 20;
    static constexpr double kGap = 12;
    static constexpr double kCheck = 18;
    static constexpr double kTitleSize = 14;
    static constexpr double kTitleHeight = 1.4;
    static constexpr double kSubtitleSize = 11;

    explicit SeriesChoiceRow(Options options, QWidget* parent = nullptr);
    ~SeriesChoiceRow() override;

    QString title() const { return options_.title; }
    std::optional<QString> subtitle() const { return options_.subtitle; }
    QWidget* icon() const { return icon_; }
    bool isSelected() const { return options_.selected; }

    // The title's and icon's colour (the theme's on-surface).
    virtual QRgb foreground() const;
    // The fill of the icon tile (the theme's primary at 0.07).
    virtual QRgb tileColor() const;
    // The subtitle's colour (the theme's on-surface-variant, else on-surface).
    virtual QRgb subtitleColor() const;
    // The check mark's colour (the theme's primary).
    virtual QRgb checkColor() const;

    // Where the parts lie, in row coordinates (empty when absent).
    QRectF tileRect() const;
    QRectF titleRect() const;
    QRectF subtitleRect() const;
    QRectF checkRect() const;

    // Runs the tap action (what a tap on the row does).
    void activate();
    // Whether a pointer holds the row down now (the wash shows).
    bool isPressed() const { return pressed_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    // Gives the icon the row's look; call again when the colours change.
    void applyIconLook();

private:
    struct Geometry {
        QRectF tile, title, subtitle, check;
        qreal height = 0;
    };
    // The parts laid out for `width`; the last layout is kept until the width, the font
    // or the style changes, so painting and the rect queries measure no text again.
    const Geometry& geometryFor(qreal width) const;
    Geometry measure(qreal width) const;
    void placeIcon();

    Options options_;
    mutable std::optional<Geometry> geometry_;
    mutable qreal geometryWidth_ = -1;
    QPointer<QWidget> icon_;
    bool pressed_ = false;
    bool hovered_ = false;
    QRgb appliedColor_ = 0;
    bool applied_ = false;
};

// The mechanics shared by the glass lists. A subclass builds the rows of the shown level
// (setRows) and decides what choosing one does (choose).
class SeriesChoiceList : public QWidget {
    Q_OBJECT
public:
    // Auto-scroll: while dragging within kEdge of the content's top or bottom edge (and
    // at most kEdgeOutsideX / kEdgeOutsideY outside it), the list moves kScrollStep every
    // kScrollMs.
    static constexpr int kScrollMs = 24;
    static constexpr int kScrollStep = 7;
    static constexpr double kEdge = 28;
    static constexpr double kEdgeOutsideX = 28;
    static constexpr double kEdgeOutsideY = 40;
    static constexpr double kRowRadius = 20;
    static constexpr int kHighlightMs = 85;
    static constexpr int kStretchMs = 70;
    static constexpr int kReturnMs = 340;

    enum class Fill { Tinted, Neutral, Solid };

    ~SeriesChoiceList() override;

    // The state operations.
    // Chooses row `index` of the shown level (what a tap or a release on it does).
    virtual void choose(int index) = 0;
    // Ends a drag: clears the highlight and the stretch and, unless cancelled, chooses
    // the highlighted row.
    void finish(bool cancelled = false);
    // The pointer is at `windowPosition`: highlights the row under it, runs or stops the
    // auto-scroll and sets the stretch.
    void track(QPointF windowPosition);

    // The highlighted row, if any.
    std::optional<int> activeRow() const { return active_; }
    bool isDragging() const { return dragging_; }
    // How far the pointer is outside the panel (the stretch's target) and where the
    // animated stretch is now.
    QPointF stretchOffset() const { return offset_; }
    QPointF currentStretchOffset() const;
    SeriesChoiceStretch stretch() const;
    bool isAutoScrolling() const;

    // The list's scroll position.
    int scrollOffset() const { return scroll_; }
    int maxScrollOffset() const;
    bool isScrollable() const { return maxScrollOffset() > 0; }
    void jumpTo(int offset);

    // The rows of the shown level, by index (the box around each row), and their count.
    int rowCount() const { return int(rows_.size()); }
    QWidget* rowBox(int index) const;
    // The highlight fill of a row box now (transparent when not highlighted).
    QColor rowHighlight(int index) const;

    Fill fill() const { return fill_; }
    QMarginsF padding() const { return padding_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The highlight, the dragging flag or the stretch target changed.
    void stateChanged();
    // The list scrolled.
    void scrolled(int offset);

protected:
    SeriesChoiceList(Fill fill, QMarginsF padding, QWidget* parent = nullptr);

    // One row of the shown level: its widget, whether it can be chosen, and whether it
    // is a drag target (a back row is not).
    struct Row {
        QWidget* widget = nullptr;
        bool enabled = true;
        bool dragTarget = true;
        QString key;
    };
    // Replaces the rows (the old ones are deleted); `leading` rows (back rows) come
    // first and are never drag targets. Clears the highlight. Returns the column.
    void setRows(QList<Row> leading, QList<Row> rows);
    // Index `i` of the rows given to setRows (leading rows not counted).
    QWidget* rowWidget(int index) const;
    // The column that holds the rows (for cross-fades).
    QWidget* column() const { return column_; }
    QWidget* viewport() const { return viewport_; }
    // Drags only vertically.
    void setVerticalDrag(bool vertical);
    // Takes raw pointer events instead of drags: a move sets dragging and the stretch,
    // up or cancel finishes cancelled; rows are chosen by tapping only.
    void setRawPointers(bool raw);
    // The highlight, dragging, stretch and auto-scroll are cleared.
    void resetInteraction();
    // Scrolls row `index` into view at `alignment` (0 top, 0.5 middle).
    void revealRow(int index, double alignment);
    // The height the panel wants for `width`, before any maximum.
    virtual int contentHeightFor(int width) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class RowBox;
    void onPointer(PointerEvent& event);
    // A new drag recogniser, vertical or free.
    void makeDrag(bool vertical);
    void tick();
    void stopAutoScroll();
    void applyStretch();
    void placeColumn();
    void refreshGlass();
    void updateShadow();
    QPointF fromWindow(QPointF windowPosition) const;

    Fill fill_;
    QMarginsF padding_;
    QWidget* viewport_ = nullptr;
    QWidget* column_ = nullptr;
    QList<RowBox*> rows_;     // drag targets and leading rows, in order
    QList<RowBox*> targets_;  // rows given to setRows, by index
    SeriesBackdrop* backdrop_ = nullptr;
    ShadowRegistration* shadow_ = nullptr;
    DragRecognizer* drag_ = nullptr;
    GestureTimer* timer_ = nullptr;
    AnimatedValue<QPointF>* stretch_ = nullptr;
    bool raw_ = false;
    bool verticalDrag_ = false;
    bool dragging_ = false;
    std::optional<int> active_;
    QPointF offset_;
    std::optional<QPointF> last_;
    int scroll_ = 0;
    bool appliedDark_ = false;
    bool glassApplied_ = false;
};

// The kit's own glass list: one level, the kit's text rows (title, description, a check
// mark on rows of the current value), drags in any direction, or raw pointers with
// `scrollChoices`. After the first frame the row of the current value is scrolled into
// view at the middle.
class SeriesNotesChoices : public SeriesChoiceList {
    Q_OBJECT
public:
    static constexpr double kPadding = 6;

    struct Options {
        QList<SeriesChoiceOption> options{};
        std::function<void(const QVariant&)> onSelected{};
        // Invalid: none.
        QVariant value{};
        bool scrollChoices = false;
    };

    explicit SeriesNotesChoices(Options options, QWidget* parent = nullptr);
    ~SeriesNotesChoices() override;

    // The shown options.
    const QList<SeriesChoiceOption>& options() const { return options_.options; }
    QVariant value() const { return options_.value; }
    bool scrollChoices() const { return options_.scrollChoices; }
    // The row of the first option of the current value (carries that key), if any.
    std::optional<int> currentRow() const;

    void choose(int index) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Options options_;
    bool revealed_ = false;
};

}  // namespace series
