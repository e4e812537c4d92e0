/*
 * Builds the text of a desktop entry and works out where it and the program's data belong for the
 * current user. The text is put together in memory, and nothing is written to disk here. Values
 * from outside pass through one of two escapers, one for plain string values and one for command
 * arguments, so that a page name or link cannot break the line format. Both paths start from the
 * same data folder.
 */
#include "runner/DesktopEntry.h"

#include <QDir>
#include <QStandardPaths>

namespace quillvane {

namespace {

QString UserDataHome() {
    // A relative XDG_DATA_HOME is ignored like an empty one, because the result would otherwise
    // depend on the working directory.
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

}  // namespace

// Works in a single pass, so the backslashes it adds are not escaped again. The named escapes are
// tested before the control range, which would drop them. A line break in a name becomes the two
// characters \n and cannot start a new key.
QString DesktopStringValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            continue;
        else
            out += c;
    }
    return out;
}

// Escapes in two layers, first for the quoted argument and then for the string value. For example,
// a $b turns into "a \$b" and leaves as "a \\$b"; one backslash in the input ends up as four.
QString DesktopExecArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs the quotes, or it would vanish from the command line.
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    QString out;
    for (const QChar c : argument) {
        if (c == QLatin1Char('%')) {
            // A launcher reads a single percent sign as the start of a field code, so %20 in a
            // link is written as %%20.
            out += QStringLiteral("%%");
        } else if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                             c == QLatin1Char('\\'))) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            continue;
        } else {
            out += c;
        }
    }
    if (quote)
        out = QLatin1Char('"') + out + QLatin1Char('"');
    // The value as a whole is a string: its backslashes are escaped once more.
    return QString(out).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

QString DesktopEntryText(const QString& program, const QList<DesktopAction>& actions) {
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Version=1.4\n");
    text += QStringLiteral("Name=Quillvane\n");
    text += QStringLiteral("GenericName=Handwritten Notes\n");
    text += QStringLiteral("GenericName[ja]=手書きノート\n");
    text += QStringLiteral("Comment=Handwritten notebooks for pen tablets\n");
    text += QStringLiteral("Comment[ja]=ペンタブレットで書く手書きノート\n");
    // %U is added outside the escaper, which would double its percent sign. The launcher puts the
    // opened links or files there.
    text += QStringLiteral("Exec=") + DesktopExecArgument(program) + QStringLiteral(" %U\n");
    text += QStringLiteral("Icon=quillvane\n");
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("StartupNotify=true\n");
    text += QStringLiteral("StartupWMClass=Quillvane\n");
    text += QStringLiteral("Categories=Office;\n");
    text += QStringLiteral("Keywords=notes;handwriting;pen;PDF;ノート;手書き;\n");
    text += QStringLiteral("MimeType=%1;x-scheme-handler/corvellenotes;x-scheme-handler/corvelle-notes;\n")
                .arg(QString::fromLatin1(kCvLeafMimeType));
    if (!actions.isEmpty()) {
        QStringList ids;
        // Ids come from the position, open-1, open-2 and so on, so actions with equal names stay
        // apart. The group headers below must use the same ids.
        for (qsizetype i = 0; i < actions.size(); ++i)
            ids << QStringLiteral("open-%1").arg(i + 1);
        text += QStringLiteral("Actions=") + ids.join(QLatin1Char(';')) + QStringLiteral(";\n");
        // The groups come after all main keys, because a header ends the group before it.
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const DesktopAction& action = actions[i];
            text += QStringLiteral("\n[Desktop Action %1]\n").arg(ids[i]);
            text += QStringLiteral("Name=") + DesktopStringValue(action.name) + QLatin1Char('\n');
            text += QStringLiteral("Exec=") + DesktopExecArgument(program) + QLatin1Char(' ') +
                    DesktopExecArgument(action.link) + QLatin1Char('\n');
            text += QStringLiteral("Icon=") +
                    DesktopStringValue(action.icon.isEmpty() ? QStringLiteral("quillvane") : action.icon) +
                    QLatin1Char('\n');
        }
    }
    return text;
}

QString UserDesktopEntryPath() {
    return UserDataHome() + QStringLiteral("/applications/") + QString::fromLatin1(kDesktopEntryName);
}

QString UserProgramDataPath() { return UserDataHome() + QStringLiteral("/quillvane"); }

}  // namespace quillvane
