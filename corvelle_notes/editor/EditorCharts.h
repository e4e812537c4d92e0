#pragma once

// What the editor uses of the chart editor: one opener, which the application installs
// (the editor does not reach the writing aids itself). Without an opener a chart object
// offers no chart editing.

#include "model/JsonMap.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace notes {

class EditorCharts {
public:
    // Opens the chart editor for `chart` over `editor`; the future ends with the placed
    // map, or none when the editor was closed without placing.
    using Opener = std::function<QFuture<std::optional<JsonMap>>(QWidget* editor, const JsonMap& chart)>;

    static void setOpener(Opener opener) { opener_() = std::move(opener); }
    static bool available() { return bool(opener_()); }
    static QFuture<std::optional<JsonMap>> open(QWidget* editor, const JsonMap& chart) {
        return opener_()(editor, chart);
    }

private:
    static Opener& opener_() {
        static Opener opener;
        return opener;
    }
};

}  // namespace notes
