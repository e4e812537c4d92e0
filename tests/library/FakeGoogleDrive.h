/*
 * Plays Google's side from in-memory maps, with a single dispatcher that picks the handler by path
 * and method. Signing in runs from the authorization page to a one-time code and then to tokens,
 * each tied to an account; storage requests need such an access token. An upload opens a session,
 * chunks fill it, and the file is written only when the announced length is reached. The change
 * log depends on a start token taken earlier, because it reports differences from the state
 * remembered with that token. Tests change the files and switches directly and read the counters
 * afterwards.
 */
#pragma once

// Google's sign-in and Drive storage played on a local HTTP server: the authorization
// page (which sends the browser straight back to the loopback redirect), the token
// endpoint with PKCE and the refresh grant, user info, revocation, the paged listing of
// the application's area, resumable uploads (308 with Range), downloads and deletion.
// Tests reach it through DriveAddress::setBaseForTesting.

#include "support/LocalHttpServer.h"

#include <QCryptographicHash>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

#include <boost/json.hpp>

#include <functional>
#include <map>
#include <optional>

namespace library_testing {

using testing_support::HttpRequestRecord;
using testing_support::HttpResponse;

class FakeGoogleDrive {
public:
    // The id is what user info returns as sub, and so what the client compares to tell one account
    // from another.
    struct Account {
        QString id;
        QString email;
    };
    struct File {
        QString name;
        QByteArray bytes;
        // Worked out once per content (the content is shared with the cache, so any new
        // content has other data).
        QString md5() const {
            // Comparing the address and size avoids hashing large files for each listing. The
            // cached copy shares the buffer and keeps it alive, so its address cannot be reused by
            // new content, and writing to bytes makes it detach to another one.
            if (hashed_.constData() != bytes.constData() || hashed_.size() != bytes.size()) {
                hashed_ = bytes;
                md5_ = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
            }
            return md5_;
        }

        // The file's description in a listing.
        QByteArray described(const QString& id) const {
            const QString md5Now = md5();
            // The size is not compared because it follows from the content, which the checksum
            // stands for.
            if (describedMd5_ != md5Now || describedName_ != name || describedId_ != id) {
                describedMd5_ = md5Now;
                describedName_ = name;
                describedId_ = id;
                description_ = QByteArray::fromStdString(boost::json::serialize(
                    boost::json::object{{"id", id.toStdString()},
                                        {"name", name.toStdString()},
                                        {"md5Checksum", md5Now.toStdString()},
                                        {"size", std::to_string(bytes.size())}}));
            }
            return description_;
        }

    private:
        // The caches are mutable so that the const methods can fill them while the listings walk
        // the files as const.
        mutable QByteArray hashed_;
        mutable QString md5_;
        mutable QString describedMd5_, describedName_, describedId_;
        mutable QByteArray description_;
    };

    testing_support::LocalHttpServer server;
    // The account that signs in next in the browser.
    Account signingIn{QStringLiteral("acct-1"), QStringLiteral("writer@example.com")};
    // Kept sorted by id: paging counts positions in this order, and the change log compares it
    // with another map sorted the same way.
    std::map<QString, File> files;  // by file id
    // Small on purpose in its effect: three files already need a second page, so clients have to
    // follow the page token.
    int pageSize = 2;
    // Answers that replace the service's own, for bad-input tests.
    std::optional<QByteArray> listingBody;
    // Returning nullopt falls back to the stored bytes, so a test can replace the answer for one
    // file and leave the others.
    std::function<std::optional<QByteArray>(const QString& fileId)> downloadBody;
    // Upload chunks (by their first byte) of which the service keeps the first half once
    // and then drops the connection without an answer, or answers 503.
    QSet<qint64> dropChunkAt;
    QSet<qint64> failChunkAt;
    // The first byte of each well-formed chunk in order of arrival, including chunks that are
    // refused or start at the wrong place. Status queries are not in it.
    QList<qint64> chunkStarts;
    // Set: the user declines in the browser.
    bool decline = false;
    // Set: listings wait until server.releaseHeld().
    bool holdListing = false;
    // Set: every change token is refused as expired.
    bool expireChangeTokens = false;
    // Counters go up when a request reaches its handler, before it is known whether it succeeds,
    // so attempts that fail count as well.
    int listings = 0;
    int changeReads = 0;

