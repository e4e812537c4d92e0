/*
 * Lets a test drive the study model against a scripted service and read back what it sent and
 * stored. A request is recorded first, then dropped if the service is down, then offered to the
 * test's own answer hook, and only after that handled by the built-in rules, which change the one
 * current timer. The test fixture points the process-wide account, address and study singletons at
 * temporary places and restores them afterwards. Time passes for the service only as the shared
 * clock is moved, so elapsed values can be stated exactly.
 */
#pragma once

// The study timer's tests: the study-room service played by a local HTTP server over a
// hand-moved clock, secure storage on its channel, an empty application-support folder,
// and a fresh study model that starts signed out.

#include "account/AccountFixture.h"
#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account/ServiceJson.h"
#include "coach/NotesStudy.h"
#include "engine/Futures.h"
#include "model/FormatError.h"
#include "model/LocalStore.h"
#include "model/NativeInstallationIdentity.h"
#include "support/FakeChannel.h"
#include "support/FakeSecureStorage.h"
#include "support/LocalHttpServer.h"
#include "support/ManualAppClock.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace study_testing {

using testing_support::HttpRequestRecord;
using testing_support::HttpResponse;

// The view carries its length, so the bytes are not copied first. Invalid JSON or a top level that
// is not an object throws.
inline boost::json::object parse(const QByteArray& text) {
    return boost::json::parse(std::string_view(text.constData(), size_t(text.size()))).as_object();
}
inline QByteArray json(const boost::json::value& value) { return notes::servicejson::encode(value); }
// A value that is not a string gives an empty text, so a mistyped action or id matches none of the
// names it is compared with.
inline QString text(const boost::json::value& value) {
    return value.is_string() ? QString::fromUtf8(value.as_string().data(), qsizetype(value.as_string().size()))
                             : QString();
}
// Keeps the object's own order, which in Boost.JSON is the order of insertion while nothing is
// erased.
inline std::vector<std::string> keysOf(const boost::json::object& object) {
    std::vector<std::string> keys;
    for (const auto& member : object)
        keys.emplace_back(member.key());
    return keys;
}

// The message of a FormatError failure; "<success>" or "<other>" otherwise.
template <typename T>
QString outcomeOf(QFuture<T> future) {
    // Bounded at 20 seconds, so a call that never finishes gives a readable outcome and does not
    // hang the run.
    if (!testing_support::waitUntil([&] { return future.isFinished(); }, 20000))
        return QStringLiteral("<still running>");
    try {
        // A failure held by the future comes out here as an exception, which is why the call
        // stands inside the try.
        engine::takeResult(future);
    } catch (const notes::FormatError& error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("<other>");
    }
    return QStringLiteral("<success>");
}

// The study-room service: one current timer with a revision, its elapsed time taken
// from the test clock, a pomodoro break after "timer_context", and offline records
// accepted unless their client id is refused.
class FakeStudyRoom {
public:
    // The elapsed time is split in two: baseMs holds what earlier runs added up, and runningSince
    // marks the start of the present run and is empty while paused. The target matters only in
    // "timer" mode, the study and break lengths only in "pomodoro" mode.
    struct Timer {
        QString id;
        QString mode = QStringLiteral("stopwatch");
        qint64 target = 0;
        qint64 baseMs = 0;
        std::optional<qint64> runningSince;
        bool rest = false;
        QString restParent;
        QString planTaskId;
        qint64 studySeconds = 1500;
        qint64 breakSeconds = 300;
    };

    FakeStudyRoom(testing_support::LocalHttpServer& server, testing_support::ManualAppClock& clock)
        : clock_(clock) {
        // The handler keeps a pointer to this object and reads the clock by reference, so both
        // must stay alive while requests can still arrive.
        server.route(QStringLiteral("/api/studyroom.php"), [this](const HttpRequestRecord& request) {
            const boost::json::object body = parse(request.body);
            const QString action = text(body.at("action"));
            // Recorded before the checks below, so attempts that end in a dropped connection are
            // counted by bodies() too.
            received.append(body);
            // Being down takes precedence over the answer hook.
            if (down)
                return dropped();
            if (answer) {
                // An empty result from the hook passes the request on to the normal rules, so a
                // test can override one action and leave the others alone.
                if (std::optional<HttpResponse> given = answer(action, body))
                    return *given;
            }
            return handle(action, body);
        });
    }

