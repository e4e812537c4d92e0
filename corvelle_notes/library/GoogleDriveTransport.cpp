/*
 * Lists, uploads, downloads and deletes files of the application's Drive area and reads its change
 * log, each as a chain of asynchronous requests behind a future. Every request passes through
 * authorized, which gets a token, lets a callback build the request and repeats it once with a
 * renewed token after a 401. Listings and change logs gather their pages in one shared result and
 * deliver it only when the last page has arrived. An upload keeps its state in one shared Upload
 * while sendChunk and askRange take turns until the service has the whole file. close makes
 * whatever is still running fail.
 */
#include "library/GoogleDriveTransport.h"

#include "library/GoogleDriveAuth.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <boost/json.hpp>

#include <charconv>

namespace notes {

namespace {

// Gives 0 when no HTTP answer arrived at all; the upload steps read that as a lost connection.
int statusOf(QNetworkReply* reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

std::exception_ptr transferError(const QString& reason) { return std::make_exception_ptr(DriveTransferError(reason)); }

QString textOf(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = object.if_contains(key);
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->as_string().data(), qsizetype(value->as_string().size()));
}

// How many bytes of an upload the service kept, from the "Range" header of its answer
// ("bytes=0-<last>"); none kept without one.
qint64 keptBytes(const QNetworkReply* reply) {
    // The last byte is inclusive, so bytes=0-262143 means 262144 bytes kept, which is also the
    // offset of the next chunk. A header of another form matches nothing and counts as none kept.
    static const QRegularExpression range(QStringLiteral("^bytes=0-(\\d+)$"));
    const QRegularExpressionMatch match = range.match(QString::fromLatin1(reply->rawHeader("Range")));
    return match.hasMatch() ? match.captured(1).toLongLong() + 1 : 0;
}

// A file description of the service; the size comes as text.
std::optional<DriveFile> fileOf(const boost::json::value& value) {
    if (!value.is_object())
        return std::nullopt;
    const boost::json::object& object = value.as_object();
    DriveFile file;
    file.id = textOf(object, "id");
    file.name = textOf(object, "name");
    file.md5 = textOf(object, "md5Checksum");
    bool ok = true;
    if (const boost::json::value* size = object.if_contains("size")) {
        // The size comes as decimal text.
        ok = size->is_string();
        if (ok) {
            const boost::json::string& digits = size->as_string();
            // Parsing has to reach the end of the text: 12kB stops at the k and is refused, as are
            // an empty text and a number too large for the field. A minus sign parses and is
            // caught by the check below. Without a size entry the field keeps its initial value.
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), file.size);
            ok = error == std::errc() && end == digits.data() + digits.size();
        }
    }
    if (file.id.isEmpty() || !ok || file.size < 0)
        return std::nullopt;
    return file;
}

std::optional<boost::json::value> parse(const QByteArray& body) {
    boost::system::error_code error;
    boost::json::value value = boost::json::parse(std::string_view(body.constData(), std::size_t(body.size())), error);
    if (error)
        return std::nullopt;
    return value;
}

// Redirects are not followed, so the token goes to no address but the one given, and status 308,
// with which the service answers an unfinished upload, reaches sendChunk as a plain status.
QNetworkRequest bearer(const QUrl& url, const QString& token) {
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(60'000);
    return request;
}

// A GET or DELETE of a Drive address with the access token; no request for an address
// outside the service (or plain http off loopback).
std::function<QNetworkReply*(QNetworkAccessManager&, const QString&)> bearerCall(QUrl url, bool remove = false) {
    // A callable rather than a reply, because authorized may build the request a second time with
    // another token. Null tells it that the address was refused.
    return [url = std::move(url), remove](QNetworkAccessManager& network, const QString& token) -> QNetworkReply* {
        if (!DriveAddress::isAllowed(url))
            return nullptr;
        return remove ? network.deleteResource(bearer(url, token)) : network.get(bearer(url, token));
    };
}

// Listing, change log and upload answers all go through fileOf, so a field read there has to be
// named here.
const QString kFields = QStringLiteral("id,name,md5Checksum,size");

}  // namespace

