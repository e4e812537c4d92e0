/*
 * Loads vector files once per path and recolours their drawing with a single tint.
 */
#include "corvelle_ui/TintedSvg.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace series {

std::shared_ptr<QSvgRenderer> SvgRendererCache::rendererFor(const QString& path) {
    if (const auto found = renderers_.constFind(path); found != renderers_.constEnd())
        return found.value();
    std::shared_ptr<QSvgRenderer> renderer;
    if (QFile::exists(path)) {
        auto candidate = std::make_shared<QSvgRenderer>(path);
        if (candidate->isValid())
            renderer = std::move(candidate);
    }
    // Failures are stored too, so a file added later is found only after clear().
    renderers_.insert(path, renderer);
    return renderer;
}

void paintTintedSvg(QPainter& painter, QSvgRenderer& svg, const QRect& area, QRgb tint) {
    svg.render(&painter, QRectF(area));
    // SourceIn scales the tint by the alpha already there, so anything painted in the area
    // beforehand is tinted too.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(area, QColor::fromRgba(tint));
}

}  // namespace series
