/*
 * Builds a popup route whose one panel is placed beside an anchor rectangle, and pushes it on the
 * root navigator. A single layout object is shared by the route's builder, layout delegate and
 * transition delegate. Each placing pass stores in it whether the panel opens upwards, and both
 * entrances read that to pick the edge or corner they start from. Layout requests from the content
 * run the placing again, so a panel can change its height, and even its side, while it is open.
 */
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesPaperReveal.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/motion/RouteAnimation.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/routes/SeriesRouteHost.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace series {

// SeriesChoiceMenuLayout --------------------------------------------------------------------

SeriesChoiceMenuLayout::SeriesChoiceMenuLayout(const QRectF& anchor, const QMarginsF& margins, double width,
                                               bool alignToEnd)
    : anchor_(anchor), margins_(margins), width_(width), alignToEnd_(alignToEnd) {}

// A bottom padding of 34 with a keyboard inset of 300 gives 312, not 346, because the larger value
// already covers the smaller. A value that is not finite counts as 0, which leaves the bare extra
// margin.
QMarginsF SeriesChoiceMenuLayout::marginsFor(const SeriesMedia& media) {
    auto side = [](double padding, double inset) {
        return std::max(std::isfinite(padding) ? padding : 0.0, std::isfinite(inset) ? inset : 0.0) + kMarginExtra;
    };
    return QMarginsF(side(media.padding.left(), media.viewInsets.left()),
                     side(media.padding.top(), media.viewInsets.top()),
                     side(media.padding.right(), media.viewInsets.right()),
                     side(media.padding.bottom(), media.viewInsets.bottom()));
}

QRectF SeriesChoiceMenuLayout::safeArea(const QSizeF& window) const {
    const double left = margins_.left();
    const double top = margins_.top();
    // Right and bottom are held at or beyond left and top. A window smaller than its margins then
    // gives an empty area instead of a negative one, and the clamps that use the area keep a lower
    // bound no greater than the upper.
    const double right = std::max(left, window.width() - margins_.right());
    const double bottom = std::max(top, window.height() - margins_.bottom());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

SeriesChoiceMenuLayout::Constraints SeriesChoiceMenuLayout::constraints(const QSizeF& window) const {
    const QRectF safe = safeArea(window);
    // With a safe area from 12 to 788 and an anchor from 500 to 540, there are 242 pixels below
    // and 482 above, so the panel may take up to 482. The clamps cover an anchor that lies partly
    // or wholly outside the safe area.
    const double below = std::clamp(safe.bottom() - anchor_.bottom() - kGap, 0.0, safe.height());
    const double above = std::clamp(anchor_.top() - safe.top() - kGap, 0.0, safe.height());
    return {std::max(0.0, std::min(width_, safe.width())), std::max(below, above)};
}

QPointF SeriesChoiceMenuLayout::position(const QSizeF& window, const QSizeF& panel) {
    const QRectF safe = safeArea(window);
    const double below = safe.bottom() - anchor_.bottom() - kGap;
    const double above = anchor_.top() - safe.top() - kGap;
    // Opens upwards only when the panel does not fit below and there is more room above. With 242
    // below and 482 above, a height of 200 stays below while 300 goes up. When neither side fits
    // and both are equal, it stays below.
    upward_ = panel.height() > below && above > below;
    double x = alignToEnd_ ? anchor_.right() - panel.width() : anchor_.left();
    // A panel wider than the safe area is held at its left edge; the inner max keeps the clamp's
    // bounds in order.
    x = std::clamp(x, safe.left(), std::max(safe.left(), safe.right() - panel.width()));
    double y = upward_ ? anchor_.top() - panel.height() - kGap : anchor_.bottom() + kGap;
    // The safe area wins over the gap, so a panel that fits on neither side may cover part of the
    // anchor.
    y = std::clamp(y, safe.top(), std::max(safe.top(), safe.bottom() - panel.height()));
    return QPointF(x, y);
}

QRectF SeriesChoiceMenuLayout::place(const QSizeF& window, const std::function<double(double width)>& heightFor) {
    const Constraints limits = constraints(window);
    // The width must be settled first, because the wanted height can depend on it, as with wrapped
    // text. The side is then chosen from the clamped height, not the wanted one.
    const double wanted = heightFor ? heightFor(limits.width) : 0.0;
    const double height = std::clamp(std::isfinite(wanted) ? wanted : 0.0, 0.0, limits.maxHeight);
    const QSizeF size(limits.width, height);
    return QRectF(position(window, size), size);
}

// Spring entrance ---------------------------------------------------------------------------

SeriesSpringEntranceFrame SeriesSpringEntranceFrame::at(double t, bool reversing, bool alignToEnd, bool upward,
                                                        const QSizeF& panel) {
    const double clamped = std::clamp(t, 0.0, 1.0);
    // The opening curve overshoots, so c passes 1 and the panel is briefly larger than its final
    // size. Closing uses a curve without overshoot.
    const double c = reversing ? SeriesCurves::easeOutCubic().valueForProgress(clamped)
                               : SeriesCurves::easeOutBack().valueForProgress(clamped);
    SeriesSpringEntranceFrame frame;
    // At c = 0 the panel starts at 76% of its width and 42% of its height; at c = 1 both scales
    // are 1.
    frame.scaleX = 0.76 + 0.24 * c;
    frame.scaleY = 0.42 + 0.58 * c;
    frame.origin = QPointF(alignToEnd ? panel.width() : 0.0, upward ? panel.height() : 0.0);
    // Fades faster than it grows: t = 0.2 gives 0.7, and full opacity is reached at about t =
    // 0.29.
    frame.opacity = std::clamp(t * 3.5, 0.0, 1.0);
    frame.ignoresPointers = t < 0.06;
    return frame;
}

double seriesContentHeight(const QWidget* content, double width) {
    if (!content)
        return 0;
    // Rounded down as in the route's layout delegate, so a width of 280.6 is measured at 280, the
    // width the content is then given.
    const int w = std::max(0, int(std::floor(width)));
    int hint = content->hasHeightForWidth() ? content->heightForWidth(w) : content->sizeHint().height();
    // A negative height means there is no hint, as for a plain widget without a layout. The
    // minimum hint steps in, or 0 if that is invalid too.
    if (hint < 0)
        hint = std::max(0, content->minimumSizeHint().height());
    // The upper bound is raised to the minimum height, so the minimum wins if the two limits
    // cross.
    return std::clamp(hint, content->minimumHeight(), std::max(content->minimumHeight(), content->maximumHeight()));
}

// showSeriesAnchoredPanel -------------------------------------------------------------------

namespace {

// The height a panel wants at a width (a reveal asks its child).
double wantedHeight(QWidget* content, double width) {
    if (auto* reveal = qobject_cast<SeriesPaperReveal*>(content))
        content = reveal->child();
    return seriesContentHeight(content, width);
}

// Lays the route out again when its content asks for a new size (a list whose height
// follows its rows): the content's geometry requests reach its host as LayoutRequest.
class RelayoutOnRequest : public QObject {
public:
    explicit RelayoutOnRequest(SeriesRouteHost* host) : QObject(host) { host->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            if (auto* host = qobject_cast<SeriesRouteHost*>(watched))
                host->relayout();
        }
        // The request is only observed; the host still handles it.
        return false;
    }
};

// The shadows inside a panel that grows by the spring. Their hosts paint them beneath the
// panel, outside the motion effect that scales and fades it, so while the panel is not at
// rest they are scaled and faded with it; at rest their owners' own shadows return. A
// shadow that its owner changes meanwhile is taken as its new resting shadow.
class SpringShadows {
public:
    void apply(QWidget* content, const SeriesSpringEntranceFrame& frame, bool atRest) {
        const QList<ShadowRegistration*> found = content->findChildren<ShadowRegistration*>();
        // Drops entries whose shadow was destroyed or no longer lies under the content, before
        // their styles are compared.
        std::erase_if(entries_, [&](const Entry& e) { return !e.shadow || !found.contains(e.shadow.data()); });
        for (ShadowRegistration* shadow : found) {
            auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.shadow == shadow; });
            if (entry == entries_.end()) {
                entries_.push_back({shadow, shadow->style(), shadow->style()});
                entry = entries_.end() - 1;
            } else if (shadow->style() != entry->shown) {
                // A style other than the one last written here came from the owner. Without this
                // comparison, either the owner's change would be lost or a scaled style would be
                // taken as the resting one and shrink further with each frame.
                entry->rest = shadow->style();
            }
            // Shapes other than a rounded rectangle are not scaled or faded; they show their
            // resting style throughout.
            if (atRest || entry->rest.shape != ShadowStyle::Shape::RoundedRect) {
                shadow->setStyle(entry->rest);
                entry->shown = entry->rest;
                continue;
            }
            QWidget* owner = shadow->owner();
            // The shadow's rectangle is in its owner's coordinates, but the scaling origin is in
            // the panel's. This offset takes the rectangle there and back; it is zero when the
            // panel itself is the owner.
            const QPointF at = owner && owner != content ? QPointF(owner->mapTo(content, QPoint())) : QPointF();
            // QTransform applies the factors from left to right: origin to zero, scale, and back.
            // With the origin at x = 280 and a scale of 0.76, x = 280 stays put and x = 0 moves to
            // 67.2.
            const QTransform grow = QTransform::fromTranslate(-frame.origin.x(), -frame.origin.y()) *
                                    QTransform::fromScale(frame.scaleX, frame.scaleY) *
                                    QTransform::fromTranslate(frame.origin.x(), frame.origin.y());
            ShadowStyle shown = entry->rest;
            shown.rect = grow.mapRect(entry->rest.rect.translated(at)).translated(-at);
            // One radius has to serve both axes, so it follows the smaller scale.
            shown.radius = entry->rest.radius * std::min(frame.scaleX, frame.scaleY);
            shown.offset = QPointF(entry->rest.offset.x() * frame.scaleX, entry->rest.offset.y() * frame.scaleY);
            shown.color.setAlphaF(entry->rest.color.alphaF() * std::clamp(frame.opacity, 0.0, 1.0));
            shadow->setStyle(shown);
            entry->shown = shown;
        }
        // Forgetting the entries at rest makes the next run, such as closing, start from the
        // styles the owners have by then.
        if (atRest)
            entries_.clear();
    }

private:
    struct Entry {
        QPointer<ShadowRegistration> shadow;
        ShadowStyle rest;
        ShadowStyle shown;
    };
    std::vector<Entry> entries_;
};

}  // namespace

