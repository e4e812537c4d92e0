#include "corvelle_ui/context/ScopeValue.h"

#include <QHash>
#include <QVarLengthArray>

namespace series {

namespace {

// The values each carrier holds, so that a lookup costs one hash probe per ancestor
// instead of a scan of every ancestor's children. UI thread only, like the widgets.
using Carried = QVarLengthArray<ScopeValueBase*, 2>;
QHash<const QWidget*, Carried>& registry() {
    static QHash<const QWidget*, Carried> values;
    return values;
}

}  // namespace

ScopeValueBase::ScopeValueBase(QWidget* carrier, std::type_index type)
    : QObject(carrier), m_carrier(carrier), m_type(type) {
    Carried& carried = registry()[carrier];
    // One value per type and carrier: provide() reuses an existing one, so a second one
    // only arises from direct construction, which replaces the first.
    for (ScopeValueBase* other : carried) {
        if (other->m_type == type)
            other->deleteLater();
    }
    carried.append(this);
}

ScopeValueBase::~ScopeValueBase() {
    auto it = registry().find(m_carrier);
    if (it == registry().end())
        return;
    it->removeAll(this);
    if (it->isEmpty())
        registry().erase(it);
}

ScopeValueBase* ScopeValueBase::on(const QWidget* widget, std::type_index type) {
    if (!widget)
        return nullptr;
    const auto it = registry().constFind(widget);
    if (it == registry().constEnd())
        return nullptr;
    // The newest first: a replacing value wins until the replaced one is gone.
    for (auto value = it->crbegin(); value != it->crend(); ++value) {
        if ((*value)->m_type == type)
            return *value;
    }
    return nullptr;
}

QList<ScopeValueBase*> ScopeValueBase::allOn(const QWidget* widget) {
    QList<ScopeValueBase*> values;
    const auto it = registry().constFind(widget);
    if (it != registry().constEnd()) {
        for (auto value = it->crbegin(); value != it->crend(); ++value)
            values.append(*value);
    }
    return values;
}

ScopeValueBase* ScopeValueBase::nearest(const QWidget* widget, std::type_index type) {
    if (registry().isEmpty())
        return nullptr;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (ScopeValueBase* value = on(w, type))
            return value;
    }
    return nullptr;
}

}  // namespace series