    // The bodies received with this action, in order.
    QList<boost::json::object> bodies(const QString& action) const {
        QList<boost::json::object> out;
        for (const boost::json::object& body : received)
            if (text(body.at("action")) == action)
                out.append(body);
        return out;
    }

    // A timer started elsewhere (another device, a study plan).
    void startElsewhere(Timer timer) {
        // Replaces whatever was running without recording it as finished. The new revision tells a
        // client that its copy of the timer is out of date.
        current = std::move(timer);
        ++revision;
    }

    boost::json::object timerMap() const {
        boost::json::object map;
        // Without a timer the map holds just two keys. The revision is still sent, so a client can
        // tell that the timer went away.
        if (!current) {
            map["timer_active"] = false;
            map["revision"] = "r" + std::to_string(revision);
            return map;
        }
        map["session_id"] = current->id.toStdString();
        map["revision"] = "r" + std::to_string(revision);
        map["timer_active"] = true;
        map["mode"] = current->mode.toStdString();
        // Keys that belong to one mode are left out in the others, so a reader must not expect
        // them. The parent session appears only during a break.
        if (current->mode == QLatin1String("timer"))
            map["timer_target_seconds"] = current->target;
        if (current->mode == QLatin1String("pomodoro")) {
            map["pomodoro_study_seconds"] = current->studySeconds;
            map["pomodoro_break_seconds"] = current->breakSeconds;
            map["pomodoro_rest"] = current->rest;
            if (current->rest)
                map["rest_parent_session_id"] = current->restParent.toStdString();
        }
        if (!current->planTaskId.isEmpty())
            map["plan_task_id"] = current->planTaskId.toStdString();
        map["elapsed_ms"] = elapsedMs();
        map["running"] = current->runningSince.has_value();
        map["category"] = "数学";
        map["material"] = "青チャート";
        return map;
    }

    // With baseMs at 60000, a run started at 100000 and the clock at 130000, the result is 60000 +
    // 30000 = 90000 ms. While paused it stays at baseMs.
    qint64 elapsedMs() const {
        if (!current)
            return 0;
        return current->baseMs + (current->runningSince ? clock_.nowMs() - *current->runningSince : 0);
    }

    QList<boost::json::object> received;
    // Empty means that no timer is active; there is room for only one at a time.
    std::optional<Timer> current;
    // Sent as text with an "r" in front, so the first value is "r1".
    int revision = 1;
    bool down = false;
    QSet<QString> refusedClientIds;     // offline records the service does not accept
    QSet<QString> refusedFinishIds;     // queued finishes it refuses
    QStringList finishedIds;            // sessions finished through "finish_session"
    QStringList acceptedOffline;        // client ids of accepted offline records
    // Answers an action before the service does, when it gives a response.
    std::function<std::optional<HttpResponse>(const QString&, const boost::json::object&)> answer;

private:
    // Stands for a network failure: the client gets no reply at all, unlike refused(), which is a
    // proper answer.
    static HttpResponse dropped() {
        HttpResponse response;
        response.dropConnection = true;
        return response;
    }
    // Takes the body by value so that it can add "ok" without touching the caller's object.
    static HttpResponse ok(boost::json::object body = {}) {
        body["ok"] = true;
        return HttpResponse::json(200, json(body));
    }
    HttpResponse withTimer() const {
        boost::json::object body;
        body["timer"] = timerMap();
        return ok(body);
    }
    // A status of 409 with a message and no "ok" key, so the client can tell a refusal from a lost
    // connection.
    static HttpResponse refused(const char* message) {
        boost::json::object body;
        body["message"] = message;
        return HttpResponse::json(409, json(body));
    }

