/*
 * Runs two logins, failing requests, account switches, logouts and a simulated restart, then
 * searches what they left behind for the token values. CapturedOutput sends standard output and
 * standard error to a file meanwhile, and collect() gathers Qt's messages in a shared list.
 * describe() turns failures into the text that is searched with them. The capture has to start
 * before the first login and finish before the checks, so that it covers the whole cycle and none
 * of the test's own reports.
 */
#include "AccountFixture.h"

#include "account/AuthException.h"
#include "account/CorvelleSession.h"
#include "account/NotesProfileApi.h"
#include "account/ServiceHttpClient.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryFile>

#include <unistd.h>

using namespace account_testing;
using notes::NotesAccount;

namespace {

// The five values differ from one another and from the rest of the test data, so finding one in a
// file or a message means that a token got there.
const QByteArray kAccess = "acc-7Q2xW9-secret-access";
const QByteArray kRefresh = "ref-K3v8Pz-secret-refresh";
const QByteArray kRenewed = "acc-renewed-9Hd2-secret";
const QByteArray kSecondAccess = "acc-second-M4n1-secret";
const QByteArray kSecondRefresh = "ref-second-B6c0-secret";

// Global because Qt's message handler is a plain function and cannot carry a pointer to the test.
QStringList messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& message) { messages.append(message); }

// Sends what the process writes to standard output and standard error to a file while it
// lives.
class CapturedOutput {
public:
    CapturedOutput() {
        // The file has no descriptor to redirect to until it is opened.
        file_.open();
        // Text buffered earlier must go to the old destination before the descriptors change, or
        // it would end up in the file.
        fflush(stdout);
        fflush(stderr);
        // These duplicates are the only way back to the original output once dup2 has replaced
        // descriptors 1 and 2.
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        dup2(file_.handle(), 1);
        dup2(file_.handle(), 2);
        // Qt's messages go to collect() from here on and do not reach standard error, which is why
        // the test searches them separately.
        previous_ = qInstallMessageHandler(collect);
    }
    // Ends the capture and returns what was written. It closes the saved descriptors, so it is
    // meant for one call.
    QByteArray finish() {
        // Flushing comes first, so that text still buffered reaches the file and not the restored
        // output.
        fflush(stdout);
        fflush(stderr);
        dup2(savedOut_, 1);
        dup2(savedErr_, 2);
        close(savedOut_);
        close(savedErr_);
        qInstallMessageHandler(previous_);
        // Writing through the duplicated descriptors moved the shared file position, so reading
        // has to start again from the beginning.
        file_.seek(0);
        return file_.readAll();
    }

private:
    QTemporaryFile file_;
    int savedOut_ = -1;
    int savedErr_ = -1;
    QtMessageHandler previous_ = nullptr;
};

