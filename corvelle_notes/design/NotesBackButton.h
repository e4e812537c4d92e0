#pragma once

// The application's plain back button: a 42-pixel glass button with the rounded left
// chevron, labelled "戻る", that pops its route when the route allows it.

#include "design/GlassButton.h"

namespace notes {

class NotesBackButton : public GlassButton {
    Q_OBJECT
public:
    static constexpr double kExtent = 42;
    static constexpr double kGlyphSize = 28;

    explicit NotesBackButton(QWidget* parent = nullptr);

    // Pops the route holding the button, through its pop guard; nothing when it refuses.
    void goBack();
};

}  // namespace notes
