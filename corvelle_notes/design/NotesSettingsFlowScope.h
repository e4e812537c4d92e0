#pragma once

class QObject;
class QWidget;

namespace notes {

// The marker a settings flow puts around its pages, so that pages and headers inside it
// reach the flow.
class NotesSettingsFlowScope {
public:
    // The nearest settings flow around the context, or null.
    static QObject* of(const QWidget* context);
    static bool inside(const QWidget* context) { return of(context) != nullptr; }
    // Makes `carrier` carry the flow for everything inside it.
    static void provide(QWidget* carrier, QObject* flow);
};

}  // namespace notes