    int chunkPuts = 0;
    int statusQueries = 0;
    int uploadsStarted = 0;
    int downloads = 0;
    int deletes = 0;
    int tokenRequests = 0;
    // Revoked tokens are only recorded. They stay valid in this fake until a test expires or
    // refuses them.
    QStringList revoked;
    QString lastChallenge;
    QString lastChallengeMethod;
    bool verifierMatched = false;

    FakeGoogleDrive() {
        server.start();
        // The server has no routes of its own here, so requests fall through to answer(). The
        // handler holds this, which means the object must stay at its address.
        server.fallback([this](const HttpRequestRecord& request) { return answer(request); });
    }

    QUrl base() const { return server.baseUrl(); }

    // An access token (and refresh token) of `account` that the service accepts, for a
    // client signed in without the browser.
    void acceptTokens(const QString& access, const QString& refresh, const Account& account) {
        // Both tokens lead to the same account, so a client given them can make requests at once
        // and also renew its access later.
        access_.insert(access, account);
        refresh_.insert(refresh, account);
    }
    // Every access token handed out so far stops working.
    void expireAccessTokens() { access_.clear(); }
    void refuseRefresh(const QString& refresh) { refresh_.remove(refresh); }

    // Ids come from the same counter as those of finished uploads, so a file added by a test
    // cannot collide with an uploaded one.
    QString addFile(const QString& name, const QByteArray& bytes) {
        const QString id = QStringLiteral("file-%1").arg(++nextFile_);
        File& file = files[id];
        file.name = name;
        file.bytes = bytes;
        return id;
    }
    // Gives the first match in id order, or null. The pointer stays good while other files are
    // added or removed, as map nodes do not move.
    const File* fileNamed(const QString& name) const {
        for (const auto& [id, file] : files)
            if (file.name == name)
                return &file;
        return nullptr;
    }
    // Returns an empty string when the name is unknown. Using that as an index into files would
    // create a new entry, so the file should exist first.
    QString idNamed(const QString& name) const {
        for (const auto& [id, file] : files)
            if (file.name == name)
                return id;
        return {};
    }

    // Counts transfers and deletions but not listings, change reads or sign-in, so an unchanged
    // value means that a pass moved nothing.
    int requestsMoving() const { return uploadsStarted + downloads + deletes; }

    // The browser of the tests: follows the authorization address, then its redirect.
    void followInBrowser(const QUrl& url, std::function<void(bool)> done) {
        QNetworkReply* reply = browser_.get(QNetworkRequest(url));
        // The result of the reply is not looked at: done(true) says that the browser ran, and a
        // declined grant ends the same way. The reply is deleted later because this runs inside
        // its own signal.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done] {
            reply->deleteLater();
            done(true);
        });
    }

