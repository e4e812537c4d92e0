#pragma once

#include "engine/MethodChannel.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace notes {

// One file the platform holds for the application: its id (given back with ack) and
// either its bytes or the mark that the platform could not read it.
struct IncomingDocument {
    QString id;
    QByteArray bytes;
    bool unreadable = false;
};

// The application's end of the channel through which the system hands over files opened
// with the application (a note file double-clicked, a second start with a file). It only
// tells that files wait, fetches them one at a time and acknowledges them; the library
// decides what to do with each.
//
// Calls to the platform go on kChannel ("next", "ack"); the platform announces waiting
// files with "available" on kEventsChannel.
class IncomingNotes : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannel = engine::channels::kDocuments;
    static constexpr const char* kEventsChannel = engine::channels::kDocumentsEvents;

    // The one instance of the process.
    static IncomingNotes& instance();

    // Installs the handler of the platform's announcements on the current messenger;
    // calling it again installs it again.
    void initialize();
    bool initialized() const { return initialized_; }

    // The next waiting file, or none when none waits or the platform has no side for the
    // channel; a platform error, or an answer without an id, fails the future.
    QFuture<std::optional<IncomingDocument>> next();
    // Tells the platform the file is dealt with. Every failure, a missing platform side
    // included, fails the future.
    QFuture<void> ack(const QString& id);

Q_SIGNALS:
    // One per "available" of the platform.
    void arrivals();

private:
    IncomingNotes() = default;

    bool initialized_ = false;
};

}  // namespace notes
