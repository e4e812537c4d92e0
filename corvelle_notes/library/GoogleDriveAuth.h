#pragma once

// The Google account of Drive sync: sign-in in the system browser with a loopback
// redirect (authorization code with PKCE), the refresh token in secure storage, access
// tokens renewed through the refresh grant, and the revocation on disconnect. The OAuth
// client is a build setting; a build without one offers no Drive sync.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace notes {

// A Google account has to be connected, or has to grant Drive access again.
class DriveAuthorizationRequired : public std::runtime_error {
public:
    DriveAuthorizationRequired() : std::runtime_error("A Google account has to grant Drive access") {}
};

// A failure of sync that carries a sentence for the user.
class DriveStateError : public std::runtime_error {
public:
    explicit DriveStateError(const QString& sentence) : std::runtime_error(sentence.toStdString()) {}
    QString sentence() const { return QString::fromUtf8(what()); }
};

// Any other failure of the storage service or of a transfer (a broken answer, a refused
// request, a file longer than listed); the pages show the generic sentence for it.
class DriveTransferError : public std::runtime_error {
public:
    explicit DriveTransferError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

// The addresses of Google's sign-in and storage services. Tests put every address under
// one loopback base, the only way an http address is ever used.
class DriveAddress {
public:
    static QUrl authorization();
    static QUrl token();
    static QUrl revoke();
    static QUrl userInfo();
    // The files collection and its upload counterpart.
    static QUrl files();
    static QUrl upload();
    // The change log of the files.
    static QUrl changes();

    // True for https with a host, or, only while a test has set a loopback base, http on
    // a loopback host.
    static bool isAllowed(const QUrl& url);
    // For tests: serve every address from paths under this http loopback (or https)
    // base; anything else throws std::invalid_argument. Empty: Google's own addresses.
    static void setBaseForTesting(const QUrl& base);
};

// The OAuth client of the build.
struct DriveClient {
    QString id;
    QString secret;
    bool usable() const { return !id.isEmpty() && !secret.isEmpty(); }

    // The client of the build settings (empty by default), or the one a test set.
    static DriveClient current();
    // For tests (and the configured journey): use this client; none returns to the build's.
    static void setForTesting(std::optional<DriveClient> client);
};

struct GoogleAccount {
    QString id;
    QString email;
};

class GoogleDriveAuth : public QObject {
    Q_OBJECT
public:
    // The scopes: the application's own Drive area, and the account's id and e-mail.
    static const QString kScopes;
    // The secure-storage key of the refresh token.
    static const QString kRefreshKey;
    // How long a connection waits for the browser.
    static constexpr int kConnectWaitMs = 5 * 60 * 1000;

    static GoogleDriveAuth& instance();

    // Opens the authorization address in the browser; the URL launcher of the
    // application by default. Answers whether the browser took it.
    using BrowserLauncher = std::function<void(const QUrl& url, std::function<void(bool opened)> done)>;
    void setBrowserLauncher(BrowserLauncher launcher);
    void setConnectWaitForTesting(int ms) { connectWaitMs_ = ms; }
    // Forgets the account, the tokens and the cached initialisation (between tests).
    void resetForTesting();
    // Signs `account` in with a ready access token, no browser involved (benchmarks).
    void signInForTesting(const GoogleAccount& account, const QString& access, const QString& refresh);

    // Once: fails (every time) when the build has no OAuth client.
    QFuture<void> initialize();
    // The stored refresh token renewed into an access token and the account read; when
    // nothing is stored or the grant is refused the account stays as it was.
    QFuture<void> restore();
    // Sign-in in the browser; fails with DriveAuthorizationRequired when no account
    // results, DriveTransferError when the service refuses or the wait ends.
    QFuture<void> connect();
    // The access token; DriveAuthorizationRequired without an account or a grant.
    QFuture<QString> token(bool interactive = false);
    // A new access token through the refresh grant (after a refused request).
    QFuture<QString> renew();
    // Keeps the refresh token of a connected account in secure storage.
    QFuture<void> keep();
    // Revokes the grant, removes the stored token, clears the account.
    QFuture<void> disconnect();
    // Forgets the account and its tokens at once, revoking a grant not yet kept (an
    // account that sync refused); a grant already kept stays for the next restore.
    void signOut();

    const std::optional<GoogleAccount>& account() const { return account_; }

Q_SIGNALS:
    void signedOut();

private:
    GoogleDriveAuth();
    QNetworkAccessManager* network();
    // The refresh grant; answers the access token.
    void refreshGrant(const QString& refresh, std::function<void(std::exception_ptr, QString)> done);
    void readAccount(const QString& access, std::function<void(std::exception_ptr, GoogleAccount)> done);
    // Asks the service to revoke the grant; `done` (if any) runs once it answered.
    void revokeToken(const QString& token, std::function<void()> done = {});

    QNetworkAccessManager* network_ = nullptr;
    BrowserLauncher launcher_;
    int connectWaitMs_ = kConnectWaitMs;
    std::optional<QFuture<void>> initialized_;
    std::optional<GoogleAccount> account_;
    QString access_;
    qint64 accessExpiresMs_ = 0;  // epoch milliseconds
    QString refresh_;
    bool refreshKept_ = false;
    std::shared_ptr<QObject> connecting_;  // the running connection's objects
};

}  // namespace notes