// State of one upload, shared by the callbacks of its requests. offset counts the bytes the
// service has confirmed and is where the next chunk starts. bytes must not change while a request
// runs, since sendChunk hands out views into it. fail ends the promise, so no further step may
// follow it.
struct GoogleDriveTransport::Upload {
    QString name;
    QByteArray bytes;
    std::optional<QString> fileId;
    QUrl session;
    qint64 offset = 0;
    int lost = 0;  // chunks lost in a row
    std::shared_ptr<QPromise<DriveFile>> promise;

    void fail(std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    }
};

GoogleDriveTransport::GoogleDriveTransport(GoogleDriveAuth& auth, qint64 chunkSize, QObject* parent)
    : QObject(parent), auth_(auth), chunkSize_(chunkSize), network_(new QNetworkAccessManager(this)) {}

GoogleDriveTransport::~GoogleDriveTransport() { close(); }

// closed_ is set first because abort emits finished at once, and the callbacks run inside this
// loop: authorized then refuses new requests and a lost chunk is not retried. The network manager
// belongs to this object alone, so requests of the sign-in go on.
void GoogleDriveTransport::close() {
    closed_ = true;
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>())
        reply->abort();
}

// done gets either an error with a null reply, or a null error with a reply that may still carry a
// failed status, which it has to check. It must read the reply before it returns to the event
// loop, as the reply is deleted after that. make can run twice and has to build its request afresh
// each time.
void GoogleDriveTransport::authorized(Make make, Done done, bool renewed) {
    if (closed_)
        return done(transferError(QStringLiteral("closed")), nullptr);
    const QPointer<GoogleDriveTransport> self(this);
    // The second round has to renew: token would hand out the cached access token again, which the
    // service has just refused.
    QFuture<QString> token = renewed ? auth_.renew() : auth_.token();
    engine::whenDone(token, self, [this, make = std::move(make), done = std::move(done), renewed](QFuture<QString> got) mutable {
        QString access;
        try {
            access = engine::takeResult(got);
        } catch (...) {
            return done(std::current_exception(), nullptr);
        }
        // close may have come while the token was awaited, and there was no reply then for it to
        // abort.
        if (closed_)
            return done(transferError(QStringLiteral("closed")), nullptr);
        QNetworkReply* reply = make(*network_, access);
        if (!reply)
            return done(transferError(QStringLiteral("Address refused")), nullptr);
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, make = std::move(make), done = std::move(done), renewed]() mutable {
                    reply->deleteLater();
                    // A first 401 leads to one repeat with a renewed token; a second one means
                    // that renewing does not help, so the account has to grant access again. Other
                    // statuses go to done.
                    if (statusOf(reply) == 401) {
                        if (renewed)
                            return done(std::make_exception_ptr(DriveAuthorizationRequired()), nullptr);
                        return authorized(std::move(make), std::move(done), true);
                    }
                    done(nullptr, reply);
                });
    });
}

// Listing -------------------------------------------------------------------------------

QFuture<QList<DriveFile>> GoogleDriveTransport::list() {
    auto promise = engine::startedPromise<QList<DriveFile>>();
    listPage(std::make_shared<QList<DriveFile>>(), QString(), 0, promise);
    return promise->future();
}

