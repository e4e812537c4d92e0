/*
 * Slides a main surface aside to uncover a sidebar, with the reveal value in motion_ (0 to 1)
 * driving the layout. Drags set that value directly, open() and close() animate it, and its change
 * signal runs layoutForReveal(), which places the sidebar, surface, shadow and tap catcher. An
 * opening also registers a local history entry on the surrounding route: the back action reaches
 * finishClose() through the entry's callback, while close() removes the entry and then goes there
 * itself. opened_ pairs the haptics, one for opening and one for closing.
 */
#include "corvelle_notes/design/NotesRevealSidebar.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/routes/SeriesRoute.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// The moved surface: the main surface over black (dark theme) or white (light theme).
class RevealedSurface : public QWidget {
public:
    explicit RevealedSurface(QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(NotesRevealSidebar::kSurfaceKey));
    }

    void setMain(QWidget* main) {
        main_ = main;
        if (main_) {
            main_->setParent(this);
            main_->setGeometry(rect());
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), series::Theme::of(this).isDark() ? Qt::black : Qt::white);
    }
    void resizeEvent(QResizeEvent*) override {
        if (main_)
            main_->setGeometry(rect());
    }

private:
    QPointer<QWidget> main_;
};

// The moved surface's shadow over the sidebar; takes no input.
class SurfaceShadow : public QWidget {
public:
    explicit SurfaceShadow(NotesRevealSidebar* view) : QWidget(view), view_(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double r = view_->reveal();
        if (r <= 0 || !view_->surface())
            return;
        QPainter painter(this);
        const QColor color(0, 0, 0, int(std::lround(NotesRevealSidebar::kShadowOpacity * 255)));
        // The radius grows with the reveal, as the surface's own clip does, so the shadow keeps to
        // its outline: 14 at half open.
        series::SeriesShadow::paint(
            painter, series::ShadowStyle::roundedRect(QRectF(view_->surface()->geometry()),
                                                      NotesRevealSidebar::kCornerRadius * r, color,
                                                      QPointF(NotesRevealSidebar::kShadowOffsetX, 0),
                                                      NotesRevealSidebar::kShadowBlur));
    }

private:
    NotesRevealSidebar* view_;
};

}  // namespace

NotesRevealSidebar::NotesRevealSidebar(QWidget* mainSurface, QWidget* sidebar, double sidebarWidth, bool enabled,
                                       QWidget* parent)
    : QWidget(parent), main_(mainSurface), sidebar_(sidebar), sidebarWidth_(sidebarWidth), enabled_(enabled) {
    // Bottom to top: the sidebar, the surface's shadow, the surface, the tap catcher.
    if (sidebar_) {
        sidebar_->setParent(this);
        sidebar_->hide();
    }
    // Siblings stack in the order they join the parent, so creating this before the sidebar's
    // setParent() would put the shadow beneath the sidebar.
    shadow_ = new SurfaceShadow(this);
    auto* surface = new RevealedSurface(this);
    surface->setMain(mainSurface);
    surface_ = surface;

    catcher_ = new QWidget(this);
    catcher_->setObjectName(QStringLiteral("revealed-library-surface-cover"));
    catcher_->hide();
    auto* tap = new series::TapRecognizer(catcher_);
    series::PointerArea::attach(catcher_)->addRecognizer(tap);
    connect(tap, &series::TapRecognizer::tap, this, &NotesRevealSidebar::close);

    drag_ = new series::DragRecognizer(series::DragRecognizer::Axis::Horizontal, this);
    drag_->startAt(series::DragRecognizer::StartAt::Down);
    auto* area = series::PointerArea::attach(this);
    area->addRecognizer(drag_);
    area->setEnabled(enabled_);
    connect(drag_, &series::DragRecognizer::dragUpdate, this,
            [this](const series::DragDetails& d) { dragUpdate(d.delta.x()); });
    connect(drag_, &series::DragRecognizer::dragEnd, this,
            [this](const series::DragDetails& d) { dragEnd(d.velocity.x()); });
    connect(drag_, &series::DragRecognizer::dragCancel, this, &NotesRevealSidebar::dragCancel);

    motion_.setParent(this);
    connect(&motion_, &series::AnimatedValueBase::changed, this, &NotesRevealSidebar::layoutForReveal);
    layoutForReveal();
}

NotesRevealSidebar::~NotesRevealSidebar() {
    // Set first: the guard in the history callback is still valid here, so if the removal runs
    // that callback, finishClose() must return before it starts an animation.
    disposed_ = true;
    if (historyEntry_ && historyRoute_)
        historyRoute_->removeLocalHistoryEntry(historyEntry_);
    historyEntry_ = nullptr;
    motion_.stop();
}

// The reveal value is left as it is; while disabled the layout counts it as 0, so the surface
// covers the view until it is enabled again.
void NotesRevealSidebar::setRevealEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    series::PointerArea::attach(this)->setEnabled(enabled_);
    layoutForReveal();
}

void NotesRevealSidebar::setSidebarWidth(double width) {
    sidebarWidth_ = width;
    layoutForReveal();
}

