#pragma once

// The popover of the editor's tools and of the panels that open from a control: the
// caller's content on a card with a speech-bubble tail pointing at the control, placed
// above or below it (or beside it, or centred), inside the safe area and above the
// keyboard. Only one popover or card is open at a time: opening one closes the card that
// held the one-card slot (NotesCards), whose call then completes with nothing.
//
//   showToolBubble(opener, [](QWidget* parent) {
//       auto* menu = new MyMenu(parent);      // closes with popToolBubble(menu, value)
//       return menu;
//   }, {.anchorKey = button, .compact = true});
//
// Rectangles are in window coordinates: those of the root navigator, which fills the
// window of every screen.

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QColor>
#include <QFuture>
#include <QPromise>
#include <QMarginsF>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace notes {

// The request of one popover, fixed for its life.
struct ToolBubbleOptions {
    // Between the anchor and the card; absent: 12 below the anchor, 8 above it.
    std::optional<double> anchorGap{};
    // The control the card points at; its rectangle is taken once, when the popover opens.
    // A control that is not laid out (hidden, gone) counts as no anchor.
    QPointer<QWidget> anchorKey{};
    // Centred vertically between the safe margins, over a scrim.
    bool centered = false;
    // A bar along the top (the pen dock, in the root navigator's coordinates) that a card
    // without an anchor would come within 10 of: the card's top goes 10 below it, its
    // bottom stays.
    std::optional<QRectF> clearOf{};
    // The card takes its content's height (up to the maximum); otherwise the maximum.
    bool compact = false;
    double maxHeight = 660;
    double maxWidth = 420;
    // No barrier: pointers outside the card reach the screen beneath, and one going down
    // outside the card closes the popover.
    bool passThroughOutside = false;
    // Beside the anchor instead of above or below it.
    bool side = false;
    // A plain opaque surface in the sheet colour instead of glass.
    bool solidSurface = false;
    // The speech-bubble tail.
    bool tail = true;
};

// Builds the popover's content as a child of `parent` (which lies inside the popover's
// marker, so NotesToolPopover::of is true for it). The content closes the popover with
// popToolBubble.
using ToolBubbleBuilder = std::function<QWidget*(QWidget* parent)>;

// Opens the popover on the root navigator of `opener`. The future ends with the value the
// content closes it with, or with an invalid QVariant when it was dismissed (barrier tap,
// outside pointer, another card taking the slot); always on a later turn of the event loop.
QFuture<QVariant> showToolBubble(QWidget* opener, ToolBubbleBuilder builder, ToolBubbleOptions options = {});

// The typed form: nothing when the popover was dismissed or its value is not a T.
template <typename T>
QFuture<std::optional<T>> showToolBubbleFor(QWidget* opener, ToolBubbleBuilder builder,
                                            ToolBubbleOptions options = {});

// Closes the popover that holds `content` with `result`; false when it lies in none.
bool popToolBubble(const QWidget* content, const QVariant& result = {});

// A builder for content that answers through two callbacks: `make(answer, close, parent)`
// makes it, `answer(value)` closes its popover with the value and `close()` without one.
template <typename T, typename Make>
ToolBubbleBuilder answeringToolBubble(Make make) {
    return [make](QWidget* parent) -> QWidget* {
        auto content = std::make_shared<QPointer<QWidget>>();
        QWidget* made = make(
            [content](T value) {
                if (*content)
                    popToolBubble(*content, QVariant::fromValue(value));
            },
            [content] {
                if (*content)
                    popToolBubble(*content);
            },
            parent);
        *content = made;
        return made;
    };
}

// The outline of a card above or below its anchor: a body with corner radius 16 and,
// with a tail, a triangle 36 wide and 22 high whose base lies 2 px inside the body.
struct BubbleClip {
    bool tail = true;
    // The tail's x in the card; absent: the card's middle.
    std::optional<double> tailX{};
    // The tail on the top edge (the card below its anchor), else on the bottom edge.
    bool tailOnTop = false;

    static constexpr double kRadius = 16;
    static constexpr double kTailHeight = 20;

    QPainterPath getClip(QSizeF size) const;
    bool shouldReclip(const BubbleClip& previous) const { return !(*this == previous); }
    bool operator==(const BubbleClip&) const = default;
};

// Where a popover goes, computed from the box it lies in (the route's full-screen box),
// the screen, the safe insets, the keyboard and the anchor.
struct ToolBubblePlacement {
    struct Input {
        QSizeF box{};               // W x H
        QSizeF screen{};            // D: the device screen
        QMarginsF safe{};           // S: deviceSafeInsets
        double keyboard = 0;        // K: the bottom view inset
        std::optional<QRectF> anchor{};
        ToolBubbleOptions options{};  // anchorKey is not read
        // The content's own height at a width (compact cards); none: no height.
        std::function<double(double width)> contentHeight{};
    };

    // Beside the anchor: the box holding the card behind a 20-px margin, with the tail on
    // the side facing the anchor ("left" or "right") pointing at `tip` (box coordinates).
    bool beside = false;
    QRectF rect;       // the card (above or below) or the box (beside), box coordinates
    QString tailSide;  // beside only
    QPointF tip;       // beside only
    // Above or below.
    bool below = false;
    double maxHeight = 0;
    BubbleClip clip;

    // The narrowest box beside an anchor (a 120-px card behind its margins); with less
    // room on the chosen side the card goes above or below the anchor instead.
    static constexpr double kMinSideWidth = 160;
    // Every card above or below may be this high, even where the room is smaller.
    static constexpr double kMinHeight = 120;
    // The tail keeps this far from the card's corners.
    static constexpr double kTailInset = 28;

    static ToolBubblePlacement place(const Input& input);
};

// The modal route of one popover: a popup route with a dismissible barrier labelled
// "閉じる" and a 240-ms transition (the page fades in and grows from 0.94 about the
// bottom centre of the screen). With passThroughOutside it has no barrier.
class EditingBubbleRoute : public series::SeriesPopupRoute {
    Q_OBJECT
public:
    static constexpr int kTransitionMs = 240;
    static constexpr double kStartScale = 0.94;

    explicit EditingBubbleRoute(bool passThroughOutside, QColor barrierColor, ContentBuilder builder = {});

    bool passThroughOutside() const { return passesThroughOutside(); }
    // The page's scale and opacity at route progress t.
    static double scaleAt(double t);
    static double opacityAt(double t) { return std::clamp(t, 0.0, 1.0); }
};

template <typename T>
QFuture<std::optional<T>> showToolBubbleFor(QWidget* opener, ToolBubbleBuilder builder, ToolBubbleOptions options) {
    auto promise = std::make_shared<QPromise<std::optional<T>>>();
    promise->start();
    QFuture<std::optional<T>> typed = promise->future();
    engine::whenDone(showToolBubble(opener, std::move(builder), std::move(options)), [promise](QFuture<QVariant> done) {
        std::optional<T> value;
        if (done.isFinished() && !done.isCanceled() && done.resultCount() > 0) {
            const QVariant result = done.result();
            if (result.isValid() && result.canConvert<T>())
                value = result.value<T>();
        }
        promise->addResult(std::move(value));
        promise->finish();
    });
    return typed;
}

}  // namespace notes
