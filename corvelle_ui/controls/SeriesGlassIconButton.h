#pragma once

// The kit's round icon button on a glass circle: the back, close and confirm buttons of
// headers, sheets, panels and dialogs, and toolbar buttons. From its icon alone it
// decides whether it is a navigation control (back or close: staged action and
// destination menu) and whether it is large (50 in a 7-pixel padding, else 42 in 3).
//
// Qt Widgets has no icon-button class to extend with these rules, so this is a QWidget
// that takes the icon button's parameters as options: the icon (a view it owns),
// onPressed (none: disabled), onLongPress, tooltip, colour and icon size, plus the
// destination label and fadeOnAction of the motion. Inside it, a
// SeriesGlassNavigationMotion holds the glass disc (keyed
// "notes-glass-control-surface") under the tinted icon. For assistive technology it is
// one button named by the tooltip; the nodes inside are hidden.

#include "corvelle_ui/controls/SeriesGlassNavigationMotion.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace series {

struct SeriesGlassIconButtonOptions {
    std::function<void()> onPressed;
    std::function<void()> onLongPress;
    QString tooltip;
    std::optional<QRgb> color;
    // The size given to an icon shown as given (the replaced back and close glyphs keep
    // their own sizes).
    std::optional<double> iconSize;
    std::optional<QString> destinationLabel;
    bool fadeOnAction = true;
};

// The glass disc behind the icon: a diagonal gradient, a hairline border and a soft
// shadow, dark or light by the navigation appearance.
class SeriesStableGlassCircle : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kKey = "notes-glass-control-surface";

    explicit SeriesStableGlassCircle(QWidget* parent = nullptr);

    // The gradient's three colours (top-left, middle, bottom-right).
    static std::array<QRgb, 3> gradientColors(bool dark);
    static constexpr QRgb kBorderColor = 0x618CA0B8;
    static QRgb shadowColor(bool dark) { return dark ? 0x3D26394E : 0x1A26394E; }
    static constexpr double kShadowOffset = 4;
    static constexpr double kShadowBlur = 16;

    bool dark() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class SeriesGlassIconButton : public QWidget {
    Q_OBJECT
public:
    using Options = SeriesGlassIconButtonOptions;

    static constexpr double kLargeExtent = 50;
    static constexpr double kSmallExtent = 42;
    static constexpr int kLargePadding = 7;
    static constexpr int kSmallPadding = 3;
    static constexpr double kBackGlyphSize = 32;
    static constexpr double kCloseGlyphSize = 28;
    static constexpr QRgb kLightForeground = 0xFF161B1A;

    // Takes ownership of `icon`.
    explicit SeriesGlassIconButton(QWidget* icon, Options options = {}, QWidget* parent = nullptr);

    void setOptions(Options options);
    const Options& options() const { return options_; }

    // Rules decided from the icon alone.
    static bool isNavigationIcon(const QWidget* icon);
    static bool isLargeIcon(const QWidget* icon);
    // The glyph shown in place of a navigation icon ("chevron_left_rounded" or
    // "close_rounded"), or none when the icon is shown as given.
    static std::optional<QString> replacementGlyph(const QWidget* icon);

    bool isNavigationControl() const { return isNavigationIcon(icon_); }
    bool isLarge() const { return isLargeIcon(icon_); }
    double extent() const { return isLarge() ? kLargeExtent : kSmallExtent; }
    int padding() const { return isLarge() ? kLargePadding : kSmallPadding; }

    // The icon as given, and the one shown (a replacement glyph, or the given icon).
    QWidget* icon() const { return icon_; }
    QWidget* shownIcon() const;
    // The colour every painted pixel of the icon takes.
    QRgb foregroundColor() const;

    SeriesGlassNavigationMotion* motion() const { return motion_; }
    SeriesStableGlassCircle* circle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SeriesGlassNavigationMotion::Options motionOptions() const;
    // The disc's faded shadow for this size, ratio, theme and disc, drawn once and kept.
    const QImage& shadowLayer(const QRectF& disc, qreal ratio, bool dark);

    QPointer<QWidget> icon_;
    QPointer<QWidget> replacement_;
    Options options_;
    SeriesGlassNavigationMotion* motion_ = nullptr;
    QImage shadowLayer_;
    QRectF shadowDisc_;
    bool shadowDark_ = false;
};

}  // namespace series
