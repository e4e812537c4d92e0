/*
 * Signs one Google account in through the system browser, holds its tokens in memory and hands out
 * an access token that is still fresh. connect gets an account by browser consent, restore by a
 * refresh token from secure storage, and both set account_ only after the account itself has been
 * read with the new access token. token and renew then work from account_, access_ and refresh_,
 * with refreshGrant replacing the access token. A grant from connect stays in memory until keep
 * stores it; refreshKept_ tells the two states apart and decides what signOut revokes.
 */
#include "library/GoogleDriveAuth.h"

#include "model/SecureStorage.h"

#include "engine/Async.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"

#include <QCborMap>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <boost/json.hpp>

#ifndef QV_GOOGLE_CLIENT_ID
#error "QV_GOOGLE_CLIENT_ID must be set by the build"
#endif
#ifndef QV_GOOGLE_CLIENT_SECRET
#error "QV_GOOGLE_CLIENT_SECRET must be set by the build"
#endif

namespace notes {

const QString GoogleDriveAuth::kScopes =
    QStringLiteral("https://www.googleapis.com/auth/drive.appdata openid email");
const QString GoogleDriveAuth::kRefreshKey = QStringLiteral("notes_google_drive_refresh_v1");

// Addresses ------------------------------------------------------------------------------

namespace {

std::optional<QUrl>& testBase() {
    static std::optional<QUrl> base;
    return base;
}

std::optional<DriveClient>& testClient() {
    static std::optional<DriveClient> client;
    return client;
}

// Only the name localhost and literal loopback addresses pass. No name is looked up, so another
// host name that resolves to loopback is refused.
bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Under a test base the Google address is ignored and the path is appended to the base's own path:
// a base path of /fake and the path /token give /fake/token on the base's host. This relies on
// setBaseForTesting having cut trailing slashes, or the result would be /fake//token.
QUrl address(const char* google, const char* path) {
    if (!testBase())
        return QUrl(QString::fromLatin1(google));
    QUrl url = *testBase();
    url.setPath(url.path() + QString::fromLatin1(path));
    return url;
}

// A JSON object from a reply body; none when it is not one.
std::optional<boost::json::object> jsonObject(const QByteArray& body) {
    boost::system::error_code error;
    boost::json::value value = boost::json::parse(std::string_view(body.constData(), std::size_t(body.size())), error);
    if (error || !value.is_object())
        return std::nullopt;
    return std::move(value.as_object());
}

QString textOf(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = object.if_contains(key);
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->as_string().data(), qsizetype(value->as_string().size()));
}

QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// count has to be a multiple of 4, because the generator fills whole 32-bit words between the two
// pointers; the 32 bytes connect asks for are 8 words. The buffer starts uninitialised, so each
// byte depends on that fill.
QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + count));
    return bytes;
}

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

QUrl DriveAddress::authorization() { return address("https://accounts.google.com/o/oauth2/v2/auth", "/o/oauth2/v2/auth"); }
QUrl DriveAddress::token() { return address("https://oauth2.googleapis.com/token", "/token"); }
QUrl DriveAddress::revoke() { return address("https://oauth2.googleapis.com/revoke", "/revoke"); }
QUrl DriveAddress::userInfo() {
    return address("https://openidconnect.googleapis.com/v1/userinfo", "/v1/userinfo");
}
QUrl DriveAddress::files() { return address("https://www.googleapis.com/drive/v3/files", "/drive/v3/files"); }
QUrl DriveAddress::changes() { return address("https://www.googleapis.com/drive/v3/changes", "/drive/v3/changes"); }
QUrl DriveAddress::upload() {
    return address("https://www.googleapis.com/upload/drive/v3/files", "/upload/drive/v3/files");
}

bool DriveAddress::isAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Plain http needs a test base that is itself http; an https test base does not open this
    // exception.
    return url.scheme() == QLatin1String("http") && testBase() && testBase()->scheme() == QLatin1String("http") &&
           isLoopbackHost(url.host());
}

void DriveAddress::setBaseForTesting(const QUrl& base) {
    if (base.isEmpty()) {
        testBase().reset();
        return;
    }
    const bool https = base.isValid() && base.scheme() == QLatin1String("https") && !base.host().isEmpty();
    const bool loopback = base.isValid() && base.scheme() == QLatin1String("http") && isLoopbackHost(base.host());
    // The base is checked in full before it is stored, so a throw leaves the earlier base in
    // force. A query or fragment is refused because address changes only the path and would carry
    // either into every address built.
    if ((!https && !loopback) || !base.userInfo().isEmpty() || base.hasQuery() || base.hasFragment())
        throw std::invalid_argument("A Drive address must be https, or http on a loopback host");
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    testBase() = url;
}

