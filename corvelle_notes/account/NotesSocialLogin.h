#pragma once

// Google and Apple sign-in through the system browser. The start page of the service
// ("/auth.php") is opened with the desktop's URL handler (xdg-open); once the user has
// signed in, the service sends the browser to "corvelle-notes://oauth?…", which the
// desktop hands to a second start of the program, which hands it to the running one,
// where it arrives on the application's link stream (NotesLoginLinks::linkArrived).
// The one-time code in that link, together with the verifier that never left this
// process, is what the login screen exchanges for the account's tokens.

#include <QFuture>
#include <QString>
#include <QUrl>
#include <boost/json/object.hpp>

#include <functional>
#include <stdexcept>

namespace notes {

// The browser sign-in itself failed: the browser could not be opened, the callback did
// not come in time, or the wait was given up. Not a FormatError: the screen shows its own
// sentence for it.
class BrowserSignInFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NotesSocialLogin {
public:
    NotesSocialLogin() = delete;

    static inline const QString kScheme = QStringLiteral("corvelle-notes");
    static inline const QString kCallbackHost = QStringLiteral("oauth");
    // The desktop entry that must handle the callback scheme.
    static inline const QString kDesktopEntry = QStringLiteral("quillvane.desktop");
    static constexpr qint64 kCallbackWaitMs = 5 * 60 * 1000;
    static constexpr int kLongestCode = 2048;

    // Whether the desktop sends "corvelle-notes:" links to this program: the answer of
    // `xdg-mime query default x-scheme-handler/corvelle-notes` names our desktop entry.
    static QFuture<bool> supported();

    // A new verifier: 32 secure random bytes in base64url without padding (43 characters).
    static QString verifier();
    // SHA-256 of the verifier's UTF-8 bytes in base64url without padding.
    static QString challenge(const QString& verifier);
    // The start page for "google" or "apple"; any other provider fails with a FormatError.
    static QUrl startUri(const QString& provider, const QString& verifier);
    // The code of a callback link for the provider; fails with a FormatError.
    static QString readCode(const QUrl& url, const QString& provider);

    // Runs the browser sign-in: {"code", "code_verifier"}. Fails with a FormatError for an
    // unsupported desktop or a bad callback, and with BrowserSignInFailure when the browser
    // does not open, no callback comes within kCallbackWaitMs, or cancel() is called.
    static QFuture<boost::json::object> authorize(const QString& provider);
    // Gives up a running wait for the callback (the screen that asked went away).
    static void cancel();
    static bool waiting();

    // Opens a URL in the user's browser; false when it could not be handed over. The
    // default hands the URL, as one argument, to the desktop's handler.
    using UrlLauncher = std::function<bool(const QUrl&)>;
    static void setUrlLauncher(UrlLauncher launcher);
    static bool launchUrl(const QUrl& url);

    // For tests: the support answer and the callback wait.
    static void setSupportProbe(std::function<QFuture<bool>()> probe);
    static void setCallbackWaitForTesting(qint64 ms);
    static void resetForTesting();
};

// The platform's passkey service. This desktop has none that signs WebAuthn assertions
// for an application, so passkey sign-in reports itself unavailable before any request.
class NativePasskeys {
public:
    NativePasskeys() = delete;
    static bool supported() { return false; }
};

}  // namespace notes