private:
    // One resumable upload. Without a fileId it creates a file called name; with one it replaces
    // that file's content. The received bytes are contiguous from zero, so their size is the
    // offset expected next.
    struct Session {
        std::optional<QString> fileId;
        QString name;
        qint64 total = 0;
        QByteArray received;
    };

    static QByteArray json(const boost::json::value& value) { return QByteArray::fromStdString(boost::json::serialize(value)); }
    static boost::json::object describe(const QString& id, const File& file) {
        return {{"id", id.toStdString()},
                {"name", file.name.toStdString()},
                {"md5Checksum", file.md5().toStdString()},
                {"size", std::to_string(file.bytes.size())}};
    }
    bool authorized(const HttpRequestRecord& request) const {
        const QByteArray header = request.header("authorization");
        // The token begins after the 7 characters of "Bearer ". Expired tokens are gone from the
        // map and so fail here.
        return header.startsWith("Bearer ") && access_.contains(QString::fromUtf8(header.mid(7)));
    }
    // The token belongs to current_, so the caller has to set the account first.
    QString newAccessToken() {
        const QString token = QStringLiteral("access-%1").arg(++nextToken_);
        access_.insert(token, current_);
        return token;
    }
    static HttpResponse status(int code, const QByteArray& body = "{}") { return HttpResponse::json(code, body); }
    static HttpResponse resumeIncomplete(qint64 received) {
        HttpResponse response = status(308, QByteArray());
        response.contentType.clear();
        // The end of the range is inclusive: with 100 bytes received the header says bytes=0-99.
        // With nothing received there is no such range, so the header is left out.
        if (received > 0)
            response.headers.append({"Range", "bytes=0-" + QByteArray::number(received - 1)});
        return response;
    }

    HttpResponse answer(const HttpRequestRecord& request) {
        // The request carries only a path and query; a made-up host turns it into a full address
        // that QUrl can take apart.
        const QUrl url(QStringLiteral("http://fake") + request.path);
        const QString path = url.path();
        const QUrlQuery query(url);
        if (path == QLatin1String("/o/oauth2/v2/auth"))
            return authorize(query);
        if (path == QLatin1String("/token"))
            return token(QUrlQuery(QString::fromUtf8(request.body)));
        if (path == QLatin1String("/revoke")) {
            revoked << QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(QStringLiteral("token"));
            return status(200);
        }
        // The sign-in and revocation paths are handled above because they come without a bearer
        // token. The paths below this check answer 401 without a known one, which is what makes a
        // client renew its token.
        if (!authorized(request))
            return status(401, "{\"error\":\"unauthorized\"}");
        if (path == QLatin1String("/v1/userinfo")) {
            const Account account = access_.value(QString::fromUtf8(request.header("authorization").mid(7)));
            return status(200, json(boost::json::object{{"sub", account.id.toStdString()},
                                                        {"email", account.email.toStdString()}}));
        }
        if (path == QLatin1String("/drive/v3/files") && request.method == "GET")
            return list(query);
        if (path == QLatin1String("/drive/v3/changes/startPageToken"))
            return status(200, "{\"startPageToken\":\"" + QByteArray::number(snapshot()) + "\"}");
        if (path == QLatin1String("/drive/v3/changes"))
            return changes(query);
        if (path == QLatin1String("/upload/drive/v3/files") && request.method == "POST")
            return startUpload(std::nullopt, request);
        // The prefix is 23 characters long, so mid(23) leaves the file id; the two 16-character
        // prefixes below are cut in the same way.
        if (path.startsWith(QLatin1String("/upload/drive/v3/files/")) && request.method == "PATCH")
            return startUpload(path.mid(23), request);
        if (path.startsWith(QLatin1String("/upload/session/")) && request.method == "PUT")
            return chunk(path.mid(16), request);
        if (path.startsWith(QLatin1String("/drive/v3/files/")) && request.method == "GET") {
            const QString id = path.mid(16);
            ++downloads;
            // The replacement is asked before the file is looked up, so it can answer even for an
            // id that is not stored.
            if (downloadBody)
                if (std::optional<QByteArray> body = downloadBody(id))
                    return HttpResponse::text(200, *body, "application/octet-stream");
            // Looked up with find(), since indexing the map would create an empty file for an
            // unknown id.
            const auto it = files.find(id);
            if (it == files.end())
                return status(404);
            return HttpResponse::text(200, it->second.bytes, "application/octet-stream");
        }
        if (path.startsWith(QLatin1String("/drive/v3/files/")) && request.method == "DELETE") {
            ++deletes;
            // Erasing an unknown id does nothing, and the answer is 204 in that case too.
            files.erase(path.mid(16));
            HttpResponse response = status(204, QByteArray());
            response.contentType.clear();
            return response;
        }
        return status(404);
    }

    HttpResponse authorize(const QUrlQuery& query) {
        lastChallenge = query.queryItemValue(QStringLiteral("code_challenge"));
        lastChallengeMethod = query.queryItemValue(QStringLiteral("code_challenge_method"));
        // The redirect address is percent-encoded inside the query and has to be decoded in full
        // before it can be used as an address again.
        QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QUrlQuery answer;
        if (decline) {
            answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        } else {
            const QString code = QStringLiteral("code-%1").arg(++nextCode_);
            // The code is tied to the account signing in at this moment and to the challenge, so
            // changing signingIn later does not affect a code already handed out.
            codes_.insert(code, {signingIn, lastChallenge});
            answer.addQueryItem(QStringLiteral("code"), code);
        }
        // The client's state value goes back unchanged with a code and with a refusal alike, so
        // the client can match the redirect to its own request.
        answer.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
        back.setQuery(answer);
        HttpResponse response = HttpResponse::text(302, "", "text/html");
        response.headers.append({"Location", back.toString(QUrl::FullyEncoded).toUtf8()});
        return response;
    }

    HttpResponse token(const QUrlQuery& form) {
        ++tokenRequests;
        const QString grant = form.queryItemValue(QStringLiteral("grant_type"));
        if (grant == QLatin1String("authorization_code")) {
            const QString code = form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
            const auto it = codes_.constFind(code);
            if (it == codes_.cend())
                return status(400, "{\"error\":\"invalid_grant\"}");
            const QByteArray verifier = form.queryItemValue(QStringLiteral("code_verifier")).toLatin1();
            // Repeats the S256 calculation on the verifier: SHA-256, then base64url without
            // padding. Standard base64 or a trailing equals sign would never match the challenge.
            verifierMatched = QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                                      .toBase64(QByteArray::Base64UrlEncoding |
                                                                QByteArray::OmitTrailingEquals)) == it->second;
            if (!verifierMatched)
                return status(400, "{\"error\":\"invalid_grant\"}");
            // The account is copied before the code is removed, because the iterator does not
            // survive the removal. Removing the code makes it good for one exchange; a wrong
            // verifier returns earlier and leaves it in place.
            current_ = it->first;
            codes_.remove(code);
            // Both kinds of token share one counter, so the first exchange gives refresh-1 and
            // access-2.
            const QString refresh = QStringLiteral("refresh-%1").arg(++nextToken_);
            refresh_.insert(refresh, current_);
            return status(200, json(boost::json::object{{"access_token", newAccessToken().toStdString()},
                                                        {"expires_in", 3600},
                                                        {"refresh_token", refresh.toStdString()},
                                                        {"token_type", "Bearer"}}));
        }
        if (grant == QLatin1String("refresh_token")) {
            const auto it = refresh_.constFind(form.queryItemValue(QStringLiteral("refresh_token")));
            if (it == refresh_.cend())
                return status(400, "{\"error\":\"invalid_grant\"}");
            current_ = *it;
            // No new refresh token is in this answer, so the client has to keep the one it used.
            return status(200, json(boost::json::object{{"access_token", newAccessToken().toStdString()},
                                                        {"expires_in", 3600},
                                                        {"token_type", "Bearer"}}));
        }
        return status(400, "{\"error\":\"unsupported_grant_type\"}");
    }

    // The change log: the state of the files when the newest token was handed out. Only
    // that token is known; an older one counts as expired. (Contents are shared, not
    // copied: a content that changed has other data.)
    int snapshot() {
        seenState_.clear();
        for (const auto& [id, file] : files)
            seenState_[id] = {file.bytes, file.name};
        // Each snapshot gets a new number, which makes the token handed out before it unknown from
        // now on.
        return ++stateToken_;
    }

    // What differs from the state of the token, found in one walk over both sorted maps:
    // changed or new files, and files gone.
    HttpResponse changes(const QUrlQuery& query) {
        ++changeReads;
        if (holdListing) {
            // Cleared before the method calls itself, so the inner call builds the normal answer.
            // The body is fixed now and only its sending waits; files changed in the meantime do
            // not appear in it.
            holdListing = false;
            HttpResponse held = changes(query);
            held.hold = true;
            return held;
        }
        // The replaced listing body is served here as well, so a bad answer reaches clients that
        // read changes as well as those that list.
        if (listingBody)
            return status(200, *listingBody);
        bool ok = false;
        const int token = query.queryItemValue(QStringLiteral("pageToken")).toInt(&ok);
        // A token must be a number and the newest one. The 404 tells the client to give up on the
        // log and list everything.
        if (expireChangeTokens || !ok || token != stateToken_)
            return status(404, "{\"error\":\"invalid page token\"}");
        QByteArray body = "{\"changes\":[";
        bool first = true;
        auto add = [&](const QByteArray& entry) {
            if (!first)
                body += ',';
            first = false;
            body += entry;
        };
        // The state moves on to now as it is walked.
        auto now = files.cbegin();
        auto was = seenState_.begin();
        // Both maps are sorted by id, so the smaller key decides the case. With file-1 and file-3
        // now and file-1 and file-2 remembered, file-1 is compared, file-2 is reported as removed
        // and file-3 as new.
        while (now != files.cend() || was != seenState_.end()) {
            if (was == seenState_.end() || (now != files.cend() && now->first < was->first)) {
                add("{\"fileId\":\"" + now->first.toUtf8() + "\",\"removed\":false,\"file\":" +
                    now->second.described(now->first) + '}');
                // The new entry goes in just before was, which stays valid and is not moved, so
                // the entry is not visited again in this walk.
                seenState_.emplace_hint(was, now->first, std::pair(now->second.bytes, now->second.name));
                ++now;
            } else if (now == files.cend() || was->first < now->first) {
                add("{\"fileId\":\"" + was->first.toUtf8() + "\",\"removed\":true}");
                // Erasing returns the following entry, which keeps the walk going after the
                // current one is gone.
                was = seenState_.erase(was);
            } else {
                const File& file = now->second;
                // Contents are compared by buffer address and size, not byte by byte. The
                // remembered copy holds on to the old buffer, so new content cannot turn up at the
                // same address.
                if (was->second.first.constData() != file.bytes.constData() ||
                    was->second.first.size() != file.bytes.size() || was->second.second != file.name) {
                    add("{\"fileId\":\"" + now->first.toUtf8() + "\",\"removed\":false,\"file\":" +
                        file.described(now->first) + '}');
                    was->second = {file.bytes, file.name};
                }
                ++now;
                ++was;
            }
        }
        // The number moves on even when nothing changed. After a start token of 1 the answer
        // carries 2, and asking with 1 again gives 404.
        body += "],\"newStartPageToken\":\"" + QByteArray::number(++stateToken_) + "\"}";
        return status(200, body);
    }

    HttpResponse list(const QUrlQuery& query) {
        ++listings;
        if (holdListing) {
            // As in changes(), the flag is cleared first so that the inner call ends the
            // recursion, and the held page shows the files as they are now.
            holdListing = false;
            HttpResponse held = list(query);
            held.hold = true;
            return held;
        }
        if (listingBody)
            return status(200, *listingBody);
        // The page is put together from each file's description, made once per content.
        const int start = query.queryItemValue(QStringLiteral("pageToken")).toInt();
        QByteArray body = "{\"files\":[";
        int index = 0;
        for (const auto& [id, file] : files) {
            // With a page size of 2 and three files, the first page takes positions 0 and 1 and
            // gives the token 2. The second starts at 2, and since 2 + 2 is not below 3 it carries
            // no further token. A request without a token starts at 0.
            if (index >= start + pageSize)
                break;
            if (index >= start) {
                if (index > start)
                    body += ',';
                body += file.described(id);
            }
            ++index;
        }
        body += ']';
        if (start + pageSize < int(files.size()))
            body += ",\"nextPageToken\":\"" + QByteArray::number(start + pageSize) + '"';
        body += '}';
        return status(200, body);
    }

    HttpResponse startUpload(std::optional<QString> fileId, const HttpRequestRecord& request) {
        ++uploadsStarted;
        Session session;
        session.fileId = fileId;
        // The total length is announced here and not taken from the chunks; it decides when the
        // upload is complete.
        session.total = request.header("x-upload-content-length").toLongLong();
        boost::system::error_code error;
        const boost::json::value metadata =
            boost::json::parse(std::string_view(request.body.constData(), std::size_t(request.body.size())), error);
        // A new file needs a name from the metadata. An update keeps the name the file already
        // has, so its metadata is not used, but the file has to exist.
        if (!fileId) {
            if (error || !metadata.is_object() || !metadata.as_object().contains("name"))
                return status(400);
            session.name = QString::fromStdString(std::string(metadata.as_object().at("name").as_string()));
        } else if (!files.count(*fileId)) {
            return status(404);
        }
        const QString key = QString::number(++nextSession_);
        sessions_.insert(key, session);
        HttpResponse response = status(200);
        // The client sends its chunks to this address, whose last part is the session key that
        // chunk() looks up.
        response.headers.append({"Location", (base().toString() + QStringLiteral("/upload/session/") + key).toUtf8()});
        return response;
    }

    HttpResponse chunk(const QString& key, const HttpRequestRecord& request) {
        auto it = sessions_.find(key);
        if (it == sessions_.end())
            return status(404);
        Session& session = *it;
        const QString range = QString::fromLatin1(request.header("content-range"));
        // A range with a star carries no data and asks how much has arrived. It is answered before
        // the chunk counters, so it is not counted as a chunk.
        if (range.startsWith(QLatin1String("bytes */"))) {
            ++statusQueries;
            return resumeIncomplete(session.received.size());
        }
        ++chunkPuts;
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$")).match(range);
        if (!match.hasMatch())
            return status(400);
        const qint64 first = match.captured(1).toLongLong();
        chunkStarts << first;
        // Taking the offset out of the set makes the failure happen once; the same offset is
        // treated normally when it is sent again.
        const bool drop = dropChunkAt.remove(first);
        if ((drop || failChunkAt.remove(first)) && first == session.received.size()) {
            // Half the chunk is kept, so the client cannot assume that all or nothing arrived. If
            // a 100-byte chunk at 100 is cut off, 150 bytes are stored and the upload has to go on
            // at 150.
            session.received += request.body.left(request.body.size() / 2);
            HttpResponse lost = status(503);
            lost.dropConnection = drop;
            return lost;
        }
        // A chunk that does not start where the stored bytes end is not stored. The answer gives
        // the real range, which is how a client that resends a dropped chunk learns where to
        // continue.
        if (first != session.received.size())
            return resumeIncomplete(session.received.size());
        session.received += request.body;
        if (session.received.size() < session.total)
            return resumeIncomplete(session.received.size());
        // The file is created or changed only here, after the last byte, so an unfinished upload
        // does not show in listings or changes.
        const QString id = session.fileId ? *session.fileId : QStringLiteral("file-%1").arg(++nextFile_);
        File& file = files[id];
        if (!session.fileId)
            file.name = session.name;
        file.bytes = session.received;
        // The session is erased last because session refers to the entry being removed; its bytes
        // are already shared with the file.
        sessions_.erase(it);
        return status(200, json(describe(id, file)));
    }

    QNetworkAccessManager browser_;
    QHash<QString, Account> access_;
    QHash<QString, Account> refresh_;
    // From each unused code to the account that signed in and the challenge its verifier must
    // match.
    QHash<QString, std::pair<Account, QString>> codes_;
    QHash<QString, Session> sessions_;
    // Name and content of each file as of the newest change token. The contents share their
    // buffers with files, so remembering them costs no copy of the data.
    std::map<QString, std::pair<QByteArray, QString>> seenState_;
    int stateToken_ = 0;
    // The account of the latest token exchange, used by newAccessToken() and not as a sign of who
    // sends a request; that comes from the token itself.
    Account current_;
    int nextToken_ = 0;
    int nextCode_ = 0;
    int nextFile_ = 0;
    int nextSession_ = 0;
};

}  // namespace library_testing
