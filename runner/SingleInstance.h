#pragma once

// One running program per user. The first start listens on a local socket in the user's
// runtime folder; a later start finds it, sends its working folder and arguments, waits
// for the receipt and ends. The check runs under a lock file beside the socket, so that
// two starts at the same moment end with one server, and a socket left behind by a
// program that died is removed before listening anew.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;

namespace quillvane {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket of this user: "quillvane-instance" in the runtime folder.
    static QString DefaultSocketPath();

    explicit SingleInstance(QString socketPath = DefaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Outcome {
        Primary,    // this program listens now
        HandedOver, // a running program took the arguments
        Alone,      // neither worked: this program runs without the check
    };
    // Hands the arguments to a running program, or becomes the one that listens.
    Outcome Start(const QStringList& arguments, const QString& workingDirectory);

    bool listening() const;

Q_SIGNALS:
    // A later start's arguments arrived (on the listening program).
    void argumentsReceived(const QStringList& arguments, const QString& workingDirectory);

private:
    bool HandOver(const QStringList& arguments, const QString& workingDirectory);
    void Accept();

    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace quillvane
