/*
 * Shows a popover card as a route and returns a future for its result. showToolBubble() fixes the
 * anchor and the darkness from the opener, claims the shared card slot and gives the route three
 * callbacks: one builds the card, one lays it out, one runs its entrance.
 * ToolBubblePlacement::place() does the geometry without touching widgets, and its result sets
 * both the card's rectangle and the shape of its tail. Either of two cards is used, one with its
 * outline above or below the anchor and one beside it.
 */
#include "design/ToolBubble.h"

#include "design/GlassForeground.h"
#include "design/NotesBubbleSurface.h"
#include "design/NotesCardSurface.h"
#include "design/NotesCardTheme.h"
#include "design/NotesCards.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesToolPopover.h"
#include "design/SafeInsets.h"

#include "corvelle_ui/GlassGradient.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/glass/BubbleOutline.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/input/GlobalPointerWatch.h"
#include "corvelle_ui/motion/RouteAnimation.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/routes/SeriesRouteHost.h"

#include "engine/Async.h"

#include <QEvent>
#include <QPainter>
#include <QPromise>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace notes {

using series::guardedClamp;

// BubbleClip ---------------------------------------------------------------------------------

QPainterPath BubbleClip::getClip(QSizeF size) const {
    // The body gives up kTailHeight on the tail's side and the triangle fills that strip, so body
    // and tail together span the full height of `size`.
    const double w = size.width();
    const double h = size.height();
    QRectF body(0, 0, w, h);
    if (tail && tailOnTop)
        body.setTop(kTailHeight);
    else if (tail)
        body.setBottom(h - kTailHeight);
    QPainterPath outline;
    outline.addRoundedRect(body, kRadius, kRadius);
    if (!tail)
        return outline;
    const double t = tailX.value_or(w / 2);
    // The triangle's base lies 22 from the edge, a little deeper than the 20 px strip, so it
    // overlaps the body and united() joins both into one outline without a seam. Without tailX the
    // tail sits in the middle.
    QPolygonF triangle;
    if (tailOnTop)
        triangle << QPointF(t - 18, 22) << QPointF(t, 0) << QPointF(t + 18, 22);
    else
        triangle << QPointF(t - 18, h - 22) << QPointF(t, h) << QPointF(t + 18, h - 22);
    QPainterPath tip;
    tip.addPolygon(triangle);
    tip.closeSubpath();
    return outline.united(tip);
}

// ToolBubblePlacement ------------------------------------------------------------------------

