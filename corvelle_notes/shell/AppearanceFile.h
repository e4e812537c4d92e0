#pragma once

#include <QByteArray>
#include <QString>

namespace notes {

// The preferences file in the application-support folder.
inline constexpr char kAppearanceFileName[] = "notes_appearance.json";

struct AppearanceFileText {
    bool exists = false;
    bool readFailed = false;
    QByteArray text;
};

// Reads the preferences file of a folder; a missing file is not a failure.
AppearanceFileText readAppearanceFile(const QString& folder);

// Writes the preferences file of a folder, one call after another on one thread.
// Before it first replaces a file that holds no preferences (not a JSON object), it
// renames that file aside as "notes_appearance.unreadable.json" (or with a number
// when that name is taken), so nothing the user had is lost by saving defaults over it.
class AppearanceFileWriter {
public:
    bool write(const QString& folder, const QByteArray& text, QString* error);

    // The name a file that holds no preferences is kept under, in the same folder.
    static QString asideName(int attempt);

private:
    bool keepAsideIfUnreadable(const QString& path, QString* error);

    QString checkedPath_;
};

}  // namespace notes
