#pragma once

// The capsule that a long press on a back or close control opens: it grows from the
// control's box to fit the destination's name, over a light barrier, and answers true
// when tapped (the control then performs its action), false when dismissed.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace series {

class SeriesDestinationMenu {
public:
    static constexpr double kFontSize = 15;
    static constexpr int kFontWeight = 600;
    static constexpr double kHorizontalPadding = 18;
    static constexpr double kScreenMargin = 24;
    static constexpr int kTransitionMs = 300;
    static constexpr QRgb kBarrierColor = 0x1A000000;
    static constexpr int kColorChangeMs = 200;

    // The capsule's rectangle for an anchor (the control's box) and the label's width,
    // on a screen of the given size: at least the anchor's width and label + 36, at most
    // the screen width - 24; growing leftwards from the anchor's right edge when the
    // anchor's centre lies right of the middle; kept on screen; the anchor's height.
    static QRectF targetRect(const QRectF& anchor, double labelWidth, const QSizeF& screen);

    // The label's font: the context's font at 15 px, weight 600.
    static QFont labelFont(const QWidget* context);
    // The label's width on one line with the context's text scaling.
    static double labelWidth(const QWidget* context, const QString& label);

    // Opens the menu on the root navigator of `context` (`anchor` in its coordinates)
    // and calls `done` with whether the capsule was tapped once the menu has left.
    // False: there is no navigator to open it on (`done` then runs at once).
    static bool show(QWidget* context, const QRectF& anchor, const QString& label,
                     std::function<void(bool tapped)> done, std::optional<QColor> color = std::nullopt,
                     std::optional<QColor> textColor = std::nullopt);
};

}  // namespace series