QRect NotesRevealSidebar::surfaceRect() const {
    const double r = enabled_ ? motion_.value() : 0.0;
    return QRect(int(std::lround(sidebarWidth_ * r)), 0, width(), height());
}

void NotesRevealSidebar::layoutForReveal() {
    const double r = enabled_ ? motion_.value() : 0.0;
    const bool shown = r > 0;
    if (sidebar_) {
        if (shown) {
            const int w = int(std::lround(sidebarWidth_));
            int h = std::min(height(), sidebar_->maximumHeight());
            if (sidebar_->sizePolicy().verticalPolicy() == QSizePolicy::Fixed)
                h = std::min(h, sidebar_->sizeHint().height());
            // Centred vertically: in a view 800 high, a sidebar with a maximum height of 600
            // starts at y = 100.
            sidebar_->setGeometry(0, (height() - h) / 2, w, h);
        }
        sidebar_->setVisible(shown);
    }
    // With a 300 px sidebar at reveal 0.5 the surface starts at x = 150 and keeps its full width,
    // so its right part runs out of the view.
    const QRect rect = surfaceRect();
    surface_->setGeometry(rect);
    if (shown) {
        auto* effect = series::SeriesMotionEffect::ensure(surface_);
        effect->setClipRect(QRectF(0, 0, rect.width(), rect.height()));
        effect->setClipRadius(kCornerRadius * r);
    } else {
        series::SeriesMotionEffect::release(surface_);
    }
    shadow_->setGeometry(this->rect());
    shadow_->setVisible(shown);
    // The shadow's own rectangle stays the size of the view while the surface moves, so it needs
    // an explicit repaint.
    shadow_->update();
    catcher_->setGeometry(rect);
    catcher_->setVisible(shown);
    if (shown)
        catcher_->raise();
}

void NotesRevealSidebar::resizeEvent(QResizeEvent*) { layoutForReveal(); }

// Adds at most one entry; with no route around the view, opening goes on without one and the next
// call looks again.
void NotesRevealSidebar::addHistoryEntry() {
    if (historyEntry_)
        return;
    historyRoute_ = series::SeriesRoute::of(this);
    if (!historyRoute_)
        return;
    QPointer<NotesRevealSidebar> guard(this);
    historyEntry_ = historyRoute_->addLocalHistoryEntry([guard] {
        if (!guard)
            return;
        // The callback forgets the entry and goes to finishClose(), not close(), so it does not
        // ask the route to remove the entry being handled.
        guard->historyEntry_ = nullptr;
        guard->finishClose();
    });
}

void NotesRevealSidebar::giveOpeningFeedback() {
    if (opened_)
        return;
    opened_ = true;
    series::SeriesHaptics::mediumImpact();
}

void NotesRevealSidebar::open() {
    if (!enabled_)
        return;
    addHistoryEntry();
    giveOpeningFeedback();
    motion_.animateTo(1.0, kDurationMs, series::SeriesCurves::easeOutCubic());
}

void NotesRevealSidebar::close() {
    if (historyEntry_ && historyRoute_) {
        // The member is cleared before the removal: if that runs the callback, finishClose() is
        // entered twice, and opened_ keeps the second call from giving another haptic.
        series::LocalHistoryEntry* entry = historyEntry_;
        historyEntry_ = nullptr;
        historyRoute_->removeLocalHistoryEntry(entry);
    }
    historyEntry_ = nullptr;
    finishClose();
}

void NotesRevealSidebar::finishClose() {
    if (disposed_)
        return;
    if (opened_)
        series::SeriesHaptics::mediumImpact();
    opened_ = false;
    motion_.animateTo(0.0, kDurationMs, series::SeriesCurves::easeOutCubic());
}

void NotesRevealSidebar::dragUpdate(double dx) {
    // Written as !(width > 0) so that NaN is turned away along with zero and negative widths,
    // before the division below.
    if (!enabled_ || !(sidebarWidth_ > 0))
        return;
    const double r = motion_.value();
    // A rightward step from fully closed begins an opening. A drag that catches a closing
    // animation midway has r above 0, so nothing is added here; open() does it at the release.
    if (dx > 0 && r <= 0) {
        addHistoryEntry();
        giveOpeningFeedback();
    }
    motion_.jumpTo(std::clamp(r + dx / sidebarWidth_, 0.0, 1.0));
}

void NotesRevealSidebar::dragEnd(double velocity) {
    if (!enabled_)
        return;
    const double r = motion_.value();
    // A fling decides by itself: 500 px/s opens even from 0.1, and -500 closes even from 0.9. From
    // -450 to 450, both included, the position decides, and exactly 0.4 closes.
    if (velocity > kFlingVelocity || (velocity >= -kFlingVelocity && r > kOpenThreshold))
        open();
    else
        close();
}

void NotesRevealSidebar::dragCancel() {
    if (!enabled_)
        return;
    if (motion_.value() > kOpenThreshold)
        open();
    else
        close();
}

}  // namespace notes