ToolBubblePlacement ToolBubblePlacement::place(const Input& in) {
    // Works in the coordinates of `box`, with its top left at 0, 0. The place beside the anchor is
    // tried first when asked for; otherwise the card goes below or above the anchor, or to a
    // default place when there is none. A negative keyboard height counts as none.
    const ToolBubbleOptions& o = in.options;
    const double W = in.box.width();
    const double H = in.box.height();
    const QMarginsF& S = in.safe;
    const double K = std::max(0.0, in.keyboard);
    ToolBubblePlacement out;

    if (o.side && in.anchor) {
        const QRectF& A = *in.anchor;
        // The card goes to the side with more space. In a box 1000 wide without insets, an anchor
        // from x 800 to 840 has its centre at 820, so the card goes left, with room for 800 - 8 =
        // 792.
        const bool toLeft = A.center().x() > W / 2;
        const double room = toLeft ? A.left() - S.left() - 8 : W - S.right() - A.right() - 8;
        // With too little room beside the anchor the card would be a sliver or have no
        // width at all; it goes above or below the anchor then.
        if (room >= std::min(o.maxWidth, kMinSideWidth)) {
            const double width = std::min(o.maxWidth, room);
            // The 24 is a margin of 12 above and 12 below, which the clamp of `top` keeps as well.
            const double height = std::max(0.0, std::min(o.maxHeight, H - S.top() - S.bottom() - K - 24));
            const double left = toLeft ? A.left() - width : A.right();
            // Centred on the anchor, then kept inside the margins: an anchor centred at y 100 and
            // a height of 400 give -100, which becomes 12. The upper bound is raised to the lower
            // one where the space is too small, since std::clamp needs them in order.
            const double top = std::clamp(A.center().y() - height / 2, S.top() + 12,
                                          std::max(S.top() + 12, H - S.bottom() - K - height - 12));
            out.beside = true;
            out.rect = QRectF(left, top, width, height);
            out.tailSide = toLeft ? QStringLiteral("right") : QStringLiteral("left");
            // The anchor's centre as seen from the card. It lies outside the card's rectangle: a
            // card from x 480 to 800 and an anchor centre at 820 give 340, 20 past the right edge.
            out.tip = A.center() - out.rect.topLeft();
            return out;
        }
    }

    const std::optional<QRectF>& A = in.anchor;
    const QSizeF D = in.screen.isValid() ? in.screen : in.box;
    // An anchor in the upper half of the screen gets the card below it, one in the lower half
    // above it. With no anchor this is false, which the later branches rely on before they read
    // `A`.
    out.below = A && A->center().y() < D.height() / 2;

    // The distance the card's lower edge keeps from the bottom of the box. An open keyboard
    // decides it before anything else. Above an anchor it reaches up to the anchor and the gap:
    // with a height of 800 and an anchor top at 600 it is 208, so the card ends at 592.
    double bottomLimit;
    if (K > 0)
        bottomLimit = K + 12;
    else if (!A || out.below)
        bottomLimit = S.bottom() + (D.width() >= 650 ? 82 : 76);
    else
        bottomLimit = std::max(S.bottom() + 12, D.height() - A->top() + o.anchorGap.value_or(8));
    const double topLimit = out.below ? A->bottom() + o.anchorGap.value_or(12) : S.top() + 16;

    // kMinHeight keeps a card usable where the limits leave next to nothing, even if it then
    // crosses them. A smaller maxHeight in the options still wins.
    out.maxHeight = std::min(o.maxHeight, std::max(kMinHeight, H - bottomLimit - topLimit));
    const double width = std::max(0.0, std::min(o.maxWidth, W - S.left() - S.right() - 24));

    double left = S.left() + 12;
    // Centred on the anchor and pushed back inside the margins of 12. In a box 400 wide without
    // insets, a card of 300 under an anchor centred at 380 would start at 230 and is moved to 88.
    if (A)
        left = std::clamp(A->center().x() - width / 2, S.left() + 12, std::max(S.left() + 12, W - S.right() - width - 12));

    out.clip.tail = o.tail;
    out.clip.tailOnTop = out.below;
    // The tail follows the anchor although the card was moved: in that case 380 - 88 = 292, held
    // kTailInset away from the card's edge. The bounds cross when the card is narrower than twice
    // the inset, which std::clamp does not allow.
    if (A)
        out.clip.tailX = guardedClamp(A->center().x() - left, kTailInset, width - kTailInset);

    double height = out.maxHeight;
    if (o.compact) {
        // A compact card is as high as its content at this width, plus the strip for the tail that
        // BubbleCard leaves free, and no higher than maxHeight. A missing callback, a negative or
        // a non-finite height counts as 0.
        const double own = in.contentHeight ? in.contentHeight(width) : 0.0;
        const double inset = o.tail ? BubbleClip::kTailHeight : 0.0;
        height = std::min(out.maxHeight, std::max(0.0, std::isfinite(own) ? own : 0.0) + inset);
    }

    double top;
    if (o.centered) {
        // Centred between the top margin and the keyboard, even when there is an anchor. With a
        // height of 800, a keyboard of 300 and no insets the range is 12 to 488, so a card of 300
        // starts at 100.
        const double from = S.top() + 12;
        const double to = H - (S.bottom() + K + 12);
        top = from + (to - from - height) / 2;
    } else if (out.below) {
        top = topLimit;
    } else {
        // The lower edge is the fixed one here: a lower card starts further down instead of
        // leaving a gap above the anchor.
        top = H - bottomLimit - height;
    }

    if (!A) {
        const double from = S.left() + 12;
        const double to = W - S.right() - 12;
        // Without an anchor, `side` moves the card to the right margin; otherwise it is centred
        // between the margins.
        left = o.side ? to - width : from + (to - from - width) / 2;
        const std::optional<QRectF>& bar = o.clearOf;
        // Only a bar lying flat, with its centre above the card's middle and within 10 px of the
        // card, is avoided. The lower edge stays and the top moves down: a card from 100 to 500
        // with a bar ending at 120 becomes 130 to 500. Limiting the top to `bottom` keeps the
        // height from going negative.
        if (bar && !bar->isEmpty() && bar->width() > bar->height() && bar->center().y() < top + height / 2 &&
            bar->adjusted(-10, -10, 10, 10).intersects(QRectF(left, top, width, height))) {
            const double bottom = top + height;
            top = std::min(bar->bottom() + 10, bottom);
            height = bottom - top;
            out.maxHeight = std::min(out.maxHeight, height);
        }
    }
    out.rect = QRectF(left, top, width, height);
    return out;
}

