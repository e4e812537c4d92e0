/*
 * Matches a window's title bar to the user's light or dark setting on Windows. The setting is read
 * from the registry, turned into a decision and passed to the window manager; a failed read ends
 * the path with no change. Elsewhere the call does nothing.
 */
#include "runner/SystemTheme.h"

#include <QWidget>

#ifdef _WIN32
#include <windows.h>
#include <dwmapi.h>
#endif

namespace quillvane {

std::optional<bool> DarkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme)
        return std::nullopt;
    // 0 gives true; 1 or any other number gives false.
    return *appsUseLightTheme == 0;
}

#ifdef _WIN32
namespace {
std::optional<std::uint32_t> ReadAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type filter makes a value that is not a DWORD fail instead of being misread.
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER,
                                          L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                          L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}
}  // namespace

void ApplySystemTheme(QWidget* window) {
    if (window == nullptr)
        return;
    const std::optional<bool> dark = DarkTitleBarFor(ReadAppsUseLightTheme());
    if (!dark)
        return;
    // The attribute takes a four-byte BOOL, not a C++ bool.
    const BOOL enabled = *dark ? TRUE : FALSE;
    ::DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */,
                            &enabled, sizeof(enabled));
}
#else
void ApplySystemTheme(QWidget*) {}
#endif

}  // namespace quillvane
