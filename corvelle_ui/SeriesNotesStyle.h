#pragma once

class QWidget;

namespace series {

// Theme extension that kit surfaces look up. The application never installs one, so
// kit surfaces always take their tinted look.
struct SeriesNotesStyle {
    bool neutral = false;

    // Looks the extension up and answers false in every case.
    static bool neutralOf(const QWidget* widget);

    bool operator==(const SeriesNotesStyle&) const = default;
};

}  // namespace series
