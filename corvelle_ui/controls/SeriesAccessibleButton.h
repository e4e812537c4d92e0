#pragma once

// How composite glass buttons present themselves to assistive technology: one button
// node, named by its label, enabled only when it has an action, whose press runs that
// action; the widgets inside it are not announced.

class QWidget;
class QString;

#include <functional>

namespace series {

class SeriesAccessibleButton {
public:
    // A bool property that makes the button a switch (checkable, checked while true).
    static constexpr const char* checkedProperty = "seriesChecked";

    // Makes `widget` one accessible button. `press` runs on the press action; `enabled`
    // tells whether it has an action now.
    static void attach(QWidget* widget, std::function<bool()> enabled, std::function<void()> press);
    // Whether the widget is presented as one button.
    static bool isAttached(const QWidget* widget);
};

}  // namespace series
