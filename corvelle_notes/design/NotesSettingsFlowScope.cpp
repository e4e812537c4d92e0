/*
 * Passes a settings flow down the widget tree through the kit's scope for that type; of() gives
 * null both without a scope and when the scope's flow is null.
 */
#include "design/NotesSettingsFlowScope.h"

#include "corvelle_ui/context/KitScopes.h"

namespace notes {

QObject* NotesSettingsFlowScope::of(const QWidget* context) {
    if (auto scope = series::SeriesScope<series::SettingsFlowScope>::of(context))
        return scope->flow.data();
    return nullptr;
}

void NotesSettingsFlowScope::provide(QWidget* carrier, QObject* flow) {
    if (carrier)
        series::SeriesScope<series::SettingsFlowScope>::provide(carrier, series::SettingsFlowScope{flow});
}

}  // namespace notes