DriveClient DriveClient::current() {
    if (testClient())
        return *testClient();
    return DriveClient{QStringLiteral(QV_GOOGLE_CLIENT_ID), QStringLiteral(QV_GOOGLE_CLIENT_SECRET)};
}

void DriveClient::setForTesting(std::optional<DriveClient> client) { testClient() = std::move(client); }

// The account -------------------------------------------------------------------------

GoogleDriveAuth::GoogleDriveAuth() {
    // The application's URL launcher, in the external browser.
    launcher_ = [](const QUrl& url, std::function<void(bool)> done) {
        QCborMap arguments;
        arguments.insert(QStringLiteral("url"), url.toString(QUrl::FullyEncoded));
        arguments.insert(QStringLiteral("mode"), QStringLiteral("externalApplication"));
        engine::whenDone(engine::MethodChannel(QString::fromLatin1(engine::channels::kUrlLauncher))
                             .invoke(QStringLiteral("launch"), arguments),
                         [done = std::move(done)](QFuture<engine::MethodResult> answered) {
                             bool opened = false;
                             try {
                                 const engine::MethodResult result = engine::takeResult(answered);
                                 opened = result.isSuccess() && result.value().toBool();
                             } catch (...) {
                             }
                             done(opened);
                         });
    };
}

GoogleDriveAuth& GoogleDriveAuth::instance() {
    static GoogleDriveAuth* auth = new GoogleDriveAuth();
    return *auth;
}

// One manager serves the token, account and revocation requests and the browser flow. connect
// depends on that sharing: it watches this manager's finished signal to see the flow's code
// exchange end.
QNetworkAccessManager* GoogleDriveAuth::network() {
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    return network_;
}

void GoogleDriveAuth::setBrowserLauncher(BrowserLauncher launcher) { launcher_ = std::move(launcher); }

void GoogleDriveAuth::resetForTesting() {
    connecting_.reset();
    initialized_.reset();
    account_.reset();
    access_.clear();
    refresh_.clear();
    refreshKept_ = false;
    accessExpiresMs_ = 0;
    connectWaitMs_ = kConnectWaitMs;
}

void GoogleDriveAuth::signInForTesting(const GoogleAccount& account, const QString& access, const QString& refresh) {
    account_ = account;
    access_ = access;
    accessExpiresMs_ = nowMs() + 3600'000;
    refresh_ = refresh;
    refreshKept_ = true;
}

// The outcome of the first call is cached, so a client set afterwards counts only once
// resetForTesting has cleared it. connect and restore both start here, and so fail before any
// request when there is no client.
QFuture<void> GoogleDriveAuth::initialize() {
    if (!initialized_) {
        if (DriveClient::current().usable())
            initialized_ = engine::readyFuture();
        else
            initialized_ = engine::failedFuture<void>(DriveTransferError(QStringLiteral("No Google sign-in on this build")));
    }
    // Each caller gets a future of its own.
    if (engine::failureOf(*initialized_))
        return engine::failedFuture<void>(DriveTransferError(QStringLiteral("No Google sign-in on this build")));
    return engine::readyFuture();
}

// Stores the new access token and its expiry itself before it calls done, so renew and restore
// have only the outcome to handle. refresh_ is left alone: restore passes a token that is not yet
// in it. done runs at once when the address is refused, otherwise when the reply ends.
void GoogleDriveAuth::refreshGrant(const QString& refresh, std::function<void(std::exception_ptr, QString)> done) {
    const DriveClient client = DriveClient::current();
    const QUrl url = DriveAddress::token();
    if (!DriveAddress::isAllowed(url))
        return done(std::make_exception_ptr(DriveTransferError(QStringLiteral("Address refused"))), {});
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), refresh);
    form.addQueryItem(QStringLiteral("client_id"), client.id);
    form.addQueryItem(QStringLiteral("client_secret"), client.secret);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(30'000);
    QNetworkReply* reply = network()->post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const std::optional<boost::json::object> body = jsonObject(reply->readAll());
        // This comes before the general error check because Qt reports these statuses as errors as
        // well. Only this exception tells restore that the grant was refused; as a
        // DriveTransferError the same answer would make restore fail.
        if (status == 400 || status == 401)
            return done(std::make_exception_ptr(DriveAuthorizationRequired()), {});
        const QString access = body ? textOf(*body, "access_token") : QString();
        if (reply->error() != QNetworkReply::NoError || access.isEmpty())
            return done(std::make_exception_ptr(DriveTransferError(QStringLiteral("Token refused"))), {});
        // An answer without a whole number in expires_in counts as one hour. body is set here,
        // since access could not be filled without it. With 3599 the expiry lies 3,599,000 ms
        // ahead, and token stops using the access token 60 s before that.
        qint64 expires = 3600;
        if (const boost::json::value* value = body->if_contains("expires_in"); value && value->is_int64())
            expires = value->as_int64();
        access_ = access;
        accessExpiresMs_ = nowMs() + expires * 1000;
        done(nullptr, access);
    });
}