// EditingBubbleRoute -------------------------------------------------------------------------

namespace {

// Modal and dismissible by its barrier as a starting point; the route's constructor switches on
// passing presses through afterwards when asked to.
series::RouteSettings bubbleSettings(QColor barrierColor) {
    series::RouteSettings settings = series::SeriesPopupRoute::defaultSettings();
    settings.name = QStringLiteral("/tool-bubble");
    settings.modal = true;
    settings.barrierDismissible = true;
    settings.barrierLabel = QStringLiteral("閉じる");
    settings.barrierColor = barrierColor;
    settings.transitionMs = EditingBubbleRoute::kTransitionMs;
    return settings;
}

}  // namespace

EditingBubbleRoute::EditingBubbleRoute(bool passThroughOutside, QColor barrierColor, ContentBuilder builder)
    : SeriesPopupRoute(std::move(builder), bubbleSettings(barrierColor)) {
    if (passThroughOutside)
        setPassThroughOutside(true);
}

// Grows fast at first and then settles: at t 0.5 the rest is 0.5 cubed = 0.125, so 87.5 % of the
// way from kStartScale to 1 is done. A t outside 0 to 1 gives the size at the nearer end.
double EditingBubbleRoute::scaleAt(double t) {
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return kStartScale + (1 - kStartScale) * (1 - u * u * u);
}

// The card ------------------------------------------------------------------------------------

