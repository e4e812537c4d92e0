#pragma once

// The press feedback of the application's glass controls: the kit's press feedback at
// the usual strength, reacting only while enabled.

#include "corvelle_ui/controls/SeriesNotesPress.h"

namespace notes {

class SoftGlassPress : public series::SeriesNotesPress {
    Q_OBJECT
public:
    explicit SoftGlassPress(QWidget* child = nullptr, bool enabled = true, QWidget* parent = nullptr);
};

}  // namespace notes
