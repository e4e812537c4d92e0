#pragma once

#include <QString>
#include <QStringView>

namespace notes {

// How a stroke's line is laid out, read once from its stored pattern name: "solid";
// dashes ("fine" short ones, "coarse" long ones, any other name long ones as well, though
// such a stroke is never cached in pieces while written); waves ("wave", or "wave:"
// followed by the wavelength in logical pixels); and "outline:..." for filled regions,
// painted elsewhere. Names exist only where strokes and pens are read and written.
enum class LineMode { solid, fine, coarse, dashes, wave, outline };

struct LineStyle {
    LineMode mode = LineMode::solid;
    // The wavelength of a wave (see waveLengthOf); 24 for every other mode.
    double waveLength = 24;
    bool operator==(const LineStyle&) const = default;
};

// The style of a stored pattern name.
LineStyle lineStyleOf(QStringView pattern);
// The pattern name a style is stored with: "solid", "fine", "coarse", "dash", "wave:"
// followed by the wavelength in its shortest form ("wave:24", "wave:37.5"), "outline:"
// (an outline's colour and ratio are not part of the style). lineStyleOf reads it back as
// the same style.
QString lineStyleName(const LineStyle& style);

// The wavelength of a wave pattern: the number after the last ":" (spaces around it
// allowed), 24 when there is no finite number there, within 8..100. The one reader of
// the pattern for every painter and bounds: the stroke being written, the committed
// stroke, its render bounds and the page painter's cull must agree, or the live stroke
// differs from the committed one and the bounds clip it.
double waveLengthOf(QStringView pattern);
// The wavelength a wave keeps of a length: within 8..100, 24 for a length that is not
// finite.
double boundedWaveLength(double length);

}  // namespace notes
