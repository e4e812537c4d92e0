/*
 * Reads the preferences file and replaces it atomically, first moving aside a file that is not a
 * preferences document. The writer remembers the path it has checked, so the old content is
 * examined once per path and later writes go straight to the replacement.
 */
#include "shell/AppearanceFile.h"

#include "model/AtomicFile.h"
#include "shell/AppearanceValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace notes {

namespace {

QString filePathIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kAppearanceFileName));
}

}  // namespace

AppearanceFileText readAppearanceFile(const QString& folder) {
    AppearanceFileText result;
    QFile file(filePathIn(folder));
    if (!file.exists())
        return result;
    // Set before opening, so a file that is there but cannot be opened differs from a missing one.
    result.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        result.readFailed = true;
        return result;
    }
    result.text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        result.readFailed = true;
    return result;
}

QString AppearanceFileWriter::asideName(int attempt) {
    if (attempt <= 1)
        return QStringLiteral("notes_appearance.unreadable.json");
    return QStringLiteral("notes_appearance.unreadable-%1.json").arg(attempt);
}

bool AppearanceFileWriter::keepAsideIfUnreadable(const QString& path, QString* error) {
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read ") + path;
        return false;
    }
    const QByteArray text = file.readAll();
    file.close();
    // An empty file holds nothing to keep and may be replaced directly.
    if (text.isEmpty() || isAppearanceDocument(text))
        return true;
    const QDir folder = QFileInfo(path).dir();
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString aside = folder.filePath(asideName(attempt));
        // Names already taken are skipped, so earlier copies stay: with the plain name in use,
        // attempt 2 tries "notes_appearance.unreadable-2.json". A failed rename ends the loop, as
        // another name is not tried for it.
        if (QFileInfo::exists(aside))
            continue;
        if (QFile::rename(path, aside))
            return true;
        break;
    }
    if (error)
        *error = QStringLiteral("cannot keep the unreadable preferences file aside: ") + path;
    return false;
}

bool AppearanceFileWriter::write(const QString& folder, const QByteArray& text, QString* error) {
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create the folder ") + folder;
        return false;
    }
    const QString path = filePathIn(folder);
    if (checkedPath_ != path) {
        if (!keepAsideIfUnreadable(path, error))
            return false;
        // Remembered only after the check succeeded; after a failure nothing is written and the
        // next call checks again.
        checkedPath_ = path;
    }
    return writeFileAtomically(path, text, error);
}

}  // namespace notes
