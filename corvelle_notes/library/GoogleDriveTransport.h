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
    void sendChunk(const std::shared_ptr<Upload>& upload);
    void askRange(const std::shared_ptr<Upload>& upload);

    GoogleDriveAuth& auth_;
    qint64 chunkSize_;
    QNetworkAccessManager* network_;
    bool closed_ = false;
};

}  // namespace notes