namespace {

// The content of a popover inside its marker and card theme. The marker is the first
// widget of the card's content, so everything the builder makes lies inside it.
struct BuiltContent {
    QWidget* marker = nullptr;
    // The builder's own widget, or an empty one if it made none. The layout measures this one,
    // while the card holds the marker.
    QWidget* content = nullptr;
};

BuiltContent buildContent(QWidget* parent, const ToolBubbleBuilder& builder, std::optional<bool> darkOverride) {
    auto* marker = new QWidget(parent);
    marker->setObjectName(QStringLiteral("tool-bubble-marker"));
    marker->setAttribute(Qt::WA_TranslucentBackground);
    // Marked before the builder runs, so that controls which ask while they are being made already
    // find themselves in a popover.
    NotesToolPopover::mark(marker);
    auto* layout = new QVBoxLayout(marker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* theme = new NotesCardTheme(nullptr, darkOverride, marker);
    layout->addWidget(theme);
    QWidget* content = builder ? builder(theme) : nullptr;
    if (!content)
        content = new QWidget(theme);
    theme->setChild(content);
    return {marker, content};
}

// The card above or below its anchor: its outline casts a shadow (black at 0.42, elevation
// 12) and clips the blurred backdrop (sigma 30) under the neutral glass gradient, or a
// plain fill of the sheet colour; the content keeps 20 px from the tail's edge.
class BubbleCard : public QWidget {
public:
    BubbleCard(QWidget* parent, const ToolBubbleBuilder& builder, bool dark, std::optional<bool> darkOverride,
               bool solid, bool tail)
        : QWidget(parent), dark_(dark), solid_(solid), tail_(tail) {
        setObjectName(QStringLiteral("tool-bubble-card"));
        setAttribute(Qt::WA_TranslucentBackground);
        series::SeriesTheme::setDarkBackdrop(this, dark);
        // Left null for a solid card; paintEvent and refresh() choose between blur and plain fill
        // by this pointer.
        if (!solid_)
            backdrop_ = new series::SeriesBackdrop(this, 30);
        // Registered while the outline is still empty. The refresh() at the end of the constructor
        // gives it its shape, and needs both shadow_ and layout_ to exist by then.
        shadow_ = new series::ShadowRegistration(this, shadowStyle());
        layout_ = new QVBoxLayout(this);
        layout_->setSpacing(0);
        const BuiltContent built = buildContent(this, builder, darkOverride);
        content_ = built.content;
        layout_->addWidget(built.marker);
        refresh();
    }

    QWidget* content() const { return content_; }
    const BubbleClip& clip() const { return clip_; }

    // The route's layout calls this on each pass. A clip that needs no new outline returns at
    // once, which spares the rebuilding of margins, backdrop and shadow.
    void setClip(const BubbleClip& clip) {
        if (!clip.shouldReclip(clip_) && clipped_)
            return;
        clip_ = clip;
        refresh();
    }

protected:
    void resizeEvent(QResizeEvent*) override { refresh(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (backdrop_) {
            backdrop_->paint(painter);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(notesFormSheetColor(dark_));
        painter.drawPath(outline_);
    }

private:
    series::ShadowStyle shadowStyle() const {
        return series::ShadowStyle::forPath(outline_, pathKey(), QColor::fromRgba(0x6B000000), QPointF(0, 6), 12);
    }

    // Packs all that getClip() depends on into one number: height in bits 0 to 15, width from 16,
    // tail position from 32, and the two flags at 49 and 50. Lengths count in quarter pixels, so
    // 320 becomes 1280, and differences finer than that can share a key. A new input to the
    // outline has to be added here too.
    quint64 pathKey() const {
        auto q = [](double v) { return quint64(std::llround(std::max(0.0, v) * 4)) & 0xffff; };
        const double t = clip_.tailX.value_or(width() / 2.0);
        return quint64(clip_.tail) << 50 | quint64(clip_.tailOnTop) << 49 | q(t) << 32 | q(width()) << 16 |
               q(height());
    }

    // The outline comes first, because the backdrop and the shadow style are both taken from it.
    // It depends on the size as well as the clip, so each resize comes through here.
    void refresh() {
        clipped_ = true;
        outline_ = clip_.getClip(QSizeF(size()));
        const bool top = tail_ && clip_.tailOnTop;
        const bool bottom = tail_ && !clip_.tailOnTop;
        // Keeps the content out of the tail's strip. place() adds the same kTailHeight to a
        // compact card's height, so the two have to change together.
        layout_->setContentsMargins(0, top ? int(BubbleClip::kTailHeight) : 0, 0,
                                    bottom ? int(BubbleClip::kTailHeight) : 0);
        if (backdrop_) {
            backdrop_->setShape(outline_);
            // The gradient is laid over the current rect and therefore has to be made again
            // whenever the size changes.
            backdrop_->setTint(QBrush(series::seriesNotesGlassGradient(dark_, true).over(QRectF(rect()))));
        }
        updateShadowStyle(shadow_, shadowStyle());
        update();
    }

    bool dark_;
    bool solid_;
    bool tail_;
    bool clipped_ = false;
    BubbleClip clip_;
    QPainterPath outline_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    series::SeriesBackdrop* backdrop_ = nullptr;
    series::ShadowRegistration* shadow_ = nullptr;
};

// A plain rounded fill of the sheet colour, the solid surface beside an anchor.
class SolidSurface : public QWidget {
public:
    SolidSurface(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
        setAttribute(Qt::WA_TranslucentBackground);
        // BubbleBesideBox adds its content through this layout, so it has to exist once the
        // constructor is done.
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(rect()), BubbleClip::kRadius, BubbleClip::kRadius);
    }

private:
    QColor color_;
};

// The box beside an anchor: the filled bubble outline with its tail toward the anchor,
// and 20 px inside it the card surface with the content.
class BubbleBesideBox : public QWidget {
public:
    BubbleBesideBox(QWidget* parent, const ToolBubbleBuilder& builder, bool dark, std::optional<bool> darkOverride,
                    bool solid)
        : QWidget(parent), dark_(dark) {
        setObjectName(QStringLiteral("tool-bubble-card"));
        setAttribute(Qt::WA_TranslucentBackground);
        series::SeriesTheme::setDarkBackdrop(this, dark);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->setSpacing(0);
        QWidget* surface;
        if (solid) {
            surface = new SolidSurface(notesFormSheetColor(dark), this);
        } else {
            surface = new NotesCardSurface(BubbleClip::kRadius, true, this);
        }
        layout->addWidget(surface);
        const BuiltContent built = buildContent(surface, builder, darkOverride);
        content_ = built.content;
        // The two surfaces take their content differently: the glass one through setChild(), the
        // solid one through its layout.
        if (auto* card = qobject_cast<NotesCardSurface*>(surface))
            card->setChild(built.marker);
        else
            surface->layout()->addWidget(built.marker);
    }

    QWidget* content() const { return content_; }

    // `tip` is in this box's own coordinates, as place() returns it, and can lie outside the box.
    // Only a real change repaints.
    void setTail(const QString& side, QPointF tip) {
        if (side_ == side && tip_ == tip)
            return;
        side_ = side;
        tip_ = tip;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        NotesBubbleShadow{side_, tip_, dark_ ? QColor(Qt::black) : QColor(Qt::white), true}.paint(painter,
                                                                                                 QSizeF(size()));
    }

private:
    bool dark_;
    QString side_ = QStringLiteral("left");
    QPointF tip_;
    QWidget* content_ = nullptr;
};

// Lays the route out again when the content asks for another size.
class RelayoutOnRequest : public QObject {
public:
    explicit RelayoutOnRequest(series::SeriesRouteHost* host) : QObject(host) { host->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Laying out again runs the route's layout delegate, which measures a compact card's
        // content anew. The event is not consumed, so the host still handles it itself.
        if (event->type() == QEvent::LayoutRequest) {
            if (auto* host = qobject_cast<series::SeriesRouteHost*>(watched))
                host->relayout();
        }
        return false;
    }
};

// The shadows inside a popover are painted by the route's host beneath the card, outside
// the effect that fades it in; while the card is not at rest they fade with it, so a
// half-faded card does not show a full shadow through itself.
class EntranceShadows {
public:
    // Called for each step of the transition. The faded colour is worked out from the stored
    // `rest` style and not from the current one, which would multiply the fade step after step: a
    // rest alpha of 0.4 at opacity 0.5 shows 0.2, and at 0.75 shows 0.3.
    void apply(QWidget* content, double opacity, bool atRest) {
        const QList<series::ShadowRegistration*> found = content->findChildren<series::ShadowRegistration*>();
        // Forgets shadows that were deleted or have left the content, before the loop looks up the
        // ones still there.
        std::erase_if(entries_, [&](const Entry& e) { return !e.shadow || !found.contains(e.shadow.data()); });
        for (series::ShadowRegistration* shadow : found) {
            auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.shadow == shadow; });
            if (entry == entries_.end()) {
                entries_.push_back({shadow, shadow->style(), shadow->style()});
                entry = entries_.end() - 1;
            } else if (!(shadow->style() == entry->shown)) {
                entry->rest = shadow->style();  // its owner changed it meanwhile
            }
            series::ShadowStyle shown = entry->rest;
            if (!atRest)
                shown.color.setAlphaF(entry->rest.color.alphaF() * std::clamp(opacity, 0.0, 1.0));
            updateShadowStyle(shadow, shown);
            entry->shown = shown;
        }
        // At rest the loop has just put the full styles back, so nothing needs remembering; the
        // next transition records them afresh.
        if (atRest)
            entries_.clear();
    }

private:
    struct Entry {
        QPointer<series::ShadowRegistration> shadow;
        series::ShadowStyle rest;
        // The style this class wrote last. A shadow whose style differs from it was changed by its
        // owner, and that style becomes the new `rest`.
        series::ShadowStyle shown;
    };
    std::vector<Entry> entries_;
};

bool laidOut(const QWidget* widget) { return widget && widget->isVisible(); }

// Rounds the position and the size to whole pixels separately, and turns a negative size into 0.
QRect snapped(const QRectF& rect) {
    return QRect(qRound(rect.x()), qRound(rect.y()), std::max(0, qRound(rect.width())),
                 std::max(0, qRound(rect.height())));
}

}  // namespace