// Fetches one page, adds its files to the shared list and calls itself for the next. The promise
// is settled by the last page or the first failure, so a partial listing is not delivered.
void GoogleDriveTransport::listPage(std::shared_ptr<QList<DriveFile>> files, QString pageToken, int page,
                                    std::shared_ptr<QPromise<QList<DriveFile>>> promise) {
    auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    if (page >= kMaxPages)
        return fail(transferError(QStringLiteral("Listing too long")));
    QUrl url = DriveAddress::files();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("spaces"), QStringLiteral("appDataFolder"));
    query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("1000"));
    query.addQueryItem(QStringLiteral("fields"), QStringLiteral("nextPageToken,files(%1)").arg(kFields));
    if (!pageToken.isEmpty())
        query.addQueryItem(QStringLiteral("pageToken"), pageToken);
    url.setQuery(query);
    authorized(
        bearerCall(url),
        [this, files, page, promise, fail](std::exception_ptr error, QNetworkReply* reply) {
            if (error)
                return fail(error);
            if (reply->error() != QNetworkReply::NoError || statusOf(reply) != 200)
                return fail(transferError(QStringLiteral("Listing refused")));
            // A listing page is read once and dropped: its values come from one arena.
            const QByteArray text = reply->readAll();
            // Declared before body, so it is destroyed after the values that live in it. fileOf
            // and textOf copy into Qt strings, so nothing in the result points into the arena.
            boost::json::monotonic_resource arena;
            boost::system::error_code parseError;
            const boost::json::value body = boost::json::parse(
                std::string_view(text.constData(), std::size_t(text.size())), parseError, &arena);
            if (parseError || !body.is_object())
                return fail(transferError(QStringLiteral("Listing is not JSON")));
            const boost::json::object& object = body.as_object();
            const boost::json::value* list = object.if_contains("files");
            if (list && !list->is_array())
                return fail(transferError(QStringLiteral("Listing without files")));
            // A page without files counts as empty, but one broken entry fails the listing: a file
            // silently left out would look as if it were not on Drive.
            if (list) {
                for (const boost::json::value& each : list->as_array()) {
                    const std::optional<DriveFile> file = fileOf(each);
                    if (!file)
                        return fail(transferError(QStringLiteral("Listing with a broken file")));
                    files->append(*file);
                }
            }
            const QString next = textOf(object, "nextPageToken");
            if (next.isEmpty()) {
                promise->addResult(*files);
                return promise->finish();
            }
            listPage(files, next, page + 1, promise);
        });
}

// Change log ----------------------------------------------------------------------------

QFuture<QString> GoogleDriveTransport::startPageToken() {
    auto promise = engine::startedPromise<QString>();
    QUrl url = DriveAddress::changes();
    url.setPath(url.path() + QStringLiteral("/startPageToken"));
    url.setQuery(QStringLiteral("fields=startPageToken"));
    authorized(
        bearerCall(url),
        [promise](std::exception_ptr error, QNetworkReply* reply) {
            if (!error) {
                const std::optional<boost::json::value> body = parse(reply->readAll());
                const QString start = body && body->is_object() ? textOf(body->as_object(), "startPageToken") : QString();
                if (reply->error() != QNetworkReply::NoError || start.isEmpty())
                    error = transferError(QStringLiteral("No change token"));
                else
                    promise->addResult(start);
            }
            if (error)
                promise->setException(error);
            promise->finish();
        });
    return promise->future();
}

QFuture<DriveChanges> GoogleDriveTransport::changes(const QString& token) {
    auto promise = engine::startedPromise<DriveChanges>();
    changesPage(std::make_shared<DriveChanges>(), token, 0, promise);
    return promise->future();
}

