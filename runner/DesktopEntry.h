#pragma once

// The program's desktop entry ("quillvane.desktop"): the launcher's record of the
// program, the note files and links it opens, and, as desktop actions, the shortcuts to
// recently used pages that the application publishes.

#include <QList>
#include <QString>

namespace quillvane {

struct DesktopAction {
    QString name;  // shown in the launcher's menu
    QString link;  // what the program is started with
    QString icon;  // an icon name or an absolute path; empty: the program's icon
};

// The file name of the entry and of the shared-mime-info package.
inline constexpr const char* kDesktopEntryName = "quillvane.desktop";
inline constexpr const char* kCvLeafMimeType = "application/vnd.corvelle.cvleaf";

// The whole entry for the program at `program`, with the actions.
QString DesktopEntryText(const QString& program, const QList<DesktopAction>& actions = {});

// One argument of an Exec line: quoted when it holds a reserved character, with the
// characters that stay special inside quotes escaped, and "%" doubled.
QString DesktopExecArgument(const QString& argument);

// A value of a string key: control characters dropped, backslashes, line breaks and tabs
// escaped.
QString DesktopStringValue(const QString& value);

// The user's entry: "applications/quillvane.desktop" in the user's data folder
// (XDG_DATA_HOME, else ~/.local/share).
QString UserDesktopEntryPath();
// The user's data folder of the program ("quillvane" in XDG_DATA_HOME).
QString UserProgramDataPath();

}  // namespace quillvane
