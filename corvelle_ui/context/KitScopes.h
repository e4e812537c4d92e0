#pragma once

// Small inherited markers that the kit's sheets, settings flow, popovers and tap
// regions put around their content.

#include "corvelle_ui/context/ScopeValue.h"

#include <QString>

#include <optional>

namespace series {

// Around the content of every form sheet. The phone sheet carries the bottom
// safe-area padding of its own context; the wide dialog carries none.
struct FormSheetScope {
    std::optional<double> bottomInset;
    bool operator==(const FormSheetScope&) const = default;

    // Whether the widget lies inside a form sheet.
    static bool inside(const QWidget* widget);
    // The nearest scope's bottom inset, else the bottom padding of the widget's media.
    static double bottomInsetOf(const QWidget* widget);
};

// Put by a sheet's drag surface around its content; the drag header finds the
// surface through it.
struct SheetDragScope {
    QPointer<QWidget> surface;
    bool dismissible = true;
    bool operator==(const SheetDragScope&) const = default;
};

// Around the pages of a settings flow, so that they reach the flow.
struct SettingsFlowScope {
    QPointer<QObject> flow;
    bool operator==(const SettingsFlowScope&) const = default;
};

// Marks the content of a tool popover.
struct ToolPopoverScope {
    QPointer<QObject> popover;
    bool operator==(const ToolPopoverScope&) const = default;

    static bool inside(const QWidget* widget) { return SeriesScope<ToolPopoverScope>::inside(widget); }
};

// Marks a subtree as part of a tap region group ("note-text-edit"): a press inside any
// member of the group does not count as outside the group.
struct TapRegionScope {
    QString group;
    bool operator==(const TapRegionScope&) const = default;

    // Whether `widget` or one of its ancestors belongs to `group`.
    static bool inGroup(const QWidget* widget, const QString& group);
};

}  // namespace series
