#pragma once

#include "corvelle_ui/Theme.h"

class QWidget;

namespace series {

// The theme in force for a view (Theme::of) without a copy, for views that look it up
// while they paint. Valid until a theme is installed on or removed from the widget it
// came from.
const Theme& themeRef(const QWidget* widget);

}  // namespace series