// Reports the account but stores nothing; the callers set account_ once they have it. The id is
// required, while an answer without an e-mail still counts and leaves that field empty.
void GoogleDriveAuth::readAccount(const QString& access, std::function<void(std::exception_ptr, GoogleAccount)> done) {
    const QUrl url = DriveAddress::userInfo();
    if (!DriveAddress::isAllowed(url))
        return done(std::make_exception_ptr(DriveTransferError(QStringLiteral("Address refused"))), {});
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + access.toUtf8());
    request.setTransferTimeout(30'000);
    QNetworkReply* reply = network()->get(request);
    QObject::connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 401)
            return done(std::make_exception_ptr(DriveAuthorizationRequired()), {});
        const std::optional<boost::json::object> body = jsonObject(reply->readAll());
        GoogleAccount account;
        if (body) {
            account.id = textOf(*body, "sub");
            account.email = textOf(*body, "email");
        }
        if (reply->error() != QNetworkReply::NoError || account.id.isEmpty())
            return done(std::make_exception_ptr(DriveTransferError(QStringLiteral("No account in the answer"))), {});
        done(nullptr, account);
    });
}

// done runs on each path, at once when no request is sent, because disconnect removes the stored
// token only from there. The service's answer is not looked at, so a failed revocation does not
// hold up a disconnect.
void GoogleDriveAuth::revokeToken(const QString& token, std::function<void()> done) {
    const QUrl url = DriveAddress::revoke();
    if (token.isEmpty() || !DriveAddress::isAllowed(url)) {
        if (done)
            done();
        return;
    }
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("token"), token);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(5'000);
    QNetworkReply* reply = network()->post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QObject::connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        if (done)
            done();
    });
}

QFuture<void> GoogleDriveAuth::restore() {
    auto promise = engine::startedPromise<void>();
    engine::whenDone(initialize(), [this, promise](QFuture<void> initialised) {
        if (std::exception_ptr error = engine::failureOf(initialised)) {
            promise->setException(error);
            return promise->finish();
        }
        engine::whenDone(SecureStorage::read(kRefreshKey), [this, promise](QFuture<std::optional<QString>> read) {
            std::optional<QString> stored;
            try {
                stored = engine::takeResult(read);
            } catch (...) {
                promise->setException(std::current_exception());
                return promise->finish();
            }
            // Nothing stored is a normal end without an exception, so a caller has to look at
            // account() to learn whether someone is signed in.
            if (!stored || stored->isEmpty())
                return promise->finish();
            const QString refresh = *stored;
            refreshGrant(refresh, [this, promise, refresh](std::exception_ptr error, QString access) {
                if (error) {
                    // A refused grant leaves the account as it was; anything else fails.
                    try {
                        // The error is rethrown so that its type decides. For a refused grant the
                        // promise finishes without an exception, and the stored token is left in
                        // place.
                        std::rethrow_exception(error);
                    } catch (const DriveAuthorizationRequired&) {
                    } catch (...) {
                        promise->setException(std::current_exception());
                    }
                    return promise->finish();
                }
                readAccount(access, [this, promise, refresh](std::exception_ptr failed, GoogleAccount account) {
                    if (failed) {
                        promise->setException(failed);
                        return promise->finish();
                    }
                    // Set only now, after grant and account read both succeeded. The refresh token
                    // came from storage, so it counts as kept and keep has nothing to write.
                    account_ = account;
                    refresh_ = refresh;
                    refreshKept_ = true;
                    promise->finish();
                });
            });
        });
    });
    return promise->future();
}

