/*
 * Translates between stored pattern names and LineStyle values. A wave's wavelength passes from
 * waveLengthOf through boundedWaveLength, so a style read from a name holds a finite wavelength
 * within 8..100.
 */
#include "model/LineStyle.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace notes {

LineStyle lineStyleOf(QStringView pattern) {
    if (pattern == u"solid")
        return {};
    if (pattern.startsWith(u"outline:"))
        return {.mode = LineMode::outline};
    if (pattern.startsWith(u"wave"))
        return {.mode = LineMode::wave, .waveLength = waveLengthOf(pattern)};
    if (pattern == u"fine")
        return {.mode = LineMode::fine};
    if (pattern == u"coarse")
        return {.mode = LineMode::coarse};
    return {.mode = LineMode::dashes};
}

QString lineStyleName(const LineStyle& style) {
    switch (style.mode) {
    case LineMode::solid:
        return QStringLiteral("solid");
    case LineMode::fine:
        return QStringLiteral("fine");
    case LineMode::coarse:
        return QStringLiteral("coarse");
    case LineMode::dashes:
        return QStringLiteral("dash");
    case LineMode::wave:
        return QStringLiteral("wave:") + QString::number(style.waveLength);
    case LineMode::outline:
        return QStringLiteral("outline:");
    }
    return QStringLiteral("solid");
}

double waveLengthOf(QStringView pattern) {
    const qsizetype colon = pattern.lastIndexOf(u':');
    double wavelength = 24.0;
    if (colon >= 0) {
        bool ok = false;
        const double parsed = pattern.mid(colon + 1).toString().trimmed().toDouble(&ok);
        if (ok)
            wavelength = parsed;
    }
    return boundedWaveLength(wavelength);
}

// The finite check comes first because std::clamp would let NaN through and would turn infinity
// into 100 instead of 24.
double boundedWaveLength(double length) { return std::isfinite(length) ? std::clamp(length, 8.0, 100.0) : 24.0; }

}  // namespace notes