// showToolBubble ------------------------------------------------------------------------------

QFuture<QVariant> showToolBubble(QWidget* opener, ToolBubbleBuilder builder, ToolBubbleOptions options) {
    // Without an opener or a navigator nothing is shown and the builder is not called; the caller
    // gets a finished future with an invalid QVariant.
    series::SeriesNavigator* navigator = opener ? series::SeriesNavigator::root(opener) : nullptr;
    if (!navigator)
        return QtFuture::makeReadyFuture(QVariant());

    // Read once, on opening. Later layout passes use this copy, so the card stays in place when
    // the anchor widget moves or goes. A hidden anchor counts as none.
    std::optional<QRectF> anchor;
    if (laidOut(options.anchorKey))
        anchor = series::seriesAnchorRect(options.anchorKey);

    // Only a centred card that blocks the page behind it dims that page.
    const QColor barrier = options.centered && !options.passThroughOutside ? notesModalScrim(opener)
                                                                             : QColor(Qt::transparent);
    auto* route = new EditingBubbleRoute(options.passThroughOutside, barrier);
    QPointer<series::SeriesRoute> guard(route);

    // The slot is claimed before the route is pushed: the card that held it closes now,
    // removed without its closing transition.
    auto token = std::make_shared<char>(0);
    // The token's address stands for this bubble in NotesCards. The completion below shares the
    // token, so the address cannot be used for something else before it is released. The guard
    // covers a route that has already gone.
    NotesCards::claim(token.get(), [guard] {
        if (guard && guard->isActive()) {
            if (series::SeriesNavigator* owner = guard->navigator())
                owner->removeRoute(guard);
        }
    });

    const bool dark = GlassForeground::darkBackdropOf(opener);
    const bool themeDark = series::SeriesTheme::isDark(opener);
    // Passed on only where the opener's backdrop and its theme disagree; otherwise the card theme
    // gets no override.
    const std::optional<bool> darkOverride = dark != themeDark ? std::optional<bool>(dark) : std::nullopt;
    // The card, once built: the widget whose rectangle is the outside test's.
    auto card = std::make_shared<QPointer<QWidget>>();

    route->setBuilder([builder = std::move(builder), options, anchor, dark, darkOverride, card](
                          series::SeriesRoute& self) -> QWidget* {
        QWidget* host = self.host();
        if (auto* routeHost = qobject_cast<series::SeriesRouteHost*>(host))
            new RelayoutOnRequest(routeHost);
        // A trial placement picks the kind of card, once, when it is built. Whether it fits beside
        // the anchor depends on widths alone, so the keyboard and the content height are left out.
        const bool beside = options.side && anchor &&
                            ToolBubblePlacement::place({.box = QSizeF(host->size()),
                                                        .screen = QSizeF(host->size()),
                                                        .safe = deviceSafeInsets(host),
                                                        .anchor = anchor,
                                                        .options = options})
                                .beside;
        QWidget* widget = beside ? static_cast<QWidget*>(new BubbleBesideBox(host, builder, dark, darkOverride,
                                                                             options.solidSurface))
                                 : new BubbleCard(host, builder, dark, darkOverride, options.solidSurface,
                                                  options.tail);
        *card = widget;
        if (options.passThroughOutside) {
            QPointer<series::SeriesRoute> route(&self);
            // Presses outside go through to the page, so the route watches them globally to close
            // itself. The card is the connection's context, which ends the watch when the card is
            // deleted.
            QObject::connect(series::GlobalPointerWatch::instance(), &series::GlobalPointerWatch::pressed, widget,
                             [route, widget](const series::PointerPress& press) {
                                 // While another route lies on top, a press belongs to that one
                                 // and must not close this bubble.
                                 if (!route || !route->isCurrent())
                                     return;
                                 const QRectF area(QPointF(widget->mapToGlobal(QPoint())), QSizeF(widget->size()));
                                 if (area.contains(press.screenPosition))
                                     return;
                                 if (series::SeriesNavigator* owner = route->navigator())
                                     owner->popRoute(route);
                             });
        }
        return widget;
    });

    route->setLayoutDelegate([options, anchor](const QRect& host, QWidget* widget) -> QRect {
        const series::SeriesMedia media = series::SeriesMedia::of(widget);
        QSizeF screen = media.size;
        // An unknown or infinite screen size would spoil the halves and distances in place(), so
        // the host's size takes over.
        if (!screen.isValid() || !std::isfinite(screen.width()) || !std::isfinite(screen.height()))
            screen = QSizeF(host.size());
        ToolBubblePlacement::Input input{
            .box = QSizeF(host.size()),
            .screen = screen,
            .safe = widget ? deviceSafeInsets(widget) : QMarginsF(),
            .keyboard = std::isfinite(media.viewInsets.bottom()) ? media.viewInsets.bottom() : 0.0,
            .anchor = anchor,
            .options = options,
        };
        QWidget* content = nullptr;
        // Only the card above or below an anchor has content to measure; a placement beside the
        // anchor returns before it asks for a height.
        if (auto* card = dynamic_cast<BubbleCard*>(widget))
            content = card->content();
        input.contentHeight = [content](double width) { return series::seriesContentHeight(content, width); };
        const ToolBubblePlacement placed = ToolBubblePlacement::place(input);
        // The clip or the tail is handed over before the rectangle is returned, so the outline
        // already fits the new placement when the card is resized.
        if (auto* card = dynamic_cast<BubbleCard*>(widget))
            card->setClip(placed.clip);
        else if (auto* box = dynamic_cast<BubbleBesideBox*>(widget))
            box->setTail(placed.tailSide, placed.tip);
        // place() counts from 0, 0, so the result is moved to where the host's area starts.
        return snapped(placed.rect.translated(host.topLeft()));
    });

    auto shadows = std::make_shared<EntranceShadows>();
    route->setTransitionDelegate([shadows](series::SeriesPopupRoute& self, qreal t) {
        QWidget* content = self.content();
        QWidget* host = self.host();
        if (!content || !host)
            return;
        auto* effect = qobject_cast<series::SeriesMotionEffect*>(content->graphicsEffect());
        // Reaching t 1 is not enough: the card counts as resting only once the animation has
        // stopped too.
        const bool atRest = t >= 1 && !self.animation()->isAnimating();
        // Comes before the return for a missing effect, so that the shadows get their full colour
        // back at rest even when there is no effect.
        shadows->apply(content, EditingBubbleRoute::opacityAt(t), atRest);
        if (!effect && !atRest)
            effect = series::SeriesMotionEffect::attachWhile(content, self.animation());
        if (!effect)
            return;
        // The page grows about the bottom centre of the screen.
        const QPointF origin(host->width() / 2.0 - content->x(), host->height() - content->y());
        effect->setOrigin(origin);
        effect->setScale(EditingBubbleRoute::scaleAt(t));
        effect->setOpacity(EditingBubbleRoute::opacityAt(t));
    });
    route->captureThemeFrom(opener);

    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    QFuture<QVariant> result = promise->future();
    // The slot is released before the result is delivered, so a caller that opens the next bubble
    // on the result finds this one's claim gone. A cancelled or empty push still finishes the
    // future, with an invalid QVariant.
    engine::whenDone(navigator->push(route), [promise, token](QFuture<QVariant> done) {
        NotesCards::release(token.get());
        QVariant value;
        if (done.isFinished() && !done.isCanceled() && done.resultCount() > 0)
            value = done.result();
        promise->addResult(value);
        promise->finish();
    });
    return result;
}

// Takes any widget inside the bubble and closes the route around it; the result comes out of the
// future from showToolBubble(). Returns false for a null widget, outside a route, or when the
// route has no navigator.
bool popToolBubble(const QWidget* content, const QVariant& result) {
    series::SeriesRoute* route = content ? series::SeriesRoute::of(content) : nullptr;
    series::SeriesNavigator* navigator = route ? route->navigator() : nullptr;
    return navigator && navigator->popRoute(route, result);
}

}  // namespace notes