// Works like listPage, except that the first page needs a token too. A page in the middle carries
// nextPageToken, the last one newStartPageToken, which becomes next for a later call.
void GoogleDriveTransport::changesPage(std::shared_ptr<DriveChanges> changes, QString token, int page,
                                       std::shared_ptr<QPromise<DriveChanges>> promise) {
    auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    if (page >= kMaxPages)
        return fail(transferError(QStringLiteral("Change log too long")));
    QUrl url = DriveAddress::changes();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("pageToken"), token);
    query.addQueryItem(QStringLiteral("spaces"), QStringLiteral("appDataFolder"));
    query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("1000"));
    query.addQueryItem(QStringLiteral("fields"),
                       QStringLiteral("nextPageToken,newStartPageToken,changes(fileId,removed,file(%1))").arg(kFields));
    url.setQuery(query);
    authorized(
        bearerCall(url),
        [this, changes, page, promise, fail](std::exception_ptr error, QNetworkReply* reply) {
            if (error)
                return fail(error);
            const int status = statusOf(reply);
            // These statuses are taken to mean that the token is no longer known, and are tested
            // before the general error check, which would also match them. The separate exception
            // lets a caller fall back to a full listing instead of giving up.
            if (status == 400 || status == 404 || status == 410)
                return fail(std::make_exception_ptr(DriveChangesExpired()));
            if (reply->error() != QNetworkReply::NoError || status != 200)
                return fail(transferError(QStringLiteral("Change log refused")));
            const std::optional<boost::json::value> body = parse(reply->readAll());
            if (!body || !body->is_object())
                return fail(transferError(QStringLiteral("Change log is not JSON")));
            const boost::json::object& object = body->as_object();
            const boost::json::value* list = object.if_contains("changes");
            if (list && !list->is_array())
                return fail(transferError(QStringLiteral("Change log without changes")));
            if (list) {
                for (const boost::json::value& each : list->as_array()) {
                    if (!each.is_object())
                        return fail(transferError(QStringLiteral("Change log with a broken entry")));
                    const boost::json::object& entry = each.as_object();
                    DriveChange change;
                    change.fileId = textOf(entry, "fileId");
                    const boost::json::value* removed = entry.if_contains("removed");
                    change.removed = removed && removed->is_bool() && removed->as_bool();
                    // A removed file needs no description, so one that comes along is ignored. An
                    // entry that is not a removal must bring a readable file, or the whole change
                    // log fails: skipping it would lose the change, as the new token already lies
                    // past it.
                    if (const boost::json::value* file = entry.if_contains("file"); file && !change.removed) {
                        change.file = fileOf(*file);
                        if (!change.file)
                            return fail(transferError(QStringLiteral("Change log with a broken file")));
                    }
                    if (change.fileId.isEmpty() || (!change.removed && !change.file))
                        return fail(transferError(QStringLiteral("Change log with a broken entry")));
                    changes->changes.append(change);
                }
            }
            const QString next = textOf(object, "nextPageToken");
            if (!next.isEmpty())
                return changesPage(changes, next, page + 1, promise);
            changes->next = textOf(object, "newStartPageToken");
            if (changes->next.isEmpty())
                return fail(transferError(QStringLiteral("Change log without a new token")));
            promise->addResult(*changes);
            promise->finish();
        });
}

// Upload --------------------------------------------------------------------------------

QFuture<DriveFile> GoogleDriveTransport::upload(const QString& name, const QByteArray& bytes,
                                                const std::optional<QString>& fileId) {
    auto upload = std::make_shared<Upload>();
    upload->name = name;
    upload->bytes = bytes;
    upload->fileId = fileId;
    upload->promise = engine::startedPromise<DriveFile>();
    QFuture<DriveFile> future = upload->promise->future();

    QUrl url = DriveAddress::upload();
    // With an id the session replaces the content of that file by PATCH; without one it creates a
    // file by POST. Name and parent folder are sent only for a new file, so an update sends an
    // empty object and leaves both as they are.
    if (fileId)
        url.setPath(url.path() + QLatin1Char('/') + *fileId);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("uploadType"), QStringLiteral("resumable"));
    query.addQueryItem(QStringLiteral("fields"), kFields);
    url.setQuery(query);
    boost::json::object metadata;
    if (!fileId) {
        metadata["name"] = name.toStdString();
        metadata["parents"] = boost::json::array{"appDataFolder"};
    }
    const QByteArray body = QByteArray::fromStdString(boost::json::serialize(metadata));
    const qint64 total = bytes.size();
    authorized(
        [url, body, total, update = fileId.has_value()](QNetworkAccessManager& network,
                                                        const QString& token) -> QNetworkReply* {
            if (!DriveAddress::isAllowed(url))
                return nullptr;
            QNetworkRequest request = bearer(url, token);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=UTF-8"));
            request.setRawHeader("X-Upload-Content-Type", "application/json");
            request.setRawHeader("X-Upload-Content-Length", QByteArray::number(total));
            return update ? network.sendCustomRequest(request, "PATCH", body) : network.post(request, body);
        },
        [this, upload](std::exception_ptr error, QNetworkReply* reply) {
            if (error)
                return upload->fail(error);
            // The session address comes from the answer, and sendChunk and askRange send the token
            // to it without another check, so it is checked here once.
            const QUrl session = QUrl(QString::fromUtf8(reply->rawHeader("Location")));
            if (reply->error() != QNetworkReply::NoError || statusOf(reply) != 200 || !DriveAddress::isAllowed(session))
                return upload->fail(transferError(QStringLiteral("Upload refused")));
            upload->session = session;
            sendChunk(upload);
        });
    return future;
}

