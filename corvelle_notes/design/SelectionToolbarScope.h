#pragma once

class QWidget;

namespace notes {

// Marks the content of the editor's selection toolbar. It carries no data; controls only
// ask whether they lie inside one (selection surfaces then draw nothing of their own).
struct SelectionToolbarScope {
    bool operator==(const SelectionToolbarScope&) const = default;

    // Puts the marker on `widget`, for everything inside it.
    static void mark(QWidget* widget);
    static void unmark(QWidget* widget);
    static bool inside(const QWidget* widget);
};

}  // namespace notes
