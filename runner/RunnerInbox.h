#pragma once

// What the program receives from outside: its start arguments and those a later start
// hands over (SingleInstance). Each argument goes by its kind: note files to the queue of
// received documents, shortcut links ("corvellenotes:…", device-login links excepted)
// to the queue of chosen shortcuts, every other link to the application's link stream.
// The plug-ins read the queues and tell the application about every arrival.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillvane {

enum class ArgumentKind { File, ShortcutLink, AppLink, Ignored };

// The kind of one argument: empty arguments and options ("-x") are ignored; "file:" URLs
// and anything without a URL scheme are files; "corvellenotes:" links are shortcut links
// except "corvellenotes://device-login/…"; every other link is an application link.
ArgumentKind ArgumentKindOf(const QString& argument);

class RunnerInbox : public QObject {
    Q_OBJECT
public:
    struct Document {
        QString id;
        QString path;  // absolute
    };

    // The one inbox of the process.
    static RunnerInbox& instance();

    // Sorts the arguments into the queues; relative file paths are taken from
    // `workingDirectory`. `atStart` marks the program's own arguments: their first
    // application link is the start link.
    void receive(const QStringList& arguments, const QString& workingDirectory, bool atStart);

    // Received documents, oldest first, until acknowledged.
    const QList<Document>& documents() const { return documents_; }
    // Removes the document; false when no document has the id.
    bool acknowledge(const QString& id);

    // Takes the oldest chosen shortcut link, if any.
    std::optional<QString> takeShortcutLink();
    qsizetype pendingShortcutLinks() const { return shortcutLinks_.size(); }

    // The first application link among the start arguments, and the latest one received.
    std::optional<QString> initialAppLink() const { return initialAppLink_; }
    std::optional<QString> latestAppLink() const { return latestAppLink_; }

    // Empties everything, for tests.
    void clear();

Q_SIGNALS:
    void documentArrived();
    void shortcutArrived();
    void appLinkArrived(const QString& link);
    // A later start handed its arguments over: the window comes to the front.
    void activationRequested();

private:
    RunnerInbox() = default;

    QList<Document> documents_;
    QStringList shortcutLinks_;
    std::optional<QString> initialAppLink_;
    std::optional<QString> latestAppLink_;
    quint64 nextId_ = 1;
};

}  // namespace quillvane
