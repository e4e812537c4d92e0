/*
 * Registers the bundled font files with Qt and puts together the family list of the interface
 * font. The loader keeps a process-wide table of the files it has seen, guarded by a mutex; the
 * interface functions work on the application's font.
 */
#include "shell/NotesFonts.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>

namespace notes {

QStringList loadBundledFonts(const QString& assetsFolder) {
    // Each file is added once per process, whoever asks (the start runs in a worker).
    static QMutex mutex;
    static QHash<QString, QStringList> loaded;
    QStringList families;
    const QDir dir(assetsFolder + QStringLiteral("/fonts"));
    for (const QString& file : dir.entryList({QStringLiteral("*.woff"), QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                                             QDir::Files, QDir::Name)) {
        // The absolute path is the key of the table, so one folder named in two relative ways is
        // still loaded once.
        const QString path = dir.absoluteFilePath(file);
        QMutexLocker lock(&mutex);
        auto it = loaded.find(path);
        if (it == loaded.end()) {
            const int id = QFontDatabase::addApplicationFont(path);
            // A file that Qt refuses is stored with an empty list, so it adds no family and is not
            // tried again.
            it = loaded.insert(path, id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList());
            // Text boxes name a bundled font by its family without spaces ("KleeOne"):
            // the name leads to the family.
            for (const QString& family : std::as_const(*it)) {
                QString key = family;
                key.remove(QLatin1Char(' '));
                // A name without spaces needs no substitution, and one that already has
                // substitutes keeps them.
                if (key != family && QFont::substitutes(key).isEmpty())
                    QFont::insertSubstitution(key, family);
            }
        }
        families += *it;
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
    // Applying this twice does not grow the list: the first family is read back as the base and
    // the others are added anew.
    font.setFamilies(interfaceFontFamilies());
    QApplication::setFont(font);
}

}  // namespace notes
