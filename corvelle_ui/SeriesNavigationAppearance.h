#pragma once

#include <optional>

class QWidget;

namespace series {

// Theme extension: whether navigation controls stand on a dark surface. Glass
// foregrounds install one with the darkness of their backdrop.
struct SeriesNavigationAppearance {
    std::optional<bool> dark;

    // The nearest installed value when it is set, else whether the view's theme is dark.
    static bool darkOf(const QWidget* widget);

    bool operator==(const SeriesNavigationAppearance&) const = default;
};

}  // namespace series
