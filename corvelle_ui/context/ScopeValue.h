#pragma once

// Inherited values: a widget carries a value for everything inside it, and a widget
// finds the value of the nearest ancestor (itself included) that carries one.
//
//   SeriesScope<FormSheetScope>::provide(sheetContent, {bottomInset});
//   if (auto scope = SeriesScope<FormSheetScope>::of(someChild)) ...
//
// A carried value is a ScopeValue<T>, a QObject child of the carrying widget, so it
// dies with that widget. Dependents connect to its changed() signal.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <type_traits>
#include <utility>

namespace series {

// The non-template part of a carried value: its signal and its type.
class ScopeValueBase : public QObject {
    Q_OBJECT
public:
    ~ScopeValueBase() override;

    std::type_index type() const { return m_type; }
    // The widget that carries the value (its parent, for good: never reparent a value).
    QWidget* carrier() const { return m_carrier; }

    // Whether route hosts take this value over when they capture the scopes of the
    // widget that opened them (ThemeSnapshot).
    virtual bool capturedIntoRoutes() const = 0;
    // A copy of the value that, called with a widget, makes that widget carry it.
    virtual std::function<void(QWidget*)> copy() const = 0;

    // The value of type `type` carried by exactly this widget, or null.
    static ScopeValueBase* on(const QWidget* widget, std::type_index type);
    // Every value that exactly this widget carries, the newest first.
    static QList<ScopeValueBase*> allOn(const QWidget* widget);
    // The nearest value of type `type` on the widget or one of its ancestors, or null.
    static ScopeValueBase* nearest(const QWidget* widget, std::type_index type);

Q_SIGNALS:
    // The value changed. Sent after the new value is in place.
    void changed();

protected:
    ScopeValueBase(QWidget* carrier, std::type_index type);

private:
    QWidget* m_carrier;
    std::type_index m_type;
};

// Whether a scope type is taken into routes by ThemeSnapshot: a type says so with
// `static constexpr bool kCapturedIntoRoutes = true;`.
template <class T>
constexpr bool scopeCapturedIntoRoutes() {
    if constexpr (requires { T::kCapturedIntoRoutes; })
        return T::kCapturedIntoRoutes;
    else
        return false;
}

template <class T>
class ScopeValue final : public ScopeValueBase {
public:
    ScopeValue(QWidget* carrier, T value) : ScopeValueBase(carrier, typeid(T)), m_value(std::move(value)) {}

    const T& value() const { return m_value; }

    // Replaces the value; sends changed() unless the new value equals the old one
    // (types without == always notify).
    void setValue(T value) {
        if constexpr (requires(const T& a, const T& b) { { a == b } -> std::convertible_to<bool>; }) {
            if (m_value == value)
                return;
        }
        m_value = std::move(value);
        Q_EMIT changed();
    }

    bool capturedIntoRoutes() const override { return scopeCapturedIntoRoutes<T>(); }
    std::function<void(QWidget*)> copy() const override;

private:
    T m_value;
};

// Lookup and provision of inherited values of one type.
template <class T>
class SeriesScope {
public:
    // The nearest carried value, or null when no ancestor carries one.
    static ScopeValue<T>* find(const QWidget* widget) {
        return static_cast<ScopeValue<T>*>(ScopeValueBase::nearest(widget, typeid(T)));
    }
    // The value carried by exactly this widget, or null.
    static ScopeValue<T>* on(const QWidget* widget) {
        return static_cast<ScopeValue<T>*>(ScopeValueBase::on(widget, typeid(T)));
    }
    // A copy of the nearest value, or nullopt.
    static std::optional<T> of(const QWidget* widget) {
        if (const ScopeValue<T>* scope = find(widget))
            return scope->value();
        return std::nullopt;
    }
    // The nearest value, or `fallback`.
    static T valueOr(const QWidget* widget, T fallback) {
        if (const ScopeValue<T>* scope = find(widget))
            return scope->value();
        return fallback;
    }
    // Whether the widget lies inside a widget that carries a value of this type.
    static bool inside(const QWidget* widget) { return find(widget) != nullptr; }

    // Makes `widget` carry `value`: sets the value it carries already (notifying its
    // dependents) or creates one.
    static ScopeValue<T>* provide(QWidget* widget, T value) {
        if (ScopeValue<T>* scope = on(widget)) {
            scope->setValue(std::move(value));
            return scope;
        }
        return new ScopeValue<T>(widget, std::move(value));
    }
    // Removes the value that exactly this widget carries.
    static void remove(QWidget* widget) { delete on(widget); }
};

template <class T>
std::function<void(QWidget*)> ScopeValue<T>::copy() const {
    return [value = m_value](QWidget* widget) { SeriesScope<T>::provide(widget, value); };
}

}  // namespace series