void GoogleDriveTransport::sendChunk(const std::shared_ptr<Upload>& upload) {
    const qint64 total = upload->bytes.size();
    const qint64 length = std::min(chunkSize_, total - upload->offset);
    const QByteArray range =
        total == 0 ? QByteArrayLiteral("bytes */0")
                   : "bytes " + QByteArray::number(upload->offset) + '-' +
                         QByteArray::number(upload->offset + length - 1) + '/' + QByteArray::number(total);
    const qint64 offset = upload->offset;
    authorized(
        [upload, range, offset, length](QNetworkAccessManager& network, const QString& token) -> QNetworkReply* {
            QNetworkRequest request = bearer(upload->session, token);
            request.setRawHeader("Content-Range", range);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            // The chunk is a view of its part of the file, nothing is copied; the upload
            // (and so the file) is kept until the reply is gone.
            QNetworkReply* reply =
                network.put(request, QByteArray::fromRawData(upload->bytes.constData() + offset, length));
            QObject::connect(reply, &QObject::destroyed, [upload] {});
            return reply;
        },
        [this, upload](std::exception_ptr error, QNetworkReply* reply) {
            if (error)
                return upload->fail(error);
            const int status = statusOf(reply);
            // Nothing is sent again before askRange has its answer, as part of the chunk may have
            // arrived. The counter is shared with askRange, and only a chunk that advances the
            // offset clears it: three losses in a row are borne, the fourth ends the upload.
            if (status == 0 || status >= 500) {
                // Lost on the way: ask the service how much it kept.
                if (++upload->lost > 3 || closed_)
                    return upload->fail(transferError(QStringLiteral("Upload lost")));
                return askRange(upload);
            }
            if (status == 308) {
                // The offset follows what the service kept, not what was sent. After chunk 4-7 of
                // 10 an answer of bytes=0-5 gives kept 6, so the next chunk starts at 6; an answer
                // of bytes=0-3 gives 4, which is no advance. More kept bytes than the file has
                // cannot belong to this upload.
                const qint64 kept = keptBytes(reply);
                if (kept > upload->bytes.size())
                    return upload->fail(transferError(QStringLiteral("Upload range broken")));
                // A chunk the service did not keep counts as lost.
                upload->lost = kept > upload->offset ? 0 : upload->lost + 1;
                if (upload->lost > 3)
                    return upload->fail(transferError(QStringLiteral("Upload does not advance")));
                upload->offset = kept;
                return sendChunk(upload);
            }
            if (status != 200 && status != 201)
                return upload->fail(transferError(QStringLiteral("Upload refused")));
            finishUpload(upload, reply);
        });
}

void GoogleDriveTransport::finishUpload(const std::shared_ptr<Upload>& upload, QNetworkReply* reply) {
    const std::optional<boost::json::value> body = parse(reply->readAll());
    const std::optional<DriveFile> file = body ? fileOf(*body) : std::nullopt;
    if (!file)
        return upload->fail(transferError(QStringLiteral("Upload answer broken")));
    upload->promise->addResult(*file);
    upload->promise->finish();
}

void GoogleDriveTransport::askRange(const std::shared_ptr<Upload>& upload) {
    const QByteArray range = "bytes */" + QByteArray::number(upload->bytes.size());
    authorized(
        [upload, range](QNetworkAccessManager& network, const QString& token) -> QNetworkReply* {
            QNetworkRequest request = bearer(upload->session, token);
            request.setRawHeader("Content-Range", range);
            return network.put(request, QByteArray());
        },
        [this, upload](std::exception_ptr error, QNetworkReply* reply) {
            if (error)
                return upload->fail(error);
            const int status = statusOf(reply);
            if (status == 0 || status >= 500) {
                if (++upload->lost > 3 || closed_)
                    return upload->fail(transferError(QStringLiteral("Upload lost")));
                return askRange(upload);
            }
            // The last chunk had arrived and only its answer was lost; the upload is complete and
            // nothing is sent again.
            if (status == 200 || status == 201)
                return finishUpload(upload, reply);
            if (status != 308)
                return upload->fail(transferError(QStringLiteral("Upload refused")));
            const qint64 kept = keptBytes(reply);
            if (kept > upload->bytes.size())
                return upload->fail(transferError(QStringLiteral("Upload range broken")));
            upload->offset = kept;
            sendChunk(upload);
        });
}

