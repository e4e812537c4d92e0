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
    if (BackdropScheduler* scheduler = BackdropScheduler::existing())
        scheduler->removeConsumer(this);
}

void SeriesBackdrop::setSigma(qreal sigma) {
    if (!std::isfinite(sigma) || sigma < 0)
        sigma = 0;
    if (qFuzzyCompare(sigma + 1, sigma_ + 1))
        return;
    sigma_ = sigma;
    BackdropScheduler::instance().consumerSigmaChanged(this);
}

void SeriesBackdrop::setShape(const QPainterPath& path) {
    shape_ = path;
    dropKept();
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

void SeriesBackdrop::setTint(const QBrush& tint) {
    if (tint == tint_)
        return;
    tint_ = tint;
    dropKept();
    if (host_)
        host_->update();
}

void SeriesBackdrop::setScrim(const QColor& color) {
    if (color == scrim_)
        return;
    scrim_ = color;
    dropKept();
    if (host_)
        host_->update();
}

bool SeriesBackdrop::hasImage() const { return BackdropScheduler::instance().imageFor(this).image != nullptr; }

void SeriesBackdrop::paintDirect(QPainter& painter, const QPainterPath& path, const QImage* image,
                                 const QTransform& transform) const {
    if (image) {
        QBrush brush(*image);
        brush.setTransform(transform);
        painter.fillPath(path, brush);
    }
    if (tint_.style() != Qt::NoBrush)
        painter.fillPath(path, tint_);
    if (scrim_.alpha() > 0)
        painter.fillPath(path, scrim_);
}

void SeriesBackdrop::paint(QPainter& painter, qreal opacity) const {
    if (!host_)
        return;
    ++paintCount_;
    const QPainterPath path = shape();
    const BackdropScheduler::Image sample = BackdropScheduler::instance().imageFor(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(painter.opacity() * opacity);
    if (!sample.image) {
        // No capture yet: the first pass runs after this frame.
        BackdropScheduler::instance().requestRefresh(host_);
        paintDirect(painter, path, nullptr, {});
        painter.restore();
        return;
    }
    // Image pixels to host coordinates.
    const QPoint origin = host_->mapTo(host_->window(), QPoint());
    QTransform transform;
    transform.translate(sample.rect.x() - origin.x(), sample.rect.y() - origin.y());
    transform.scale(1.0 / sample.scale, 1.0 / sample.scale);

    const qreal dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const Placement placement{sample.image->cacheKey(), sample.rect, sample.scale, origin, host_->size(), dpr};
    const QSize device = (QSizeF(host_->size()) * dpr).toSize();
    constexpr qint64 kMaxKeptPixels = 2'000'000;
    if (placement == keptPlacement_ && path == keptPath_) {
        painter.drawImage(QPointF(), kept_);
    } else if (placement == lastPlacement_ && !device.isEmpty() &&
               qint64(device.width()) * device.height() <= kMaxKeptPixels) {
        kept_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
        kept_.setDevicePixelRatio(dpr);
        kept_.fill(Qt::transparent);
        {
            QPainter keeper(&kept_);
            keeper.setRenderHint(QPainter::Antialiasing);
            keeper.setRenderHint(QPainter::SmoothPixmapTransform);
            paintDirect(keeper, path, sample.image, transform);
        }
        keptPlacement_ = placement;
        keptPath_ = path;
        painter.drawImage(QPointF(), kept_);
    } else {
        paintDirect(painter, path, sample.image, transform);
    }
    lastPlacement_ = placement;
    painter.restore();
}

QWidget* SeriesBackdrop::stratum() const {
    if (!host_)
        return nullptr;
    for (QWidget* w = host_; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->property(kStratumProperty).toBool())
            return w;
    }
    return host_;
}

bool SeriesBackdrop::wholeWindowStratum() const {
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
