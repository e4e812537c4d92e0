#pragma once

// The common ground of the account tests: the maker's service played by a local HTTP
// server, secure storage played on its channel, an empty application-support folder, and
// a session that starts signed out.

#include "account/AccountAvatar.h"
#include "engine/AsyncTask.h"
#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account/ServiceHttpClient.h"
#include "account/ServiceJson.h"
#include "account/SessionRevocation.h"
#include "coach/NotesStudy.h"
#include "model/FormatError.h"
#include "model/NativeInstallationIdentity.h"
#include "support/FakeSecureStorage.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>

namespace account_testing {

using testing_support::HttpRequestRecord;
using testing_support::HttpResponse;

inline boost::json::object parse(const QByteArray& text) {
    return boost::json::parse(std::string_view(text.constData(), size_t(text.size()))).as_object();
}
inline boost::json::object parse(const QString& text) { return parse(text.toUtf8()); }
inline QByteArray json(const boost::json::value& value) { return notes::servicejson::encode(value); }

// Waits for a future and gives its failure, or nullptr when it succeeded.
template <typename T>
std::exception_ptr failureOf(QFuture<T> future) {
    if (!testing_support::waitUntil([&] { return future.isFinished(); }, 20000)) {
        ADD_FAILURE() << "the wait did not end";
        return std::make_exception_ptr(std::runtime_error("the wait did not end"));
    }
    try {
        notes::takeResult(future);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The message of a FormatError failure; "<success>" or "<other: ...>" otherwise.
template <typename T>
QString formatMessageOf(QFuture<T> future) {
    const std::exception_ptr failure = failureOf(future);
    if (!failure)
        return QStringLiteral("<success>");
    try {
        std::rethrow_exception(failure);
    } catch (const notes::FormatError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QStringLiteral("<other: %1>").arg(QString::fromUtf8(error.what()));
    }
}

template <typename T>
T resultOf(QFuture<T> future) {
    const std::exception_ptr failure = failureOf(future);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "failed: " << error.what();
        }
        if constexpr (!std::is_void_v<T>)
            return T();
        else
            return;
    }
    return notes::takeResult(future);
}

// A profile as the service sends it.
inline boost::json::object profileOf(const char* id, const char* name, bool complete = true) {
    boost::json::object profile;
    profile["public_id"] = id;
    profile["display_name"] = name;
    profile["handle"] = std::string(id) + "_handle";
    profile["profile_complete"] = complete;
    return profile;
}

inline boost::json::object snapshotOf(const char* token, const char* refresh, const char* id, const char* name,
                                      bool withProfile = true) {
    boost::json::object snapshot;
    snapshot["token"] = token;
    snapshot["refresh"] = refresh ? boost::json::value(refresh) : boost::json::value(nullptr);
    snapshot["name"] = name;
    snapshot["id"] = id;
    snapshot["profile"] = withProfile ? boost::json::value(profileOf(id, name)) : boost::json::value(nullptr);
    return snapshot;
}

// Waits until no request to the service is under way and nothing that an answer might
// start is left in the event queue; held answers are released. A sign-in's picture fetch,
// a logout's revocation drain (which starts only once the pair is queued) and the study
// timer's refresh after a login all run on after the step that started them, and one
// answer may start the next request.
inline void settleServiceWork(testing_support::LocalHttpServer& server) {
    const auto idle = [] {
        return notes::ServiceHttpClient::requestsUnderWay() == 0 && !notes::NotesAccount::revocations().isDraining() &&
               !notes::NotesAccount::avatar().isRefreshing();
    };
    for (int round = 0; round < 100; ++round) {
        const bool quiet = testing_support::waitUntil([&] {
            server.releaseHeld();
            return idle();
        });
        testing_support::drainPostedEvents();
        if (!quiet || idle())
            break;
    }
    EXPECT_TRUE(idle()) << notes::ServiceHttpClient::requestsUnderWay() << " requests of the test are still under way";
}

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(support.isValid());
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", support.path().toUtf8());
        ASSERT_TRUE(server.start());
        notes::ServiceAddress::setBaseForTesting(server.baseUrl());
        notes::NotesAccount::resetForTesting();
        notes::NativeInstallationIdentity::instance().resetForTesting();
        notes::NotesStudy::instance()->setActiveSession({});
        // The study timer as the application connects it.
        notes::NotesStudy::installAccountGate();
    }

    void TearDown() override {
        // Nothing of this test may still run when the next one starts, nor when the
        // process ends.
        settleServiceWork(server);
        notes::NotesAccount::resetForTesting();
        notes::NativeInstallationIdentity::instance().resetForTesting();
        notes::NotesStudy::instance()->setActiveSession({});
        notes::NotesAccount::setStudyTimer({});
        notes::ServiceAddress::setBaseForTesting(QUrl());
        if (previousDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previousDataHome);
    }

    // Secure-storage values as JSON objects.
    boost::json::object stored(const QString& key) const { return parse(store.values.value(key)); }
    QStringList queue() const {
        QStringList entries;
        if (!store.values.contains(notes::SessionRevocation::queueKey()))
            return entries;
        const boost::json::value value =
            boost::json::parse(store.values.value(notes::SessionRevocation::queueKey()).toStdString());
        for (const auto& entry : value.as_array())
            entries.append(QString::fromStdString(std::string(entry.as_string())));
        return entries;
    }
    static QString pair(const char* access, const char* refresh) {
        boost::json::object entry;
        entry["access"] = access ? boost::json::value(access) : boost::json::value(nullptr);
        entry["refresh"] = refresh ? boost::json::value(refresh) : boost::json::value(nullptr);
        return QString::fromUtf8(json(entry));
    }

    // The stored form of a queue.
    static QString queueValue(const QStringList& entries) {
        boost::json::array array;
        for (const QString& entry : entries)
            array.emplace_back(entry.toStdString());
        return QString::fromUtf8(json(array));
    }

    void signIn(const char* token, const char* refresh, const char* id, const char* name) {
        notes::NotesAccount::setToken(QString::fromUtf8(token));
        boost::json::object reply;
        reply["refresh_token"] = refresh;
        reply["profile"] = profileOf(id, name);
        resultOf(notes::NotesAccount::remember(reply));
        settlePicture();
    }

    // Waits for the session's picture refresh that a sign-in or switch starts.
    static void settlePicture() {
        testing_support::drainPostedEvents();
        EXPECT_TRUE(testing_support::waitUntil([] { return !notes::NotesAccount::avatar().isRefreshing(); }));
    }
    // The requests of "profile.php" other than the session picture's fetch (the body
    // {"action": "get"} alone, asking for JSON).
    QList<HttpRequestRecord> profileRequests() const {
        QList<HttpRequestRecord> requests = server.requests(QStringLiteral("/api/profile.php"));
        requests.removeIf([](const HttpRequestRecord& request) {
            return request.hasHeader("Accept") && parse(request.body) == boost::json::object{{"action", "get"}};
        });
        return requests;
    }

    void waitForDrain() {
        EXPECT_TRUE(testing_support::waitUntil([] { return !notes::NotesAccount::revocations().isDraining(); }));
    }

    QTemporaryDir support;
    QByteArray previousDataHome;
    testing_support::FakePlatform platform;
    testing_support::FakeSecureStorage store{platform};
    testing_support::LocalHttpServer server;
};

}  // namespace account_testing
