/*
 * Connects a glass widget to the shared scheduler: it registers for its lifetime, reports which
 * window area it needs, and paints the part of the blurred image that lies under its host.
 * Captures are never made here; paint() uses the image at hand or requests a pass. The stratum
 * found by walking up the parents decides whether that area is a whole boundary widget or just the
 * host's surroundings.
 */
#include "corvelle_ui/glass/SeriesBackdrop.h"

#include "corvelle_ui/glass/BackdropScheduler.h"

#include <QBrush>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace series {

SeriesBackdrop::SeriesBackdrop(QWidget* host, qreal sigma) : QObject(host), host_(host), sigma_(sigma) {
    BackdropScheduler::instance().addConsumer(this);
}

SeriesBackdrop::~SeriesBackdrop() {
    // existing() rather than instance(), since a surface may be destroyed after the scheduler has
    // gone.
    if (BackdropScheduler* scheduler = BackdropScheduler::existing())
        scheduler->removeConsumer(this);
}

void SeriesBackdrop::setSigma(qreal sigma) {
    if (!std::isfinite(sigma) || sigma < 0)
        sigma = 0;
    // qFuzzyCompare is relative and fails to match near zero, hence the 1 added to both sides.
    if (qFuzzyCompare(sigma + 1, sigma_ + 1))
        return;
    sigma_ = sigma;
    BackdropScheduler::instance().consumerSigmaChanged(this);
}

void SeriesBackdrop::setShape(const QPainterPath& path) {
    shape_ = path;
    if (host_)
        host_->update();
}

QPainterPath SeriesBackdrop::shape() const {
    if (!shape_.isEmpty() || !host_)
        return shape_;
    QPainterPath rect;
    rect.addRect(QRectF(host_->rect()));
    return rect;
}

void SeriesBackdrop::setScrim(const QColor& color) {
    if (color == scrim_)
        return;
    scrim_ = color;
    if (host_)
        host_->update();
}

bool SeriesBackdrop::hasImage() const { return BackdropScheduler::instance().imageFor(this).image != nullptr; }

void SeriesBackdrop::paint(QPainter& painter, qreal opacity) const {
    if (!host_)
        return;
    ++paintCount_;
    const QPainterPath path = shape();
    const BackdropScheduler::Image sample = BackdropScheduler::instance().imageFor(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (sample.image) {
        // Image pixels to host coordinates.
        const QPoint origin = host_->mapTo(host_->window(), QPoint());
        // Points are scaled first, then moved. With rect.x 100, origin.x 190 and scale 0.125,
        // image pixel 20 becomes 160 - 90 = 70 in the host, which is window x 260 both ways.
        QTransform transform;
        transform.translate(sample.rect.x() - origin.x(), sample.rect.y() - origin.y());
        transform.scale(1.0 / sample.scale, 1.0 / sample.scale);
        QBrush brush(*sample.image);
        brush.setTransform(transform);
        // Multiplied into the painter's own opacity, so a fading parent still counts; it also
        // applies to the scrim until restore().
        painter.setOpacity(painter.opacity() * opacity);
        painter.fillPath(path, brush);
    } else {
        // No capture yet: the first pass runs after this frame.
        BackdropScheduler::instance().requestRefresh(host_);
    }
    if (scrim_.alpha() > 0)
        painter.fillPath(path, scrim_);
    painter.restore();
}

QWidget* SeriesBackdrop::stratum() const {
    if (!host_)
        return nullptr;
    // The window itself is still checked, then the walk ends.
    for (QWidget* w = host_; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->property(kStratumProperty).toBool())
            return w;
    }
    return host_;
}

bool SeriesBackdrop::wholeWindowStratum() const {
    // A host that is its own boundary counts as in-page whatever its kind; another boundary is
    // whole-window unless its kind is "page".
    QWidget* boundary = stratum();
    return boundary && boundary != host_ &&
           boundary->property(kStratumKindProperty).toString() != QLatin1String("page");
}

QRect SeriesBackdrop::neededRect() const {
    if (!host_)
        return {};
    QWidget* window = host_->window();
    if (wholeWindowStratum()) {
        QWidget* boundary = stratum();
        return QRect(boundary->mapTo(window, QPoint()), boundary->size()) & window->rect();
    }
    // The blur draws in pixels from about 3 sigma away, so sigma 30 needs 90 px more on each side,
    // cut off at the window's edge.
    const int grow = int(std::ceil(3 * sigma_));
    return QRect(host_->mapTo(window, QPoint()), host_->size()).adjusted(-grow, -grow, grow, grow) &
           window->rect();
}

void SeriesBackdrop::markStratum(QWidget* widget, StratumKind kind) {
    if (!widget)
        return;
    widget->setProperty(kStratumProperty, true);
    widget->setProperty(kStratumKindProperty,
                        kind == StratumKind::Page ? QStringLiteral("page") : QStringLiteral("window"));
}

void SeriesBackdrop::invalidate(QWidget* context) { BackdropScheduler::instance().requestRefresh(context); }

}  // namespace series
