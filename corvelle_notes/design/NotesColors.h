#pragma once

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/GlassGradient.h"
#include "corvelle_ui/Theme.h"

class QWidget;

namespace notes {

// The application's colours: its scheme, the dark-theme adjustments and the look of
// text fields.
class NotesColors {
public:
    // The kit's scheme; in dark the surfaces go to neutral greys and black.
    static series::ColorScheme scheme(series::Brightness brightness);
    // A light theme unchanged; a dark one with white text, icons and control foregrounds.
    static series::Theme theme(const series::Theme& theme);
    // The filled, rounded text-field look over a scheme.
    static series::InputDecorationTheme fields(const series::ColorScheme& scheme);
    // White on a dark theme, else the theme's primary colour.
    static QRgb accent(const QWidget* context);
};

// The application's glass background: the kit's glass gradient.
series::GlassGradient notesGlassGradient(bool dark, bool neutral = false);

}  // namespace notes
