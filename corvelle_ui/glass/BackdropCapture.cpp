/*
 * Paints into a reduced image what lies beneath a boundary widget. capture lists the ancestors
 * from the window down to the boundary and, at each level, paints the ancestor alone and then its
 * children up to the one that leads to the boundary. Walker does the painting: a subtree without
 * providers goes through one render call, while one that contains a provider is walked child by
 * child so that the provider can draw itself. On the way it records scroll areas and provider
 * generations in the Result, from which BackdropScheduler learns what to watch.
 */
#include "corvelle_ui/glass/BackdropCapture.h"

#include "corvelle_ui/glass/BackdropProvider.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace series {

namespace {

bool gCapturing = false;
quint64 gRenderCalls = 0;

// BackdropProvider is unrelated to QWidget by inheritance, so a run-time cross cast is needed to
// find it on a widget.
BackdropProvider* providerOf(QWidget* widget) { return dynamic_cast<BackdropProvider*>(widget); }

// Looks at descendants of any depth but not at the widget itself, which renderBelow has tested
// before calling this.
bool subtreeHasProvider(QWidget* widget) {
    const auto children = widget->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (providerOf(child) && !child->isHidden())
            return true;
    }
    return false;
}

class Walker {
public:
    Walker(QPainter& painter, QWidget* window, const QRect& rect, BackdropCapture::Result& result)
        : painter_(painter), window_(window), rect_(rect), result_(result) {}

    // The part of `widget` that its ancestors leave visible, in window coordinates,
    // limited to the captured rect.
    QRect visibleRect(QWidget* widget) const {
        // Each step clips to one more ancestor: with a rect of 100 by 100 at the origin, a 50 by
        // 50 widget at (80, 0) keeps 20 by 50.
        QRect r = rect_;
        for (QWidget* w = widget; w && w != window_; w = w->parentWidget())
            r &= QRect(w->mapTo(window_, QPoint()), w->size());
        return r;
    }

    void renderSelf(QWidget* widget, QWidget::RenderFlags flags) {
        const QRect visible = widget == window_ ? (rect_ & window_->rect()) : visibleRect(widget);
        if (visible.isEmpty())
            return;
        const QPoint origin = widget == window_ ? QPoint() : widget->mapTo(window_, QPoint());
        painter_.save();
        painter_.translate(origin);
        // A clipped shadow host's mask leaves out only what it does not paint, and at the
        // capture's small scale it would cut into the soft edges of its shadows.
        if (ShadowRegistration::isClippedHost(widget))
            flags |= QWidget::IgnoreMask;
        widget->render(&painter_, QPoint(), QRegion(visible.translated(-origin)), flags);
        painter_.restore();
        ++gRenderCalls;
    }

    void renderProvider(QWidget* widget, BackdropProvider* provider) {
        const QRect visible = visibleRect(widget);
        // The generation is read before painting, so a change made while the provider paints still
        // differs from the recorded value later.
        result_.providerGenerations.insert(widget, provider->backdropGeneration());
        if (visible.isEmpty())
            return;
        const QPoint origin = widget->mapTo(window_, QPoint());
        const QRect local = visible.translated(-origin);
        painter_.save();
        painter_.translate(origin);
        // paintBackdrop receives the rect only as an argument; the clip is what keeps its drawing
        // out of neighbouring areas.
        painter_.setClipRect(local, Qt::IntersectClip);
        provider->paintBackdrop(painter_, QRectF(local));
        painter_.restore();
        ++gRenderCalls;
    }

    // Needed where a whole subtree is rendered in one call, since the walk then never reaches the
    // scroll areas inside it.
    void noteScrollAreas(QWidget* widget) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            result_.scrollAreas.append(area);
        const auto areas = widget->findChildren<QAbstractScrollArea*>();
        for (QAbstractScrollArea* area : areas)
            result_.scrollAreas.append(area);
    }

    // A widget that lies wholly beneath the boundary.
    void renderBelow(QWidget* widget) {
        // A child that is a window of its own, such as a dialog, is not part of this window's
        // picture.
        if (widget->isHidden() || widget->isWindow() || visibleRect(widget).isEmpty())
            return;
        if (BackdropProvider* provider = providerOf(widget)) {
            renderProvider(widget, provider);
            return;
        }
        const QWidget::RenderFlags background =
            widget->autoFillBackground() ? QWidget::DrawWindowBackground : QWidget::RenderFlags();
        // Without a provider inside, Qt can paint the whole subtree at once. Otherwise the widget
        // is painted alone and its children follow in stacking order, so that a provider is not
        // rendered as an ordinary widget.
        if (!subtreeHasProvider(widget)) {
            noteScrollAreas(widget);
            renderSelf(widget, background | QWidget::DrawChildren);
            return;
        }
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            result_.scrollAreas.append(area);
        renderSelf(widget, background);
        for (QObject* child : widget->children()) {
            if (child->isWidgetType())
                renderBelow(static_cast<QWidget*>(child));
        }
    }

private:
    QPainter& painter_;
    QWidget* window_;
    QRect rect_;
    BackdropCapture::Result& result_;
};

}  // namespace

BackdropCapture::Result BackdropCapture::capture(QWidget* boundary, const QRect& rect, qreal scale) {
    Result result;
    result.rect = rect;
    result.scale = scale;
    // Rounding up covers a partial last pixel: 101 wide at a scale of 0.25 gives 26 pixels. The
    // minimum of 1 keeps the image valid for an empty rect.
    const QSize size(std::max(1, int(std::ceil(rect.width() * scale))),
                     std::max(1, int(std::ceil(rect.height() * scale))));
    result.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    result.image.fill(Qt::transparent);
    // These early returns still hand back a transparent image with rect and scale set. The flag
    // stops a capture from starting inside another.
    if (!boundary || rect.isEmpty() || gCapturing)
        return result;
    QWidget* window = boundary->window();
    if (window == boundary)
        return result;

    // Ancestors of the boundary, the window first, the boundary last.
    QList<QWidget*> chain;
    // Stops at the window, because a window can have a parent widget that belongs to a different
    // window.
    for (QWidget* w = boundary; w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.prepend(w);

    gCapturing = true;
    {
        // The inner block ends the painter before the image is returned.
        QPainter painter(&result.image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Points are shifted first and scaled second: with the rect at (100, 50) and a scale of
        // 0.5, window point (140, 90) lands on pixel (20, 20).
        painter.scale(scale, scale);
        painter.translate(-rect.topLeft());
        Walker walker(painter, window, rect, result);
        for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
            QWidget* ancestor = chain[i];
            QWidget* next = chain[i + 1];
            if (i == 0)
                walker.renderSelf(ancestor, QWidget::DrawWindowBackground);
            else
                walker.renderSelf(ancestor, ancestor->autoFillBackground() ? QWidget::DrawWindowBackground
                                                                           : QWidget::RenderFlags());
            // Children are listed bottom first, so those after the branch that leads to the
            // boundary lie above it and are left out.
            for (QObject* child : ancestor->children()) {
                if (child == next)
                    break;
                if (child->isWidgetType())
                    walker.renderBelow(static_cast<QWidget*>(child));
            }
        }
    }
    gCapturing = false;
    return result;
}

bool BackdropCapture::capturing() { return gCapturing; }

quint64 BackdropCapture::renderCalls() { return gRenderCalls; }

}  // namespace series
