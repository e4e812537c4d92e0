#pragma once

// The storage service's REST calls that sync makes, in the application's own Drive area:
// the paged listing, the resumable upload in chunks, the download streamed to a temporary
// file, and the deletion. Every call carries the account's access token; a refused token
// is renewed once and the call repeated.

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace notes {

class GoogleDriveAuth;

// One file of the listing.
struct DriveFile {
    QString id;
    QString name;
    QString md5;
    qint64 size = 0;
};

// One entry of the change log: a file that changed (with its description) or went.
struct DriveChange {
    QString fileId;
    bool removed = false;
    std::optional<DriveFile> file;
};

// The changes since a token, and the token to ask with next time.
struct DriveChanges {
    QList<DriveChange> changes;
    QString next;
};

// The service no longer knows a change token: the files are listed instead.
class DriveChangesExpired : public std::runtime_error {
public:
    DriveChangesExpired() : std::runtime_error("The change token is no longer valid") {}
};

class GoogleDriveTransport : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kChunkSize = 4'194'304;
    // Listings longer than this many pages are refused.
    static constexpr int kMaxPages = 1000;
    // Files larger than this are neither listed for download nor read.
    static constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

    explicit GoogleDriveTransport(GoogleDriveAuth& auth, qint64 chunkSize = kChunkSize, QObject* parent = nullptr);
    ~GoogleDriveTransport() override;

    qint64 chunkSize() const { return chunkSize_; }

    // Every file of the application's area.
    QFuture<QList<DriveFile>> list();
    // The token of the change log as it stands now.
    QFuture<QString> startPageToken();
    // Every change since `token` (all pages); DriveChangesExpired for a token the
    // service refuses.
    QFuture<DriveChanges> changes(const QString& token);
    // Uploads the bytes as `name` (a new file, or a new content of `fileId`), in chunks,
    // resuming from the range the service reports after a lost chunk; answers the file
    // as the service describes it.
    QFuture<DriveFile> upload(const QString& name, const QByteArray& bytes, const std::optional<QString>& fileId);
    // The content of a listed file, at most its listed size.
    QFuture<QByteArray> download(const DriveFile& file);
    QFuture<void> remove(const QString& fileId);

    // Ends the client: running calls fail, later ones fail at once.
    void close();

private:
    struct Upload;
    using Make = std::function<QNetworkReply*(QNetworkAccessManager&, const QString& token)>;
    using Done = std::function<void(std::exception_ptr error, QNetworkReply* reply)>;

    // Sends the request made by `make` with a token; on 401 renews the token and sends
    // it once more. `done` gets the finished reply (deleted after it returns).
    void authorized(Make make, Done done, bool renewed = false);
    void listPage(std::shared_ptr<QList<DriveFile>> files, QString pageToken, int page,
                  std::shared_ptr<QPromise<QList<DriveFile>>> promise);
    void changesPage(std::shared_ptr<DriveChanges> changes, QString token, int page,
                     std::shared_ptr<QPromise<DriveChanges>> promise);
    void sendChunk(const std::shared_ptr<Upload>& upload);
    void askRange(const std::shared_ptr<Upload>& upload);
    // The upload's end: the file the service answers with, or the failure of a broken answer.
    static void finishUpload(const std::shared_ptr<Upload>& upload, QNetworkReply* reply);

    GoogleDriveAuth& auth_;
    qint64 chunkSize_;
    QNetworkAccessManager* network_;
    bool closed_ = false;
};

}  // namespace notes
