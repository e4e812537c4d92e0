#pragma once

// The header scroll fraction: how far the direct scroller of a sheet's content has
// scrolled, as 0..1 (offset / 24). Frosted headers read it through the scope.

#include "corvelle_ui/context/ScopeValue.h"

namespace series {

// An observable real.
class ObservableReal : public QObject {
    Q_OBJECT
public:
    explicit ObservableReal(double value = 0, QObject* parent = nullptr) : QObject(parent), m_value(value) {}
    double value() const { return m_value; }
    void setValue(double value);

Q_SIGNALS:
    void changed(double value);

private:
    double m_value;
};

struct HeaderScrollScope {
    QPointer<ObservableReal> fraction;
    bool operator==(const HeaderScrollScope&) const = default;
};

class SeriesHeaderScroll {
public:
    // The fraction the widget's nearest header scroll scope carries, or null.
    static ObservableReal* of(const QWidget* widget);
    // The fraction for a scroll offset in pixels: offset / 24 clamped to 0..1.
    static double fractionFor(double offset);
    // Makes `surface` carry a new fraction (0), owned by the surface.
    static ObservableReal* provide(QWidget* surface);
    // When `from` lies under a header scroll scope, makes `onto` carry the same
    // fraction (content moved elsewhere keeps frosting with the sheet); else nothing.
    static void capture(const QWidget* from, QWidget* onto);
};

}  // namespace series
