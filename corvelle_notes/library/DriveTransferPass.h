#pragma once

// One transfer between the library and the application's Drive area. Each notebook is
// one file "<id>.json" holding the notebook file form (photos, PDF and recordings inside;
// hidden and trashed notebooks too). records[id] = {"fileId", "md5", "updated"} remembers
// what the last pass left on both sides:
//
// - changed only here (or not on Drive at all): upload;
// - changed only on Drive (its md5 differs): the local content is replaced, id kept,
//   never while a view holds the notebook;
// - changed on both sides: ours goes up, theirs comes in as a copy with new ids;
// - on Drive only: downloaded as a new notebook with its id;
// - purged here: deleted there.
//
// After a first full listing a pass reads only the change log since the last one.
//
// Drive never makes a local notebook go. Everything is fetched and read before anything
// local changes, so a pass that fails leaves the library as it was.

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <boost/json/object.hpp>

#include <functional>
#include <set>
#include <string>

namespace notes {

class GoogleDriveTransport;
class Library;

struct DrivePassOutcome {
    // The records the pass set, and the ones it dropped; the others stay as they were.
    boost::json::object records;
    std::set<std::string> dropped;
    // Notebooks the pass saved in the library (one change notice each).
    QSet<QString> saved;
    // Copies that came in and still have to go up.
    int copies = 0;
    // The change token the next pass starts from.
    QString changesToken;
};

// `records` are read while the pass runs and must stay unchanged until it ends (the pass
// stops at its next step when the transport goes). `pending` counts the change notices per notebook since the last pass; `beforeSave` is
// told of each notebook the pass is about to save. With the change token of the last pass
// (and its records) only the files changed since are fetched; without one, or when the
// service no longer knows it, every file is listed. Fails with DriveAuthorizationRequired
// or DriveTransferError, or with the reader's FormatError for a file it refuses.
QFuture<DrivePassOutcome> runDriveTransfer(const QPointer<Library>& library, GoogleDriveTransport& transport,
                                           const boost::json::object& records, QHash<QString, int> pending,
                                           std::function<void(const QString&)> beforeSave = {},
                                           QString changesToken = {});

// The file name of a notebook on Drive.
QString driveFileName(const QString& notebookId);

}  // namespace notes
