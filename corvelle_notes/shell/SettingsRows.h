#pragma once

// The grouped look of settings pages: rounded groups of rows on the settings canvas, the
// icon tile of a row, and the rows themselves (a list row and a switch row). Rows are
// painted widgets that read the theme when they paint, so a theme change needs no
// rebuild.

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QList>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

// A 30 × 30 tile with corners of radius 8 in the given colour (or the theme's primary
// colour) holding a white 20-point icon.
class SettingsSymbol : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 30;
    static constexpr double kRadius = 8;
    static constexpr double kIconSize = 20;

    explicit SettingsSymbol(const QString& icon, std::optional<QRgb> color = std::nullopt, QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    QRgb tileColor() const;
    // Paints a tile with its icon into `rect` (what the widget draws; rows use it too).
    static void paint(QPainter& painter, const QRectF& rect, const QString& icon, QRgb tile, double iconSize = kIconSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    std::optional<QRgb> color_;
};

// Rows in a rounded group in settingsGroupColor (radius 22), with a hairline divider
// before every row after the first (indented 54 at the start and 14 at the end, keyed
// "settings-row-divider-" and the row's index). Outlined when asked or inside a form
// sheet.
class SettingsRowGroup : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 22;
    static constexpr int kDividerStart = 54;
    static constexpr int kDividerEnd = 14;

    explicit SettingsRowGroup(const QList<QWidget*>& rows, bool outlined = false, QWidget* parent = nullptr);

    bool outlined() const;
    QList<QWidget*> rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QWidget*> rows_;
    bool outlined_;
};

// The trailing mark of a list row.
enum class SettingsTrailing { None, Chevron, Expand, Collapse, Check };

struct SettingsRowOptions {
    QString key;
    QString title;
    QString subtitle;
    // The icon in the leading tile; empty: no leading tile.
    QString icon;
    std::optional<QRgb> tileColor;
    // A painter for the leading tile's content in place of the icon (white on the tile).
    std::function<void(QPainter&, const QRectF&)> leadingPainter;
    SettingsTrailing trailing = SettingsTrailing::None;
    // The check mark's colour (default: the primary colour, white in a dark theme).
    std::optional<QRgb> checkColor;
    double titleSize = 16;
    // The title's colour (default: the settings foreground).
    std::optional<QRgb> titleColor;
    std::function<void()> onTap;
};

// A dense list row: at least 56 high, 18 pixels of inset, the tile, 12 apart the title
// and its 12-point subtitle, and the trailing mark in the on-surface-variant colour at
// alpha 0.6 (a check in its own colour). Disabled without a tap action.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 56;
    static constexpr int kInset = 18;
    static constexpr int kGap = 12;

    explicit SettingsRow(SettingsRowOptions options, QWidget* parent = nullptr);

    const SettingsRowOptions& options() const { return options_; }
    void setSubtitle(const QString& subtitle);
    void setTrailing(SettingsTrailing trailing);
    // Runs the tap action (what a click does); nothing when disabled.
    void tap();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SettingsRowOptions options_;
    bool pressed_ = false;
};

// A dense switch row: title and subtitle with a switch at the end, its track in the
// primary colour while on. A tap anywhere on the row flips it.
class SettingsSwitchRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 56;
    static constexpr int kTrackWidth = 46;
    static constexpr int kTrackHeight = 28;

    SettingsSwitchRow(const QString& key, const QString& title, const QString& subtitle, bool value,
                      std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    bool value() const { return value_; }
    void setValue(bool value);
    QString title() const { return title_; }
    // Flips the switch and reports the new value (what a tap does).
    void toggle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString title_;
    QString subtitle_;
    bool value_;
    std::function<void(bool)> onChanged_;
};

// A line of text of the settings pages, coloured by the theme when it paints: the
// on-surface colour, or the muted one. Wraps when asked.
class SettingsText : public QWidget {
    Q_OBJECT
public:
    SettingsText(const QString& text, double pixelSize, int weight = 400, bool muted = false,
                 Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

    QString text() const { return text_; }
    // A new text; with a cross-fade set (and motion not reduced) the old text fades out
    // while the new one fades in.
    void setText(const QString& text);
    void setCrossFadeMs(int ms) { crossFadeMs_ = ms; }
    // The new text's opacity during a cross-fade; 1 otherwise.
    double crossFade() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    QString text_;
    QString previous_;
    double pixelSize_;
    int weight_;
    bool muted_;
    Qt::Alignment alignment_;
    int crossFadeMs_ = 0;
    series::AnimatedValue<double>* fade_ = nullptr;
};

// A 13-point muted caption above a group.
QWidget* settingsCaption(const QString& text, QWidget* parent = nullptr);

// Theme colours the settings pages draw with.
QRgb settingsForeground(const QWidget* context);
QRgb settingsMutedForeground(const QWidget* context);
QRgb settingsCheckColor(const QWidget* context);

// The header row of a settings page: the back control at the left, "完了" at the right,
// the title centred between them (as far from both edges as the wider control needs).
class SettingsHeaderBar : public QWidget {
public:
    explicit SettingsHeaderBar(int height, QWidget* parent = nullptr) : QWidget(parent), height_(height) {}

    QWidget* title = nullptr;
    QWidget* leading = nullptr;
    QWidget* trailing = nullptr;

    QSize sizeHint() const override { return QSize(400, height_); }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int height_;
};

}  // namespace notes
