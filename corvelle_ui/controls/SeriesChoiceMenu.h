#pragma once

// The kit's choice menu: an anchored panel (paper reveal) holding a SeriesChoiceMenuPanel,
// a rounded surface with one row per option and a check mark on the rows of the current
// value. It answers the chosen value, or nothing when dismissed.

#include "corvelle_ui/controls/SeriesChoiceOption.h"

#include <QColor>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace series {

class ShadowRegistration;

struct SeriesChoiceMenuOptions {
    // The panel's fill; the theme's surface colour when unset.
    std::optional<QColor> surfaceColor;
    // The panel's width; the anchor's width when unset.
    std::optional<double> width;
};

// Shows the menu against `anchor` (window coordinates, see SeriesAnchoredPanel.h). With no
// options it shows nothing and answers nothing at once.
QFuture<std::optional<SeriesChoiceResult>> showSeriesChoiceMenu(QWidget* context, const QRectF& anchor,
                                                                QList<SeriesChoiceOption> options,
                                                                const QVariant& current,
                                                                SeriesChoiceMenuOptions menuOptions = {});

// The menu's panel. Rows are children keyed "series-choice-row-<index>"; the surface is
// keyed "series-choice-menu".
class SeriesChoiceMenuPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSurfaceKey = "series-choice-menu";
    static constexpr double kRadius = 12;
    static constexpr int kPadding = 6;
    static constexpr int kRowMinHeight = 52;
    static constexpr int kRowPadding = 10;
    static constexpr double kRowRadius = 10;
    static constexpr int kIconTile = 32;
    static constexpr double kIconTileRadius = 10;
    static constexpr double kIconSize = 20;
    static constexpr int kIconGap = 12;
    static constexpr int kCheckGap = 10;
    static constexpr int kCheckSlot = 18;
    static constexpr double kLabelSize = 14;
    static constexpr double kDescriptionSize = 12;
    static constexpr int kDescriptionGap = 4;

    SeriesChoiceMenuPanel(QList<SeriesChoiceOption> options, std::function<void(const QVariant&)> onSelected,
                          QVariant current, std::optional<QColor> surfaceColor = std::nullopt,
                          QWidget* parent = nullptr);
    ~SeriesChoiceMenuPanel() override;

    const QList<SeriesChoiceOption>& options() const { return options_; }
    const QVariant& current() const { return current_; }
    // The fill in use: surfaceColor, else the theme's surface colour.
    QColor surfaceColor() const;

    // The row widget of an option, and the row that carries the current value's key (the
    // first row whose value equals `current`), or nullptr.
    QWidget* row(int index) const;
    QWidget* currentRow() const;
    // Whether row `index` shows the check mark.
    bool rowChecked(int index) const;
    // The list's scroll position (0 at the top).
    int scrollOffset() const;
    QScrollArea* scrollArea() const { return scroll_; }
    // Whether the shadows are painted (not while a paper reveal unrolls the panel).
    bool showsShadow() const;

    // Chooses the option at index (nothing for a disabled option).
    void choose(int index);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateShadow();
    void scrollCurrentToMiddle();

    QList<SeriesChoiceOption> options_;
    std::function<void(const QVariant&)> onSelected_;
    QVariant current_;
    std::optional<QColor> surfaceColor_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QList<QWidget*> rows_;
    QPointer<QWidget> currentRow_;
    ShadowRegistration* shadow_ = nullptr;
    ShadowRegistration* nearShadow_ = nullptr;
    bool scrolledOnce_ = false;
};

}  // namespace series