QString describe(std::exception_ptr failure) {
    // A call that succeeded has no failure and adds an empty string.
    if (!failure)
        return {};
    // Rethrowing recovers the type. The application's own exceptions are caught ahead of the
    // general one, so that the message, and for AuthException the code too, is searched.
    try {
        std::rethrow_exception(failure);
    } catch (const notes::FormatError& error) {
        return error.message();
    } catch (const notes::AuthException& error) {
        return error.message() + error.code().value_or(QString());
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

}  // namespace

class NoSecrets : public AccountTest {};

TEST_F(NoSecrets, ALoginLogoutCycleLeavesNoTokenInFilesOutputOrErrors) {
    messages.clear();
    QStringList errors;
    CapturedOutput output;

    // The service answers everything, sometimes with failures that quote what they got.
    server.route(QStringLiteral("/api/studyroom.php"), [](const HttpRequestRecord& request) {
        // The reply repeats the Authorization header, so an error built from the service's message
        // would contain the access token.
        return HttpResponse::json(401, "{\"message\":\"bad token " + request.header("authorization") + "\"}");
    });
    server.route(QStringLiteral("/api/settings.php"), HttpResponse::text(500, "<html>" + kAccess + "</html>"));
    server.route(QStringLiteral("/api/refresh.php"), HttpResponse::json(200, "{\"access_token\":\"" + kRenewed + "\"}"));
    server.route(QStringLiteral("/api/profile.php"), [](const HttpRequestRecord& request) {
        // The second account's first token is refused, which forces a refresh; the renewed token
        // then passes. Any other token gets the 502.
        if (request.header("authorization") == "Bearer " + kSecondAccess)
            return HttpResponse::json(401, "{}");
        if (request.header("authorization") == "Bearer " + kRenewed)
            return HttpResponse::json(200, "{\"profile\":{\"public_id\":\"u2\",\"display_name\":\"二郎\"}}");
        return HttpResponse::text(502, "<html>proxy error</html>");
    });
    int logoutCalls = 0;
    server.route(QStringLiteral("/api/logout.php"), [&logoutCalls](const HttpRequestRecord&) {
        // The first revocation is refused, the rest confirmed.
        return ++logoutCalls == 1 ? HttpResponse::json(401, "{\"message\":\"expired\"}")
                                  : HttpResponse::json(200, "{\"ok\":true}");
    });

    // Two logins, as the login screen completes them.
    NotesAccount::setToken(QString::fromLatin1(kSecondAccess));
    boost::json::object second;
    second["access_token"] = kSecondAccess.constData();
    second["refresh_token"] = kSecondRefresh.constData();
    second["profile"] = profileOf("u2", "二郎");
    resultOf(NotesAccount::remember(second));
    NotesAccount::setToken(QString::fromLatin1(kAccess));
    boost::json::object first;
    first["access_token"] = kAccess.constData();
    first["refresh_token"] = kRefresh.constData();
    first["profile"] = profileOf("u1", "一郎");
    // The last login is the current one, so u1 is signed in and u2 is only saved.
    resultOf(NotesAccount::remember(first));

    // Failing calls of every client.
    {
        notes::ServiceHttpClient client;
        notes::CorvelleSession session(&client);
        errors << describe(failureOf(session.post(QStringLiteral("studyroom.php"), {})));
        errors << describe(failureOf(session.post(QStringLiteral("unknown.php"), {})));
    }
    errors << describe(failureOf(notes::NotesProfileApi().request(QStringLiteral("settings.php"), {})));
    errors << describe(failureOf(notes::NotesProfileApi().fetchProfile()));
    // A switch that refreshes the tokens, and one that fails.
    errors << describe(failureOf(NotesAccount::activateSavedAccount(QStringLiteral("u2"))));
    // The check of u1 gets the 502, so u2 stays current. The logouts below therefore cover a saved
    // account and the signed-in one.
    errors << describe(failureOf(NotesAccount::activateSavedAccount(QStringLiteral("u1"))));

    // Logouts, a restart and the drains.
    resultOf(NotesAccount::logoutSavedAccount(QStringLiteral("u1")));
    resultOf(NotesAccount::logout());
    waitForDrain();
    // Dropping the state in memory stands for a new process; restore() then has only the store to
    // go by.
    NotesAccount::resetForTesting();
    resultOf(NotesAccount::restore());
    waitForDrain();
    resultOf(NotesAccount::revocations().flush());

    const QByteArray printed = output.finish();
    EXPECT_GE(logoutCalls, 2);
    EXPECT_FALSE(NotesAccount::token());

    const QList<QByteArray> secrets = {kAccess, kRefresh, kRenewed, kSecondAccess, kSecondRefresh};
    // Files of the support folder (the installation id was made there meanwhile).
    int files = 0;
    // Hidden files have to be asked for, since QDirIterator leaves them out by default.
    QDirIterator it(support.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        ++files;
        for (const QByteArray& secret : secrets)
            EXPECT_FALSE(content.contains(secret)) << path.toStdString();
    }
    // Without at least one file the search above would pass having read nothing.
    EXPECT_GE(files, 1);
    for (const QByteArray& secret : secrets) {
        EXPECT_FALSE(printed.contains(secret));
        for (const QString& message : messages)
            EXPECT_FALSE(message.toUtf8().contains(secret)) << message.toStdString();
        for (const QString& error : errors)
            EXPECT_FALSE(error.toUtf8().contains(secret)) << error.toStdString();
    }
    // The first error came from the 401 that quoted the token. The user sees this fixed sentence
    // and not the service's text.
    EXPECT_EQ(errors.value(0), QStringLiteral("再ログインが必要です。未同期の記録は端末に残っています。"));
    // Secure storage is the one place the tokens were kept, and nothing is left there.
    for (auto value = store.values.cbegin(); value != store.values.cend(); ++value)
        for (const QByteArray& secret : secrets)
            EXPECT_FALSE(value.value().toUtf8().contains(secret)) << value.key().toStdString();
}