// Once the client check has passed, each outcome goes through finish: a refused address, no
// listener, no browser, a declined or broken callback, a refused code, the account read or the
// time limit. The first to arrive settles the promise.
QFuture<void> GoogleDriveAuth::connect() {
    auto promise = engine::startedPromise<void>();
    engine::whenDone(initialize(), [this, promise](QFuture<void> initialised) {
        if (std::exception_ptr error = engine::failureOf(initialised)) {
            promise->setException(error);
            return promise->finish();
        }
        // A new connection replaces one still waiting for its browser.
        auto holder = std::make_shared<QObject>();
        // Dropping the earlier holder deletes its listener, flow and timer, which are its
        // children, and the connections that use it as context end with it.
        connecting_ = holder;
        auto ended = std::make_shared<bool>(false);
        QObject* context = holder.get();
        // finish is copied into connections that live as long as the holder, so it keeps only a
        // weak reference; a shared one would make the holder keep itself alive.
        const std::weak_ptr<QObject> weak = holder;
        // Several signals can follow one another, for example a declined callback and later the
        // timeout, and ended lets only the first through. The comparison with connecting_ keeps a
        // replaced connection from clearing its successor. The empty timer callback holds a
        // reference until the next turn of the event loop, as finish may be running inside a
        // signal of the flow or the handler.
        auto finish = [this, promise, ended, weak](std::exception_ptr error) {
            if (*ended)
                return;
            *ended = true;
            if (error)
                promise->setException(error);
            promise->finish();
            // The flow and the loopback listener go after the signal that ended them.
            if (std::shared_ptr<QObject> holding = weak.lock(); holding && connecting_ == holding) {
                connecting_.reset();
                QTimer::singleShot(0, [holding] {});
            }
        };

        const DriveClient client = DriveClient::current();
        if (!DriveAddress::isAllowed(DriveAddress::authorization()) || !DriveAddress::isAllowed(DriveAddress::token()))
            return finish(std::make_exception_ptr(DriveTransferError(QStringLiteral("Address refused"))));
        auto* handler = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, context);
        if (!handler->isListening())
            return finish(std::make_exception_ptr(DriveTransferError(QStringLiteral("No loopback listener"))));
        handler->setCallbackText(QStringLiteral("Quillvaneに戻ってください。"));
        auto* flow = new QOAuth2AuthorizationCodeFlow(network(), context);
        flow->setAuthorizationUrl(DriveAddress::authorization());
        flow->setAccessTokenUrl(DriveAddress::token());
        flow->setClientIdentifier(client.id);
        flow->setClientIdentifierSharedKey(client.secret);
        flow->setScope(kScopes);
        flow->setReplyHandler(handler);

        // PKCE with S256: a verifier of 43 characters, its SHA-256 as the challenge.
        const QByteArray verifier = base64Url(randomBytes(32));
        const QByteArray challenge = base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
        // The verifier stays here until the code exchange; the service compares it with the
        // challenge sent earlier, so both have to come from this one connection. Offline access
        // with a consent prompt asks for a refresh token even when the user agreed before; without
        // one renew and keep have nothing to work with.
        flow->setModifyParametersFunction(
            [verifier, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
                if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                    parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
                    parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
                    parameters->insert(QStringLiteral("access_type"), QStringLiteral("offline"));
                    parameters->insert(QStringLiteral("prompt"), QStringLiteral("consent"));
                } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                    parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
                }
            });

        QObject::connect(flow, &QAbstractOAuth::authorizeWithBrowser, context, [this, finish](const QUrl& url) {
            if (!DriveAddress::isAllowed(url))
                return finish(std::make_exception_ptr(DriveTransferError(QStringLiteral("Address refused"))));
            launcher_(url, [finish](bool opened) {
                if (!opened)
                    finish(std::make_exception_ptr(DriveTransferError(QStringLiteral("No browser"))));
            });
        });
        // The user declined in the browser: no account results.
        QObject::connect(handler, &QAbstractOAuthReplyHandler::callbackReceived, context,
                         [finish](const QVariantMap& values) {
                             if (values.contains(QStringLiteral("error")) || !values.contains(QStringLiteral("code")))
                                 finish(std::make_exception_ptr(DriveAuthorizationRequired()));
                         });
        // The code exchange failed: the flow reports nothing of its own, so its reply is
        // looked at once the flow has had its turn with it.
        const QUrl tokenUrl = DriveAddress::token();
        QObject::connect(network(), &QNetworkAccessManager::finished, context,
                         [flow, tokenUrl, finish](QNetworkReply* reply) {
                             if (reply->url().adjusted(QUrl::RemoveQuery) != tokenUrl)
                                 return;
                             const QPointer<QOAuth2AuthorizationCodeFlow> alive(flow);
                             QTimer::singleShot(0, flow, [alive, finish] {
                                 if (alive && alive->status() != QAbstractOAuth::Status::Granted)
                                     finish(std::make_exception_ptr(DriveTransferError(QStringLiteral("Code refused"))));
                             });
                         });
        // The tokens are copied out of the flow first, because the account read answers later and
        // the flow may be gone by then. The members are set only when the account is known, so a
        // failed read keeps an earlier sign-in intact.
        QObject::connect(flow, &QAbstractOAuth::granted, context, [this, flow, finish] {
            const QString access = flow->token();
            const QString refresh = flow->refreshToken();
            const QDateTime expires = flow->expirationAt();
            readAccount(access, [this, finish, access, refresh, expires](std::exception_ptr error, GoogleAccount account) {
                if (error)
                    return finish(error);
                account_ = account;
                access_ = access;
                accessExpiresMs_ = expires.isValid() ? expires.toMSecsSinceEpoch() : nowMs() + 3600'000;
                refresh_ = refresh;
                // A new grant is not in secure storage yet: keep will write it, and signOut before
                // that revokes it.
                refreshKept_ = false;
                finish(nullptr);
            });
        });
        auto* wait = new QTimer(context);
        wait->setSingleShot(true);
        QObject::connect(wait, &QTimer::timeout, context, [finish] {
            finish(std::make_exception_ptr(DriveTransferError(QStringLiteral("The browser did not answer in time"))));
        });
        wait->start(connectWaitMs_);
        // grant comes last because it sets off authorizeWithBrowser; the handlers and the time
        // limit have to be in place by then.
        flow->grant();
    });
    return promise->future();
}

