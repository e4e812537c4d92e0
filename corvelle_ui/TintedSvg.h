#pragma once

// Single-colour vector files drawn tinted with one colour, and the parsed-file cache the
// icon views share the code of (each view keeps its own cache).

#include <QHash>
#include <QRgb>
#include <QString>

#include <memory>

class QPainter;
class QRect;
class QSvgRenderer;

namespace series {

// Parsed vector files by path; a missing or invalid file is remembered as null.
class SvgRendererCache {
public:
    std::shared_ptr<QSvgRenderer> rendererFor(const QString& path);
    void clear() { renderers_.clear(); }

private:
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers_;
};

// Draws `svg` into `area`, then gives every painted pixel of `area` the colour `tint`,
// keeping its coverage. Leaves the painter in SourceIn composition.
void paintTintedSvg(QPainter& painter, QSvgRenderer& svg, const QRect& area, QRgb tint);

}  // namespace series
