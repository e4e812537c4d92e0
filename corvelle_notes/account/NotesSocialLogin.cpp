/*
 * Runs a sign-in in the system browser and waits for the callback link that brings back a one-time
 * code. authorize() first probes whether the desktop routes the callback scheme here, then makes a
 * verifier, registers a wait and opens the start page. The wait lives in one process-wide state,
 * so at most one exists at a time. A callback link, the timeout, a failed launch, cancel() or a
 * newer attempt ends it, and each goes through endWait(), which settles the promise once.
 */
#include "account/NotesSocialLogin.h"

#include "account/NotesLoginLinks.h"
#include "account/ServiceAddress.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>

#include <openssl/rand.h>

#include <memory>

namespace notes {

namespace {

const QString kBadProvider = QStringLiteral("ログイン方法が不正です。");
const QString kUnsupported = QStringLiteral("この端末ではメールアドレスでログインしてください。");
const QString kBadCallback = QStringLiteral("ログインの戻り先を確認できませんでした。");
const QString kCancelled = QStringLiteral("ログインがキャンセルされたか、完了できませんでした。");
const QString kNoCode = QStringLiteral("ログイン情報を受け取れませんでした。");
constexpr int kProbeTimeoutMs = 5000;

QString base64Url(const QByteArray& bytes) {
    // The URL-safe alphabet uses "-" and "_" in place of "+" and "/", so the text can stand in a
    // query without escaping.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool knownProvider(const QString& provider) {
    return provider == QLatin1String("google") || provider == QLatin1String("apple");
}

// Asks the desktop which entry opens the callback scheme.
QFuture<bool> probeDesktop() {
    auto promise = engine::startedPromise<bool>();
    auto* process = new QProcess(QCoreApplication::instance());
    // The exit, an error and the timeout can each report, sometimes one after another, so the
    // shared flag lets only the first settle the promise and schedule the process for deletion.
    auto done = std::make_shared<bool>(false);
    auto finish = [promise, done, process](bool answer) {
        if (*done)
            return;
        *done = true;
        engine::finishWith(promise, answer);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [process, finish](int code, QProcess::ExitStatus status) {
        const QString entry = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
        // The entry must match exactly: empty output or another program's entry means that
        // callbacks would not reach this program.
        finish(status == QProcess::NormalExit && code == 0 && entry == NotesSocialLogin::kDesktopEntry);
    });
    // A program that cannot be started emits errorOccurred without finished, so a desktop without
    // xdg-mime answers false here instead of waiting out the timeout.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError) { finish(false); });
    QTimer::singleShot(kProbeTimeoutMs, process, [process, finish] {
        process->kill();
        finish(false);
    });
    process->start(QStringLiteral("xdg-mime"),
                   {QStringLiteral("query"), QStringLiteral("default"),
                    QStringLiteral("x-scheme-handler/") + NotesSocialLogin::kScheme});
    return promise->future();
}

// The one wait for a callback link.
struct CallbackWait {
    std::shared_ptr<QPromise<boost::json::object>> promise;
    QString provider;
    QString verifier;
    // Kept so that endWait() can disconnect it; the connected lambda holds the wait, which would
    // otherwise stay alive with the connection.
    QMetaObject::Connection link;
    // The timer belongs to NotesLoginLinks, not to the wait, so this pointer turns null if the
    // timer is deleted first.
    QPointer<QTimer> timer;
};

struct SocialState {
    NotesSocialLogin::UrlLauncher launcher;
    std::function<QFuture<bool>()> probe;
    qint64 callbackWaitMs = NotesSocialLogin::kCallbackWaitMs;
    // Null when no callback is awaited; its identity tells the current attempt from replaced ones.
    std::shared_ptr<CallbackWait> wait;
};

SocialState& state() {
    static SocialState s;
    return s;
}

// Ends the running wait with a result or a failure.
void endWait(std::shared_ptr<CallbackWait> wait, std::optional<boost::json::object> result,
             std::exception_ptr failure) {
    // Only the registered wait can be ended, so a late link or timeout of a finished attempt does
    // nothing. The parameter is a copy, which keeps the wait alive when the state lets go of it
    // below.
    if (!wait || state().wait != wait)
        return;
    // Cleared before the promise finishes, so code that runs on the result finds no wait and can
    // start a new sign-in.
    state().wait.reset();
    QObject::disconnect(wait->link);
    // Deleted later rather than at once, because this can run inside the timer's own timeout
    // handler.
    if (wait->timer)
        wait->timer->deleteLater();
    if (result)
        wait->promise->addResult(std::move(*result));
    else
        wait->promise->setException(failure);
    wait->promise->finish();
}

}  // namespace

QFuture<bool> NotesSocialLogin::supported() {
    if (state().probe)
        return state().probe();
    return probeDesktop();
}

QString NotesSocialLogin::verifier() {
    QByteArray bytes(32, '\0');
    // OpenSSL returns 1 only on success; on failure the buffer must not be used, as it may still
    // hold its zero fill.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size())) != 1)
        throw BrowserSignInFailure("no secure random bytes");
    return base64Url(bytes);
}

QString NotesSocialLogin::challenge(const QString& verifier) {
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QUrl NotesSocialLogin::startUri(const QString& provider, const QString& verifier) {
    if (!knownProvider(provider))
        throw FormatError(kBadProvider);
    QUrl url = ServiceAddress::base();
    QString path = url.path();
    // Trailing slashes go first so that none is doubled: a base path of "/a/" gives "/a/auth.php",
    // and an empty one gives "/auth.php".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/auth.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("provider"), provider);
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("start"));
    query.addQueryItem(QStringLiteral("app"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("client"), QStringLiteral("notes"));
    // Only the hash travels through the browser; authorize() hands out the verifier itself
    // together with the code.
    query.addQueryItem(QStringLiteral("app_challenge"), challenge(verifier));
    url.setQuery(query);
    return url;
}

QString NotesSocialLogin::readCode(const QUrl& url, const QString& provider) {
    // The callback is accepted with or without a slash after the host, but with no longer path.
    if (!url.isValid() || url.scheme() != kScheme || url.host() != kCallbackHost ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        throw FormatError(kBadCallback);
    const QUrlQuery query(url);
    // Checked before "error" and "code", so a callback for the other provider is rejected as a bad
    // callback whatever else it carries.
    if (!query.hasQueryItem(QStringLiteral("provider")) ||
        query.queryItemValue(QStringLiteral("provider"), QUrl::FullyDecoded) != provider)
        throw FormatError(kBadCallback);
    // An error takes precedence even if the link also holds a code.
    if (query.hasQueryItem(QStringLiteral("error")))
        throw FormatError(kCancelled);
    if (!query.hasQueryItem(QStringLiteral("code")))
        throw FormatError(kNoCode);
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // The length is counted after percent-decoding: 2048 characters pass, 2049 do not.
    if (code.isEmpty() || code.size() > kLongestCode)
        throw FormatError(kNoCode);
    return code;
}

QFuture<boost::json::object> NotesSocialLogin::authorize(const QString& provider) {
    auto promise = engine::startedPromise<boost::json::object>();
    const QFuture<bool> probing = supported();
    engine::whenDone(probing, [promise, provider](QFuture<bool> answer) {
        if (!engine::answeredYes(answer)) {
            promise->setException(std::make_exception_ptr(FormatError(kUnsupported)));
            promise->finish();
            return;
        }
        try {
            // Both calls can throw, and they run before an earlier wait is replaced, so an unknown
            // provider leaves a running sign-in untouched.
            const QString verifier = NotesSocialLogin::verifier();
            const QUrl start = startUri(provider, verifier);
            // A newer attempt replaces a wait that is still running.
            if (state().wait)
                endWait(state().wait, std::nullopt,
                        std::make_exception_ptr(BrowserSignInFailure("replaced by a newer sign-in")));
            auto wait = std::make_shared<CallbackWait>();
            wait->promise = promise;
            wait->provider = provider;
            wait->verifier = verifier;
            // The wait, its link handler and its timer are all in place before the browser opens,
            // so a quick callback is not missed and a failed launch can end through endWait().
            state().wait = wait;
            // The first callback link that arrives while waiting is the answer.
            wait->link = QObject::connect(
                NotesLoginLinks::instance(), &NotesLoginLinks::linkArrived, NotesLoginLinks::instance(),
                [wait](const QString& link) {
                    const QUrl url(link);
                    // Links with another scheme or host, such as device-login links, leave the
                    // wait running. Once both match, a bad link ends the wait with its
                    // FormatError.
                    if (url.scheme() != kScheme || url.host() != kCallbackHost)
                        return;
                    try {
                        boost::json::object result;
                        result["code"] = readCode(url, wait->provider).toStdString();
                        result["code_verifier"] = wait->verifier.toStdString();
                        endWait(wait, std::move(result), nullptr);
                    } catch (...) {
                        endWait(wait, std::nullopt, std::current_exception());
                    }
                });
            wait->timer = new QTimer(NotesLoginLinks::instance());
            wait->timer->setSingleShot(true);
            QObject::connect(wait->timer, &QTimer::timeout, wait->timer, [wait] {
                endWait(wait, std::nullopt, std::make_exception_ptr(BrowserSignInFailure("no callback in time")));
            });
            // The default of 5 * 60 * 1000 is 300,000 ms, well within the int that QTimer takes.
            wait->timer->start(int(state().callbackWaitMs));
            if (!launchUrl(start))
                endWait(wait, std::nullopt, std::make_exception_ptr(BrowserSignInFailure("the browser did not open")));
        } catch (...) {
            // If this attempt's wait is registered, endWait() also removes its link handler and
            // timer. Before that point a registered wait belongs to an earlier attempt, so only
            // this promise is failed and the other keeps running.
            if (state().wait && state().wait->promise == promise)
                endWait(state().wait, std::nullopt, std::current_exception());
            else {
                promise->setException(std::current_exception());
                promise->finish();
            }
        }
    });
    return promise->future();
}

void NotesSocialLogin::cancel() {
    // Does nothing when no wait is registered, since endWait() returns on null.
    endWait(state().wait, std::nullopt, std::make_exception_ptr(BrowserSignInFailure("the sign-in was given up")));
}

// Still false while the desktop probe runs, because the wait is registered only after a positive
// answer.
bool NotesSocialLogin::waiting() { return bool(state().wait); }

void NotesSocialLogin::setUrlLauncher(UrlLauncher launcher) { state().launcher = std::move(launcher); }

bool NotesSocialLogin::launchUrl(const QUrl& url) {
    if (state().launcher)
        return state().launcher(url);
    // QDesktopServices hands the URL to xdg-open as a single argument; no shell runs.
    return QDesktopServices::openUrl(url);
}

void NotesSocialLogin::setSupportProbe(std::function<QFuture<bool>()> probe) { state().probe = std::move(probe); }

void NotesSocialLogin::setCallbackWaitForTesting(qint64 ms) { state().callbackWaitMs = ms; }

void NotesSocialLogin::resetForTesting() {
    // Comes first so that a running wait settles its promise before the replaced launcher, probe
    // and wait time are dropped.
    cancel();
    state().launcher = {};
    state().probe = {};
    state().callbackWaitMs = kCallbackWaitMs;
}

}  // namespace notes