    HttpResponse handle(const QString& action, const boost::json::object& body) {
        const qint64 now = clock_.nowMs();
        if (action == QLatin1String("bootstrap")) {
            boost::json::object catalog;
            // The lists hold stray entries, a bare 7 here and a bare "x" among the materials, and
            // one id is the text "2" where the other is a number. A client has to skip or convert
            // these to read the catalogue.
            catalog["categories"] = boost::json::array{boost::json::object{{"id", 1}, {"name", "数学"}}, 7,
                                                       boost::json::object{{"id", "2"}, {"name", "英語"}}};
            catalog["materials"] = boost::json::array{
                boost::json::object{{"id", 5}, {"kind", "book"}, {"title", "青チャート"}, {"category_id", 1}}, "x"};
            catalog["reset_minute"] = 240;
            return ok(catalog);
        }
        // The client's own id becomes the session id, so later calls can name the session without
        // the reply carrying it. A timer that was already there is replaced, and the lengths of a
        // pomodoro keep their defaults because they are not read from the request.
        if (action == QLatin1String("start_session")) {
            Timer timer;
            timer.id = text(body.at("client_id"));
            const boost::json::object& block = body.at("timer").as_object();
            timer.mode = text(block.at("mode"));
            if (block.contains("timer_target_seconds"))
                timer.target = block.at("timer_target_seconds").as_int64();
            timer.runningSince = now;
            current = timer;
            ++revision;
            return ok();
        }
        if (action == QLatin1String("timer_snapshot"))
            return withTimer();
        // A finish without "elapsed_seconds" acts on the live timer and must name it. One that
        // carries its own elapsed time is a queued finish and goes to the branch further down.
        if (action == QLatin1String("pause_session") || action == QLatin1String("resume_session") ||
            (action == QLatin1String("finish_session") && !body.contains("elapsed_seconds"))) {
            if (!current || text(body.at("session_id")) != current->id)
                return refused("セッションが見つかりません。");
            // Pausing a paused timer, or resuming a running one, changes no time but still
            // succeeds and raises the revision.
            if (action == QLatin1String("pause_session") && current->runningSince) {
                // Must come before runningSince is cleared, because elapsedMs() needs it to count
                // the present run.
                current->baseMs = elapsedMs();
                current->runningSince.reset();
            } else if (action == QLatin1String("resume_session") && !current->runningSince) {
                current->runningSince = now;
            } else if (action == QLatin1String("finish_session")) {
                // The id is recorded first, since reset() destroys the timer that holds it.
                finishedIds.append(current->id);
                current.reset();
            }
            ++revision;
            return withTimer();
        }
        // A queued finish may name a session that is no longer current, so the id is not checked
        // against the timer. It is recorded either way, and the timer is cleared only when the ids
        // match.
        if (action == QLatin1String("finish_session")) {
            const QString id = text(body.at("session_id"));
            if (refusedFinishIds.contains(id))
                return refused("このセッションは終了できません。");
            finishedIds.append(id);
            if (current && current->id == id)
                current.reset();
            return ok();
        }
        // Turns a finished study phase into a running break. For the parent session "s1" the break
        // gets the id "rest-s1" and keeps "s1" as its parent, which timerMap() then reports.
        if (action == QLatin1String("timer_context")) {
            const boost::json::object& timer = body.at("timer").as_object();
            Timer rest;
            rest.id = QStringLiteral("rest-") + text(timer.at("rest_parent_session_id"));
            rest.mode = QStringLiteral("pomodoro");
            rest.rest = true;
            rest.restParent = text(timer.at("rest_parent_session_id"));
            rest.runningSince = now;
            current = rest;
            ++revision;
            return ok();
        }
        // Works only while a break is current. Stopping it removes the timer but adds nothing to
        // finishedIds, because a break is not a study session.
        if (action == QLatin1String("timer_rest_control")) {
            if (!current || !current->rest)
                return refused("休憩中ではありません。");
            const QString command = text(body.at("command"));
            if (command == QLatin1String("stop"))
                current.reset();
            else if (command == QLatin1String("pause") && current->runningSince) {
                current->baseMs = elapsedMs();
                current->runningSince.reset();
            } else if (command == QLatin1String("resume") && !current->runningSince) {
                current->runningSince = now;
            }
            ++revision;
            return withTimer();
        }
        // A refused record does not fail the request: the reply is a success that merely leaves
        // its id out. The client has to compare the returned ids with those it sent.
        if (action == QLatin1String("sync_offline_records")) {
            boost::json::array accepted;
            for (const boost::json::value& record : body.at("records").as_array()) {
                const QString id = text(record.as_object().at("client_id"));
                if (!refusedClientIds.contains(id)) {
                    accepted.emplace_back(id.toStdString());
                    acceptedOffline.append(id);
                }
            }
            boost::json::object reply;
            reply["accepted_client_ids"] = std::move(accepted);
            return ok(reply);
        }
        return refused("不明な操作です。");
    }

