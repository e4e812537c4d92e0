/*
 * Orders colours by running stable sorts over their HSV values, first on the whole list and then
 * on the slices cut from it, so earlier orders survive as tie-breakers.
 */
#include "shell/PaletteOrder.h"

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

struct Hsv {
    double hue;
    double saturation;
    double value;
};

// Hue is in degrees from 0 to below 360, the other two lie in 0 to 1. The top byte is ignored, so
// colours that differ only there tie in every sort. Greys and black get hue 0.
Hsv hsvOf(quint32 color) {
    const double r = ((color >> 16) & 0xFF) / 255.0;
    const double g = ((color >> 8) & 0xFF) / 255.0;
    const double b = (color & 0xFF) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double chroma = max - min;
    double hue = 0.0;
    if (chroma > 0.0) {
        if (max == r)
            hue = 60.0 * std::fmod((g - b) / chroma, 6.0);
        else if (max == g)
            hue = 60.0 * ((b - r) / chroma + 2.0);
        else
            hue = 60.0 * ((r - g) / chroma + 4.0);
        // Reds that lean to blue come out negative: 0xFF0080 gives about -30 and becomes 330.
        if (hue < 0.0)
            hue += 360.0;
        if (hue >= 360.0)
            hue -= 360.0;
    }
    return {hue, max == 0.0 ? 0.0 : chroma / max, max};
}

template <typename Key>
void sortBy(QList<quint32>& list, Key key) {
    std::stable_sort(list.begin(), list.end(), [&](quint32 a, quint32 b) { return key(hsvOf(a)) < key(hsvOf(b)); });
}

}  // namespace

QList<quint32> gradientPaletteOrder(const QList<quint32>& colors) {
    QList<quint32> unique;
    for (quint32 c : colors)
        if (!unique.contains(c))
            unique << c;
    sortBy(unique, [](const Hsv& h) { return h.saturation; });
    // From here on there are six neutrals and at least six other colours.
    if (unique.size() < 12)
        return unique;

    QList<quint32> neutral = unique.mid(0, 6);
    sortBy(neutral, [](const Hsv& h) { return h.value; });
    QList<quint32> rest = unique.mid(6);
    sortBy(rest, [](const Hsv& h) { return h.hue; });
    const qsizetype n = rest.size();
    // Rounds up: 14 remaining colours give 3 rows and groups of 3, 3, 3, 3, 2 and 0. The clamps
    // below keep the start and length of the late groups in range.
    const qsizetype rows = (n + 5) / 6;
    QList<QList<quint32>> groups;
    for (qsizetype g = 0; g < 6; ++g) {
        QList<quint32> group = rest.mid(std::min(g * rows, n), std::max<qsizetype>(0, std::min(rows, n - g * rows)));
        sortBy(group, [](const Hsv& h) { return h.value; });
        groups << group;
    }
    QList<quint32> result = neutral;
    for (qsizetype i = 0; i < rows; ++i)
        for (const QList<quint32>& group : groups)
            if (i < group.size())
                result << group[i];
    return result;
}

}  // namespace notes
