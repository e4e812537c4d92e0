// The bundled fonts: every one loads, and a text box's font key leads to its family.

#include "shell/NotesFonts.h"

#include <QFont>
#include <QFontInfo>

#include <gtest/gtest.h>

using namespace notes;

// loadBundledFonts() returns the families it registered. The second half asks Qt for a font by the
// key without spaces.
TEST(NotesFonts, TheFiveFontsLoadAndTheirKeysLeadToTheirFamilies) {
    const QStringList families = loadBundledFonts(QStringLiteral(QV_SOURCE_DIR "/assets"));
    for (const char* family : {"Klee One", "Yomogi", "Yusei Magic", "Zen Kurenaido", "Hina Mincho"})
        EXPECT_TRUE(families.contains(QString::fromUtf8(family))) << family;
    for (const auto& [key, family] : {std::pair{"KleeOne", "Klee One"}, std::pair{"YuseiMagic", "Yusei Magic"},
                                      std::pair{"ZenKurenaido", "Zen Kurenaido"}, std::pair{"HinaMincho", "Hina Mincho"}}) {
        QFont font;
        font.setFamilies({QString::fromLatin1(key)});
        // QFontInfo reports the family Qt really picked, not the one asked for. A key that leads
        // nowhere would end in a fallback font and fail here.
        EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(family)) << key;
    }
}
