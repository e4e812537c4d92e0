#pragma once

// The application's fonts: the five bundled handwriting fonts (assets/fonts, under
// their OFL licences) for note content, and for the interface text the platform's
// font followed by a Japanese sans-serif font of the system (Noto Sans CJK JP, found
// through fontconfig), so that Japanese text never falls back glyph by glyph to a
// handwriting font.

#include <QString>
#include <QStringList>

namespace notes {

// Loads every bundled font file (each once per process); answers the families.
QStringList loadBundledFonts(const QString& assetsFolder);

// The interface font's families, first to last, of those installed.
QStringList interfaceFontFamilies();
// Sets them as the application's font.
void applyInterfaceFont();

}  // namespace notes
