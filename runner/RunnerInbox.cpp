/*
 * Sorts arguments from outside by kind and keeps them until the plug-ins fetch them. The receive
 * method fills the queues first and signals afterwards, so a listener finds the whole batch
 * waiting. Documents stay until acknowledged by id, shortcut links leave as they are taken, and
 * application links overwrite the latest one.
 */
#include "runner/RunnerInbox.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace quillvane {

namespace {

// A URL scheme as RFC 3986 has it, of two characters or more (so that "C:" stays a path).
bool HasScheme(const QString& argument) {
    // At least one more character must follow the first letter: "C:/a.txt" does not match,
    // "mailto:x" does.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(argument).hasMatch();
}

}  // namespace

ArgumentKind ArgumentKindOf(const QString& argument) {
    // A lone "-" has size 1, so it passes this test and ends as a file name.
    if (argument.isEmpty() || (argument.startsWith(QLatin1Char('-')) && argument.size() > 1))
        return ArgumentKind::Ignored;
    // Tested before HasScheme, which "file:" would also satisfy; the URL would then end as an
    // application link.
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        // Only files of this machine: no other host, as a file manager hands them over.
        const QUrl url(argument);
        const bool here = url.host().isEmpty() || url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
        return url.isValid() && here ? ArgumentKind::File : ArgumentKind::Ignored;
    }
    if (!HasScheme(argument))
        return ArgumentKind::File;
    const QUrl url(argument);
    if (url.scheme().compare(QLatin1String("corvellenotes"), Qt::CaseInsensitive) == 0)
        return url.host().compare(QLatin1String("device-login"), Qt::CaseInsensitive) == 0 ? ArgumentKind::AppLink
                                                                                          : ArgumentKind::ShortcutLink;
    return ArgumentKind::AppLink;
}

RunnerInbox& RunnerInbox::instance() {
    // Deliberately not deleted, so the reference stays valid while other static objects are torn
    // down at exit.
    static RunnerInbox* inbox = new RunnerInbox();
    return *inbox;
}

void RunnerInbox::receive(const QStringList& arguments, const QString& workingDirectory, bool atStart) {
    bool documents = false;
    bool shortcuts = false;
    QStringList links;
    for (const QString& argument : arguments) {
        switch (ArgumentKindOf(argument)) {
        case ArgumentKind::File: {
            const QString path = argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                                     ? QUrl(argument).toLocalFile()
                                     : QDir(workingDirectory).absoluteFilePath(argument);
            // The counter runs on even after clear(), so an id is not given twice and a late
            // acknowledge cannot remove a newer document.
            documents_.append(Document{QStringLiteral("document-") + QString::number(nextId_++),
                                       QDir::cleanPath(path)});
            documents = true;
            break;
        }
        case ArgumentKind::ShortcutLink:
            shortcutLinks_.append(argument);
            shortcuts = true;
            break;
        case ArgumentKind::AppLink:
            if (atStart && !initialAppLink_)
                initialAppLink_ = argument;
            latestAppLink_ = argument;
            links.append(argument);
            break;
        case ArgumentKind::Ignored:
            break;
        }
    }
    // One signal covers the batch: three files give three queue entries but a single
    // documentArrived, so listeners must read the whole queue.
    if (documents)
        Q_EMIT documentArrived();
    if (shortcuts)
        Q_EMIT shortcutArrived();
    // Start links are not signalled; they are read through initialAppLink and latestAppLink.
    if (!atStart)
        for (const QString& link : std::as_const(links))
            Q_EMIT appLinkArrived(link);
}

bool RunnerInbox::acknowledge(const QString& id) {
    for (qsizetype i = 0; i < documents_.size(); ++i) {
        if (documents_[i].id == id) {
            documents_.removeAt(i);
            return true;
        }
    }
    return false;
}

std::optional<QString> RunnerInbox::takeShortcutLink() {
    if (shortcutLinks_.isEmpty())
        return std::nullopt;
    return shortcutLinks_.takeFirst();
}

void RunnerInbox::clear() {
    documents_.clear();
    shortcutLinks_.clear();
    initialAppLink_.reset();
    latestAppLink_.reset();
}

}  // namespace quillvane