    testing_support::ManualAppClock& clock_;
};

// Each test gets its own server, clock, storage and folder, while the account, identity and study
// objects are shared by the whole process and have to be reset around it.
class StudyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(support.isValid());
        // Kept so that TearDown can put the variable back for the rest of the process.
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", support.path().toUtf8());
        ASSERT_TRUE(server.start());
        // The folder and the address are set before the resets, so the singletons start over
        // against the temporary places.
        notes::ServiceAddress::setBaseForTesting(server.baseUrl());
        notes::NotesAccount::resetForTesting();
        notes::NativeInstallationIdentity::instance().resetForTesting();
        study()->resetForTesting();
    }

    void TearDown() override {
        // Nothing of this test may still run when the next one starts, nor when the
        // process ends: the study's own exchanges and what a sign-in started (its picture
        // fetch).
        server.releaseHeld();
        // Replies held back by the server are released first, because an exchange waiting for one
        // could keep this wait from ending. Only when the model is idle are the singletons reset
        // and the address taken away.
        testing_support::waitUntil([this] { return !study()->syncing() && !study()->polling() && !study()->busy(); });
        account_testing::settleServiceWork(server);
        study()->resetForTesting();
        notes::NotesAccount::resetForTesting();
        notes::NativeInstallationIdentity::instance().resetForTesting();
        notes::ServiceAddress::setBaseForTesting(QUrl());
        // A null value means the variable was not set at all, which differs from set but empty, so
        // it is removed and not set to an empty text.
        if (previousDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previousDataHome);
    }

    static notes::NotesStudy* study() { return notes::NotesStudy::instance(); }

    // Sets the access token first, then passes a reply like that of a login to remember() and
    // waits for it to finish. The handle follows from the id: "u1" becomes "u1_handle".
    void signIn(const char* id, const char* token = "access-1") {
        notes::NotesAccount::setToken(QString::fromUtf8(token));
        boost::json::object profile;
        profile["public_id"] = id;
        profile["display_name"] = "学習者";
        profile["handle"] = std::string(id) + "_handle";
        profile["profile_complete"] = true;
        boost::json::object reply;
        reply["refresh_token"] = "refresh-1";
        reply["profile"] = profile;
        QFuture<void> remembering = notes::NotesAccount::remember(reply);
        testing_support::waitUntil([&] { return remembering.isFinished(); });
    }
    // Signed out in memory, as after a logout.
    void signOut() { notes::NotesAccount::resetForTesting(); }

    // Runs a model call to its end and gives its outcome.
    QString run(QFuture<void> future) { return outcomeOf(future); }

    QString supportFolder() const { return notes::LocalStore().supportFolder(); }
    // The file name depends on the owner, so tests can look at one account's saved state apart
    // from another's.
    QString studyFilePath(const QString& owner) const {
        return supportFolder() + QLatin1Char('/') + notes::LocalStore::studyStateFileName(owner);
    }
    // Empty when the file is missing or cannot be opened. A file that exists but holds broken JSON
    // makes parse() throw.
    std::optional<boost::json::object> studyFile(const QString& owner) const {
        QFile file(studyFilePath(owner));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return parse(file.readAll());
    }
    // Creates the folder first, since a fresh test has none yet, and replaces the file if it
    // exists. The bytes are written out when the QFile closes at the end of the function.
    void writeFile(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(supportFolder());
        QFile file(supportFolder() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Matches the first category in the service's catalogue, and the name is the one timerMap()
    // reports.
    static boost::json::object category() { return {{"id", 1}, {"name", "数学"}}; }

    // Members are built in this order and destroyed in reverse. The storage needs the platform,
    // and the room needs the server and the clock, so those have to be declared before it.
    QTemporaryDir support;
    QByteArray previousDataHome;
    testing_support::ManualAppClock clock;
    testing_support::FakePlatform platform;
    testing_support::FakeSecureStorage store{platform};
    testing_support::LocalHttpServer server;
    FakeStudyRoom room{server, clock};
};

}  // namespace study_testing
