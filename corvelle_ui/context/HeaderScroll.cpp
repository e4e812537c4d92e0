/*
 * Shares a sheet's scroll fraction as one observable that widgets below the surface find through
 * the scope and watch for changes.
 */
#include "corvelle_ui/context/HeaderScroll.h"

#include <algorithm>
#include <cmath>

namespace series {

void ObservableReal::setValue(double value) {
    // NaN never equals itself, so without the second test every repeated NaN would emit.
    if (value == m_value || (std::isnan(value) && std::isnan(m_value)))
        return;
    m_value = value;
    Q_EMIT changed(value);
}

ObservableReal* SeriesHeaderScroll::of(const QWidget* widget) {
    if (auto scope = SeriesScope<HeaderScrollScope>::of(widget))
        return scope->fraction.data();
    return nullptr;
}

double SeriesHeaderScroll::fractionFor(double offset) {
    // NaN gives 0 here, while clamp would pass it on; offset 12 gives 0.5.
    if (!std::isfinite(offset))
        return offset > 0 ? 1.0 : 0.0;
    return std::clamp(offset / 24.0, 0.0, 1.0);
}

ObservableReal* SeriesHeaderScroll::provide(QWidget* surface) {
    auto* fraction = new ObservableReal(0, surface);
    SeriesScope<HeaderScrollScope>::provide(surface, HeaderScrollScope{fraction});
    return fraction;
}

void SeriesHeaderScroll::capture(const QWidget* from, QWidget* onto) {
    // Both scopes point at one object, which its first surface still owns.
    if (ObservableReal* fraction = of(from))
        SeriesScope<HeaderScrollScope>::provide(onto, HeaderScrollScope{fraction});
}

}  // namespace series
