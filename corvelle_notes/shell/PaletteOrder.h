#pragma once

#include <QList>
#include <QtGlobal>

namespace notes {

// Orders palette colours for a grid of six columns: duplicates removed, the six least
// saturated colours first (darkest first), then rows that take one colour from each of
// six hue groups, each group darkest first. Fewer than 12 colours are only sorted by
// saturation. Every sort is stable.
QList<quint32> gradientPaletteOrder(const QList<quint32>& colors);

}  // namespace notes
