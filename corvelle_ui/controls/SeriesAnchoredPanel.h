#pragma once

// Small panels shown next to the control that opened them: a transient popup route on the
// root navigator whose one panel is laid out against an anchor rectangle, inside the safe
// area, below the anchor when it fits and above it otherwise. The panel enters by the
// paper reveal (it unrolls from the edge that faces the anchor) or by the spring entrance
// (it grows out of its anchored corner with an overshoot).
//
//   showSeriesAnchoredPanel(this, seriesAnchorRect(button), [](series::SeriesRoute& route) {
//       return new MyPanel(...);   // pops with popSeriesAnchoredPanel(panel, value)
//   }, {.alignToEnd = true, .springEntrance = true, .width = 280});
//
// "Window coordinates" are the coordinates of the root navigator, which fills the window
// of every screen; seriesAnchorRect gives a widget's box in them.

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"

#include <QFuture>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace series {

class SeriesRoute;

// The layout of one anchored panel (created once per shown panel). All lengths are
// logical pixels; the margins are one inset per side.
class SeriesChoiceMenuLayout {
public:
    // Between the anchor and the panel.
    static constexpr double kGap = 6;
    // Added to the larger of the padding and the keyboard inset on each side.
    static constexpr double kMarginExtra = 12;

    SeriesChoiceMenuLayout(const QRectF& anchor, const QMarginsF& margins, double width, bool alignToEnd);

    // Per side, the larger of the media's padding and view insets, plus 12.
    static QMarginsF marginsFor(const SeriesMedia& media);

    const QRectF& anchor() const { return anchor_; }
    const QMarginsF& margins() const { return margins_; }
    double width() const { return width_; }
    bool alignToEnd() const { return alignToEnd_; }
    // Written by every positioning pass; false before the first.
    bool upward() const { return upward_; }

    // The safe area of a window of this size.
    QRectF safeArea(const QSizeF& window) const;
    // The panel's width (exactly) and the most height it may take.
    struct Constraints {
        double width = 0;
        double maxHeight = 0;
    };
    Constraints constraints(const QSizeF& window) const;
    // The panel's top-left for its laid-out size; stores `upward`.
    QPointF position(const QSizeF& window, const QSizeF& panel);
    // Both steps: `heightFor` gives the panel's wanted height for a width; the result is
    // the panel's rectangle (its height clamped to the constraints).
    QRectF place(const QSizeF& window, const std::function<double(double width)>& heightFor);

private:
    QRectF anchor_;
    QMarginsF margins_;
    double width_;
    bool alignToEnd_;
    bool upward_ = false;
};

struct SeriesAnchoredPanelOptions {
    // The panel's right edge lines up with the anchor's right edge.
    bool alignToEnd = false;
    // The spring entrance instead of the paper reveal.
    bool springEntrance = false;
    // The panel's width; the anchor's width when unset.
    std::optional<double> width{};
};

// The anchored panel's builder: called once, inside the new route, returning the panel's
// content. The content closes the panel by popping the route with its result.
using SeriesAnchoredPanelBuilder = std::function<QWidget*(SeriesRoute& route)>;

// The route's durations and the barrier's colours.
inline constexpr int kSeriesAnchoredPanelTransitionMs = 320;
inline constexpr QRgb kSeriesAnchoredPanelBarrierDark = 0x12FFFFFF;   // white at 0.07
inline constexpr QRgb kSeriesAnchoredPanelBarrierLight = 0x24000000;  // black at 0.14

// Pushes the panel on the root navigator of `context`, with `anchor` in window
// coordinates. The future ends with the value the content pops the route with, or an
// invalid QVariant when the panel was dismissed (barrier, back action).
QFuture<QVariant> showSeriesAnchoredPanel(QWidget* context, const QRectF& anchor, SeriesAnchoredPanelBuilder builder,
                                          SeriesAnchoredPanelOptions options = {});

// The typed form: nothing when the panel was dismissed or its value is not a T.
template <typename T>
QFuture<std::optional<T>> showSeriesAnchoredPanelFor(QWidget* context, const QRectF& anchor,
                                                     SeriesAnchoredPanelBuilder builder,
                                                     SeriesAnchoredPanelOptions options = {});

// The route, not pushed (the same as showSeriesAnchoredPanel pushes).
SeriesRoute* seriesAnchoredPanelRoute(QWidget* context, const QRectF& anchor, SeriesAnchoredPanelBuilder builder,
                                      SeriesAnchoredPanelOptions options = {});

// Closes the anchored panel (or any route) that holds `content` with `result`. False when
// the content is on no route.
bool popSeriesAnchoredPanel(const QWidget* content, const QVariant& result = {});

// The widget's box in window coordinates (the root navigator's); its own rect when it lies
// in no navigator.
QRectF seriesAnchorRect(const QWidget* widget);

// The spring entrance at route progress t: scale about the anchored corner, opacity, and
// whether the panel ignores pointers. `reversing`: the route is closing.
struct SeriesSpringEntranceFrame {
    double scaleX = 1;
    double scaleY = 1;
    QPointF origin;  // in the panel's coordinates
    double opacity = 1;
    bool ignoresPointers = false;

    static SeriesSpringEntranceFrame at(double t, bool reversing, bool alignToEnd, bool upward,
                                        const QSizeF& panel);
};

template <typename T>
QFuture<std::optional<T>> showSeriesAnchoredPanelFor(QWidget* context, const QRectF& anchor,
                                                     SeriesAnchoredPanelBuilder builder,
                                                     SeriesAnchoredPanelOptions options) {
    SeriesNavigator* navigator = context ? SeriesNavigator::root(context) : nullptr;
    if (!navigator) {
        return QtFuture::makeReadyFuture(std::optional<T>());
    }
    return navigator->pushFor<T>(seriesAnchoredPanelRoute(context, anchor, std::move(builder), options));
}

// The height content wants at a width: its height for that width, else its size hint,
// within its own minimum and maximum height. Panels and popovers size their cards by it.
double seriesContentHeight(const QWidget* content, double width);

}  // namespace series
