#include "corvelle_ui/context/ScopeValue.h"

namespace series {

ScopeValueBase::ScopeValueBase(QWidget* carrier, std::type_index type) : QObject(carrier), m_type(type) {
    // One value per type and carrier: provide() reuses an existing one, so a second one
    // only arises from direct construction, which replaces the first.
    for (QObject* child : carrier->children()) {
        auto* other = qobject_cast<ScopeValueBase*>(child);
        if (other && other != this && other->m_type == type)
            other->deleteLater();
    }
}

ScopeValueBase::~ScopeValueBase() = default;

QWidget* ScopeValueBase::carrier() const { return static_cast<QWidget*>(parent()); }

ScopeValueBase* ScopeValueBase::on(const QWidget* widget, std::type_index type) {
    if (!widget)
        return nullptr;
    // Children in reverse: a replacing value is the newest child.
    const QObjectList& children = widget->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* value = qobject_cast<ScopeValueBase*>(*it);
        if (value && value->m_type == type)
            return value;
    }
    return nullptr;
}

ScopeValueBase* ScopeValueBase::nearest(const QWidget* widget, std::type_index type) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (ScopeValueBase* value = on(w, type))
            return value;
    }
    return nullptr;
}

}  // namespace series