// Download and deletion -------------------------------------------------------------------

QFuture<QByteArray> GoogleDriveTransport::download(const DriveFile& file) {
    // Streams the body into a temporary file and hands it out only when its length equals the
    // listed size exactly. Listed with 100 bytes, both 99 and 101 fail.
    auto promise = engine::startedPromise<QByteArray>();
    auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    // Settled before any request: the whole file ends up in one byte array, and the listed size is
    // also the limit during the transfer.
    if (file.size > kMaxFileBytes) {
        fail(transferError(QStringLiteral("File too large")));
        return promise->future();
    }
    auto temporary = std::make_shared<QTemporaryFile>();
    if (!temporary->open()) {
        fail(transferError(QStringLiteral("No temporary file")));
        return promise->future();
    }
    auto written = std::make_shared<qint64>(0);
    auto overrun = std::make_shared<bool>(false);
    QUrl url = DriveAddress::files();
    url.setPath(url.path() + QLatin1Char('/') + file.id);
    url.setQuery(QStringLiteral("alt=media"));
    const qint64 limit = file.size;
    authorized(
        [this, url, temporary, written, overrun, limit](QNetworkAccessManager& network,
                                                        const QString& token) -> QNetworkReply* {
            if (!DriveAddress::isAllowed(url))
                return nullptr;
            // A repeat after a 401 starts over, so file and counter go back to empty.
            temporary->resize(0);
            temporary->seek(0);
            *written = 0;
            QNetworkReply* reply = network.get(bearer(url, token));
            // At most 1 MiB waits in the reply, which then holds the network back until readyRead
            // has emptied it.
            reply->setReadBufferSize(1 << 20);
            connect(reply, &QNetworkReply::readyRead, this, [reply, temporary, written, overrun, limit] {
                if (statusOf(reply) != 200)
                    return;
                const QByteArray part = reply->readAll();
                *written += part.size();
                // The flag is set before abort, because abort emits finished at once and the final
                // callback needs it to tell an overlong file from a refused download.
                if (*written > limit) {
                    *overrun = true;
                    reply->abort();
                    return;
                }
                if (temporary->write(part) != part.size())
                    reply->abort();
            });
            return reply;
        },
        [promise, fail, temporary, written, overrun, limit](std::exception_ptr error, QNetworkReply* reply) {
            if (error)
                return fail(error);
            if (*overrun)
                return fail(transferError(QStringLiteral("File longer than listed")));
            if (reply->error() != QNetworkReply::NoError || statusOf(reply) != 200)
                return fail(transferError(QStringLiteral("Download refused")));
            // Bytes that came after the last readyRead are still in the reply. They count towards
            // the length before the comparison and are written only after it.
            const QByteArray rest = reply->readAll();
            *written += rest.size();
            if (*written != limit)
                return fail(transferError(QStringLiteral("File not as long as listed")));
            if (!rest.isEmpty() && temporary->write(rest) != rest.size())
                return fail(transferError(QStringLiteral("Temporary file not written")));
            temporary->flush();
            temporary->seek(0);
            promise->addResult(temporary->readAll());
            promise->finish();
        });
    return promise->future();
}

QFuture<void> GoogleDriveTransport::remove(const QString& fileId) {
    auto promise = engine::startedPromise<void>();
    QUrl url = DriveAddress::files();
    url.setPath(url.path() + QLatin1Char('/') + fileId);
    // With error set there is no reply, so the callback tests it before it looks at the status.
    authorized(
        bearerCall(url, true),
        [promise](std::exception_ptr error, QNetworkReply* reply) {
            // A file already gone is as good as deleted.
            if (!error && reply->error() != QNetworkReply::NoError && statusOf(reply) != 404)
                error = transferError(QStringLiteral("Delete refused"));
            if (error)
                promise->setException(error);
            promise->finish();
        });
    return promise->future();
}

}  // namespace notes