SeriesRoute* seriesAnchoredPanelRoute(QWidget* context, const QRectF& anchor, SeriesAnchoredPanelBuilder builder,
                                      SeriesAnchoredPanelOptions options) {
    SeriesNavigator* root = context ? SeriesNavigator::root(context) : nullptr;
    // The margins are taken once, when the panel opens.
    const SeriesMedia media = SeriesMedia::of(root ? root : context);
    const bool reduced = SeriesMotion::reduced();
    // Reduced motion replaces the spring by the paper reveal, whose transition then takes 0 ms.
    const bool spring = options.springEntrance && !reduced;

    RouteSettings settings = SeriesPopupRoute::defaultSettings();
    settings.name = QStringLiteral("/series-anchored-panel");
    settings.modal = true;
    settings.barrierDismissible = true;
    settings.barrierLabel = QStringLiteral("Dismiss");
    const bool dark = context && SeriesTheme::isDark(context);
    // The dark barrier needs both the spring option and a dark theme; a paper reveal on a dark
    // theme gets the light one. The option is read here, not `spring`, so reduced motion does not
    // change the colour.
    settings.barrierColor = QColor::fromRgba(options.springEntrance && dark ? kSeriesAnchoredPanelBarrierDark
                                                                            : kSeriesAnchoredPanelBarrierLight);
    settings.transitionMs = reduced ? 0 : kSeriesAnchoredPanelTransitionMs;

    // Shared ownership, because the route's callbacks use the layout after this function has
    // returned.
    auto layout = std::make_shared<SeriesChoiceMenuLayout>(anchor, SeriesChoiceMenuLayout::marginsFor(media),
                                                           options.width.value_or(anchor.width()),
                                                           options.alignToEnd);
    auto* route = new SeriesPopupRoute({}, settings);
    route->setBuilder([builder = std::move(builder), layout, spring](SeriesRoute& self) -> QWidget* {
        QWidget* content = builder ? builder(self) : nullptr;
        // A missing builder or a null result still gives the route a widget to lay out and
        // animate.
        if (!content)
            content = new QWidget;
        if (auto* host = qobject_cast<SeriesRouteHost*>(self.host()))
            new RelayoutOnRequest(host);
        if (spring)
            return content;
        // The direction is passed as a function because it is not known yet: upward() is false
        // until the first placing pass.
        return new SeriesPaperReveal(content, 0, [layout] { return layout->upward(); });
    });
    route->setLayoutDelegate([layout](const QRect& host, QWidget* content) {
        const QRectF placed = layout->place(QSizeF(host.size()), [content](double width) {
            return wantedHeight(content, width);
        });
        // The layout works from a zero origin, so the host's own offset is added afterwards.
        const QPointF topLeft = placed.topLeft() + host.topLeft();
        return QRect(qRound(topLeft.x()), qRound(topLeft.y()), int(std::floor(placed.width())),
                     int(std::floor(placed.height())));
    });
    auto shadows = std::make_shared<SpringShadows>();
    route->setTransitionDelegate([layout, spring, shadows, alignToEnd = options.alignToEnd](SeriesPopupRoute& self,
                                                                                           qreal t) {
        QWidget* content = self.content();
        if (!content)
            return;
        if (!spring) {
            // The reveal gets the eased progress, with t held between 0 and 1; the spring branch
            // below passes t on as it is.
            if (auto* reveal = qobject_cast<SeriesPaperReveal*>(content))
                reveal->setProgress(SeriesCurves::easeOutCubic().valueForProgress(std::clamp(t, 0.0, 1.0)));
            return;
        }
        // Read anew on each step, since a relayout during the transition can change both the
        // panel's size and its side, and with them the origin.
        const SeriesSpringEntranceFrame frame = SeriesSpringEntranceFrame::at(
            t, self.isReversing(), alignToEnd, layout->upward(), QSizeF(content->size()));
        // Set on each step, so pointers are let in once t reaches 0.06 and shut out again near the
        // end of closing.
        content->setAttribute(Qt::WA_TransparentForMouseEvents, frame.ignoresPointers);
        auto* effect = qobject_cast<SeriesMotionEffect*>(content->graphicsEffect());
        // Full progress alone is not rest; the animation must have stopped too. A panel at rest
        // gets no new effect, but one still attached is brought to the final frame, where scale
        // and opacity are 1.
        const bool atRest = t >= 1 && !self.animation()->isAnimating();
        if (!effect && !atRest)
            effect = SeriesMotionEffect::attachWhile(content, self.animation());
        if (effect) {
            effect->setOrigin(frame.origin);
            effect->setScale(frame.scaleX, frame.scaleY);
            effect->setOpacity(frame.opacity);
        }
        shadows->apply(content, frame, atRest);
    });
    route->captureThemeFrom(context);
    return route;
}

