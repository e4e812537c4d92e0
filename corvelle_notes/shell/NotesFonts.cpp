#include "shell/NotesFonts.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>

namespace notes {

QStringList loadBundledFonts(const QString& assetsFolder) {
    QStringList families;
    const QDir dir(assetsFolder + QStringLiteral("/fonts"));
    for (const QString& file : dir.entryList({QStringLiteral("*.woff"), QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                                             QDir::Files, QDir::Name)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id >= 0)
            families += QFontDatabase::applicationFontFamilies(id);
    }
    return families;
}

QStringList interfaceFontFamilies() {
    QStringList families{QApplication::font().families().value(0, QApplication::font().family())};
    for (const char* family : {"Noto Sans CJK JP", "Noto Sans JP", "IPAexGothic", "IPAGothic"}) {
        const QString name = QString::fromLatin1(family);
        if (QFontDatabase::hasFamily(name) && !families.contains(name))
            families << name;
    }
    return families;
}

void applyInterfaceFont() {
    QFont font = QApplication::font();
    font.setFamilies(interfaceFontFamilies());
    QApplication::setFont(font);
}

}  // namespace notes
