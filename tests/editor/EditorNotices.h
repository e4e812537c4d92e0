#pragma once

// The texts of the top snack bars shown in a window, for tests of the editor's notices.

#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "design/TopSnackBar.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace notes::testing {

inline QStringList topNotices(QWidget* window) {
    QStringList texts;
    for (series::SeriesOverlayEntry* entry : series::SeriesOverlay::root(window)->entries())
        if (auto* view = qobject_cast<TopSnackBarView*>(entry->widget()))
            if (auto* label = qobject_cast<QLabel*>(view->content()))
                texts << label->text();
    return texts;
}

}  // namespace notes::testing
