#include "editor/LiveInkLayer.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace notes {

// One painter of the layer: the recorded prefix, the tail, or (for strokes that blend
// with the paper) the whole stroke.
class LiveInkPart : public QWidget {
public:
    enum class Role { Prefix, Tail, Highlight };

    LiveInkPart(LiveInkLayer* layer, Role role, QWidget* parent) : QWidget(parent), layer_(layer), role_(role) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    qint64 rasterisations() const { return rasterisations_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!layer_->ink_)
            return;
        QPainter painter(this);
        // The part's origin in the layer's coordinates.
        const QPoint origin = mapTo(layer_, QPoint(0, 0));
        if (role_ == Role::Prefix) {
            ensurePrefix();
            painter.drawImage(-origin, prefix_);
            return;
        }
        painter.translate(-origin);
        applyPageScale(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        if (role_ == Role::Tail) {
            layer_->cache_.paintTail(painter, *layer_->ink_);
        } else {
            painter.setClipRect(QRectF(QPointF(0, 0), layer_->pageSize_));
            layer_->cache_.paint(painter, *layer_->ink_);
        }
    }

private:
    void applyPageScale(QPainter& painter) const {
        const QSizeF page = layer_->pageSize_;
        if (page.width() > 0 && page.height() > 0)
            painter.scale(layer_->width() / page.width(), layer_->height() / page.height());
    }

    // Brings the rasterised prefix up to date: nothing when no picture was recorded, the
    // new pictures alone when the cache only grew, everything after a restart or a
    // change of size.
    void ensurePrefix() {
        const LiveInkCache& cache = layer_->cache_;
        const double ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(layer_->size()) * ratio).toSize();
        const qint64 generation = cache.generation();
        const qsizetype count = cache.pictures().size();
        const bool sameSetting = prefix_.size() == pixels && pageSize_ == layer_->pageSize_;
        if (sameSetting && generation == generation_)
            return;
        qsizetype from = 0;
        if (sameSetting && count > drawn_ && generation - generation_ == count - drawn_) {
            from = drawn_;
        } else {
            prefix_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            prefix_.setDevicePixelRatio(ratio);
            prefix_.fill(Qt::transparent);
        }
        if (count > from && !prefix_.isNull()) {
            QPainter painter(&prefix_);
            painter.setRenderHint(QPainter::Antialiasing);
            applyPageScale(painter);
            for (qsizetype i = from; i < count; ++i)
                cache.pictures()[i].play(painter);
        }
        ++rasterisations_;
        generation_ = generation;
        drawn_ = count;
        pageSize_ = layer_->pageSize_;
    }

    LiveInkLayer* layer_;
    Role role_;
    QImage prefix_;
    qint64 generation_ = -1;
    qsizetype drawn_ = 0;
    QSizeF pageSize_;
    qint64 rasterisations_ = 0;
};

LiveInkLayer::LiveInkLayer(InkPtr ink, QSizeF pageSize, QWidget* parent)
    : QWidget(parent), ink_(std::move(ink)), pageSize_(pageSize) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (ink_)
        cache_.prepare(*ink_);
    if (ink_ && ink_->blendsWithPaper()) {
        highlight_ = new LiveInkPart(this, LiveInkPart::Role::Highlight, this);
    } else {
        group_ = new QWidget(this);
        group_->setAttribute(Qt::WA_TransparentForMouseEvents);
        group_->setAttribute(Qt::WA_NoSystemBackground);
        prefix_ = new LiveInkPart(this, LiveInkPart::Role::Prefix, group_);
        tail_ = new LiveInkPart(this, LiveInkPart::Role::Tail, group_);
    }
    layOut();
}

LiveInkLayer::~LiveInkLayer() {
    // Frees the recorded pictures at once.
    cache_.reset();
}

qint64 LiveInkLayer::prefixRasterisations() const { return prefix_ ? prefix_->rasterisations() : 0; }

void LiveInkLayer::setPageSize(QSizeF pageSize) {
    if (pageSize == pageSize_)
        return;
    pageSize_ = pageSize;
    if (ink_)
        cache_.prepare(*ink_);
    layOut();
    update();
}

void LiveInkLayer::schedule() {
    if (!ink_)
        return;
    const qint64 generation = cache_.generation();
    cache_.prepare(*ink_);
    if (cache_.generation() != generation) {
        ++prefixTick_;
        if (prefix_)
            prefix_->update();
    }
    ++tailTick_;
    layOut();
    if (tail_)
        tail_->update();
    if (highlight_)
        highlight_->update();
}

void LiveInkLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

QRect LiveInkLayer::boundsClip() const {
    const QRectF bounds = cache_.opacityBounds();
    if (pageSize_.width() <= 0 || pageSize_.height() <= 0)
        return {};
    const double sx = width() / pageSize_.width();
    const double sy = height() / pageSize_.height();
    const QRectF scaled(bounds.left() * sx, bounds.top() * sy, bounds.width() * sx, bounds.height() * sy);
    return scaled.adjusted(-2, -2, 2, 2).toAlignedRect() & rect();
}

void LiveInkLayer::layOut() {
    if (highlight_) {
        highlight_->setGeometry(rect());
        return;
    }
    if (cache_.groupedOpacity()) {
        if (!opacity_) {
            opacity_ = new QGraphicsOpacityEffect(group_);
            group_->setGraphicsEffect(opacity_);
        }
        opacity_->setOpacity(cache_.opacity());
        group_->setGeometry(boundsClip());
    } else {
        if (opacity_) {
            group_->setGraphicsEffect(nullptr);
            opacity_ = nullptr;
        }
        group_->setGeometry(rect());
    }
    prefix_->setGeometry(group_->rect());
    tail_->setGeometry(group_->rect());
}

}  // namespace notes
