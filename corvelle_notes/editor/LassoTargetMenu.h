#pragma once

// The lasso filter menu (the kinds "ink", "photo", "sticky", "text" and "shape" that a
// lasso selects). The page-object family installs the menu that presents it; an editor
// opens it through open().

#include <functional>

namespace notes {

class EditorScreenState;

class LassoTargetMenu {
public:
    using Presenter = std::function<void(EditorScreenState& editor)>;

    // Replaces the presenter (none: opening shows nothing).
    static void setPresenter(Presenter presenter);
    static void open(EditorScreenState& editor);
};

}  // namespace notes