QFuture<QVariant> showSeriesAnchoredPanel(QWidget* context, const QRectF& anchor, SeriesAnchoredPanelBuilder builder,
                                          SeriesAnchoredPanelOptions options) {
    SeriesNavigator* root = context ? SeriesNavigator::root(context) : nullptr;
    // Without a root navigator the builder is not called, and the caller gets a finished future
    // with an invalid value, the same as for a dismissed panel.
    if (!root)
        return QtFuture::makeReadyFuture(QVariant());
    return root->push(seriesAnchoredPanelRoute(context, anchor, std::move(builder), options));
}

bool popSeriesAnchoredPanel(const QWidget* content, const QVariant& result) {
    // The route is found from the content, so a panel closes its own route and not simply the
    // topmost one.
    SeriesRoute* route = content ? SeriesRoute::of(content) : nullptr;
    SeriesNavigator* navigator = route ? route->navigator() : nullptr;
    return navigator && navigator->popRoute(route, result);
}

QRectF seriesAnchorRect(const QWidget* widget) {
    if (!widget)
        return {};
    const SeriesNavigator* root = SeriesNavigator::root(widget);
    if (!root || root == widget)
        return QRectF(widget->rect());
    const QWidget* window = widget->window();
    // Within one window the position goes through that window, which is an ancestor of both
    // widgets, as mapTo() and mapFrom() require. A widget in another window shares no ancestor
    // with the navigator, so global coordinates link the two.
    const QPoint origin = window == root->window() ? root->mapFrom(window, widget->mapTo(window, QPoint()))
                                                   : root->mapFromGlobal(widget->mapToGlobal(QPoint()));
    return QRectF(QPointF(origin), QSizeF(widget->size()));
}

}  // namespace series