QFuture<QString> GoogleDriveAuth::token(bool) {
    if (!account_)
        return engine::failedFuture<QString>(DriveAuthorizationRequired());
    // The margin of 60 s keeps a token from running out on the way: one that expires at 12:00:00
    // is handed out until just before 11:59:00.
    if (!access_.isEmpty() && nowMs() < accessExpiresMs_ - 60'000)
        return engine::readyFuture(access_);
    return renew();
}

// Does not look at the expiry, since callers come here when the service has refused a token that
// still seemed valid. Each call sends a request of its own.
QFuture<QString> GoogleDriveAuth::renew() {
    if (!account_ || refresh_.isEmpty())
        return engine::failedFuture<QString>(DriveAuthorizationRequired());
    auto promise = engine::startedPromise<QString>();
    refreshGrant(refresh_, [promise](std::exception_ptr error, QString access) {
        if (error)
            promise->setException(error);
        else
            promise->addResult(access);
        promise->finish();
    });
    return promise->future();
}

QFuture<void> GoogleDriveAuth::keep() {
    if (refresh_.isEmpty() || refreshKept_)
        return engine::readyFuture();
    auto promise = engine::startedPromise<void>();
    // The copy shows after the write whether this token is still the current one. If a sign-out or
    // a new connection changed refresh_ meanwhile, refreshKept_ is not set, as it would then
    // describe the wrong token.
    const QString refresh = refresh_;
    engine::whenDone(SecureStorage::write(kRefreshKey, refresh), [this, promise, refresh](QFuture<void> written) {
        if (std::exception_ptr error = engine::failureOf(written))
            promise->setException(error);
        else if (refresh_ == refresh)
            refreshKept_ = true;
        promise->finish();
    });
    return promise->future();
}

QFuture<void> GoogleDriveAuth::disconnect() {
    connecting_.reset();
    // Taken before the members are cleared. The access token stands in when there is no refresh
    // token; with neither, revokeToken goes straight on to the removal from storage.
    const QString grant = refresh_.isEmpty() ? access_ : refresh_;
    account_.reset();
    access_.clear();
    refresh_.clear();
    refreshKept_ = false;
    Q_EMIT signedOut();
    // The revocation is waited for (at most its 5 s), whatever it answers.
    auto promise = engine::startedPromise<void>();
    revokeToken(grant, [promise] {
        engine::whenDone(SecureStorage::remove(kRefreshKey),
                         [promise](QFuture<void> removed) { engine::forwardOutcome(removed, *promise); });
    });
    return promise->future();
}

// The revocation comes first because it needs refresh_, and its answer is not waited for. An empty
// refresh token sends nothing, yet signedOut is emitted all the same.
void GoogleDriveAuth::signOut() {
    if (!refreshKept_)
        revokeToken(refresh_);
    account_.reset();
    access_.clear();
    refresh_.clear();
    refreshKept_ = false;
    Q_EMIT signedOut();
}

}  // namespace notes
