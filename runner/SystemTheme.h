#pragma once

#include <cstdint>
#include <optional>

class QWidget;

namespace quillvane {

// The title bar's dark mode for the theme value "AppsUseLightTheme": dark exactly when
// the value is 0; no value (the read failed) leaves the title bar as it is.
std::optional<bool> DarkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);

// Makes the window's title bar follow the system's light or dark theme. Where the
// window manager draws the title bar itself, there is nothing to change.
void ApplySystemTheme(QWidget* window);

}  // namespace quillvane
