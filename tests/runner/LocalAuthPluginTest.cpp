// The local-authentication plug-in against a fingerprint service of ours (fprintd's
// manager and reader interfaces with scripted answers) on a private bus.

#include "engine/Engine.h"
#include "engine/MethodChannel.h"
#include "engine/PluginRegistrar.h"
#include "runner/plugins/FprintService.h"
#include "shell/HiddenNotesAccess.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCborArray>
#include <QCborMap>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>

using namespace quillvane;
using testing_support::waitFor;
using testing_support::waitUntil;

namespace {

const QString kFprint = QStringLiteral("net.reactivated.Fprint");
const QString kDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
const QString kReaderPath = QStringLiteral("/net/reactivated/Fprint/Device/0");
const QString kReason = QStringLiteral("非表示のノートを開くために認証してください。");

// A dbus-daemon with our configuration for the life of a test; never the system bus.
class PrivateBus {
public:
    // Leaves address_ empty if the daemon does not start or prints nothing; the fixture's SetUp
    // checks for that.
    PrivateBus() {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        // With --nofork the daemon stays the direct child of this process, so terminate() reaches
        // it, and --print-address writes the address to the output read below.
        daemon_.setArguments({QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                              QStringLiteral("--config-file=" QV_SOURCE_DIR "/tests/runner/private-bus.conf")});
        // The bus ends with the test program, also when a test crashes.
        daemon_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        daemon_.start();
        // Waits until a whole line has arrived, since a first chunk could hold only part of the
        // address. The loop also ends if the start fails or if ten seconds pass without new
        // output.
        while (daemon_.waitForStarted(10000) && !daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // Waits for the daemon to exit after asking it to, because destroying a QProcess that is still
    // running kills the process.
    ~PrivateBus() {
        daemon_.terminate();
        daemon_.waitForFinished(10000);
    }
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// QDBusContext gives the slots access to the call being handled, which is what lets them answer
// with a D-Bus error. The class info sets the interface name under which the slots are exported.
class FakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Manager")
public:
    bool hasReader = true;

public Q_SLOTS:
    QDBusObjectPath GetDefaultDevice() {
        if (!hasReader) {
            // The error reply takes the place of the normal answer, so the empty path returned
            // after it is not sent.
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoSuchDevice"), QStringLiteral("No devices available"));
            return {};
        }
        return QDBusObjectPath(kReaderPath);
    }
};

// A reader that keeps count of claims and releases and, once a verification starts,
// reports the scripted statuses.
class FakeReader : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Device")
public:
    explicit FakeReader(QDBusConnection bus) : bus_(std::move(bus)) {}

    QStringList enrolled{QStringLiteral("right-index-finger")};
    // What VerifyStart will report, in order: the result name and whether it ends the
    // verification. Left empty, a verification stays open until a test calls report() or it is
    // stopped.
    QList<QPair<QString, bool>> statuses;
    // The counters go up only for calls that succeed, so a refused Claim or Release does not show
    // in them. Tests with several cases reset them between cases.
    int claims = 0;
    int releases = 0;
    bool claimed = false;
    bool verifying = false;

    // Tests also call this directly to send a result in the middle of a verification. It leaves
    // verifying as it is, even when done is true: only VerifyStop clears that, so a missing stop
    // call becomes visible.
    void report(const QString& result, bool done) {
        QDBusMessage status = QDBusMessage::createSignal(kReaderPath, kDeviceInterface, QStringLiteral("VerifyStatus"));
        status << result << done;
        bus_.send(status);
    }

public Q_SLOTS:
    QStringList ListEnrolledFingers(const QString&) {
        // With no finger enrolled the caller gets the error and the empty list returned below is
        // dropped.
        if (enrolled.isEmpty())
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints"), QStringLiteral("no prints"));
        return enrolled;
    }
    void Claim(const QString&) {
        if (claimed) {
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.AlreadyInUse"), QStringLiteral("in use"));
            return;
        }
        claimed = true;
        ++claims;
    }
    // Does not touch verifying, so a reader released without VerifyStop is still caught by the
    // checks. A second Release in a row is refused and not counted.
    void Release() {
        if (!claimed) {
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.ClaimDevice"), QStringLiteral("not claimed"));
            return;
        }
        claimed = false;
        ++releases;
    }
    void VerifyStart(const QString&) {
        // A verification needs a claimed reader and none already running; otherwise the script is
        // not played.
        if (!claimed || verifying) {
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.ClaimDevice"), QStringLiteral("cannot verify"));
            return;
        }
        verifying = true;
        // After the answer to this call, as the service does.
        QTimer::singleShot(0, this, [this, script = statuses] {
            // The script was copied when the call came in, so changing statuses afterwards affects
            // only the next verification.
            for (const auto& [result, done] : script)
                report(result, done);
        });
    }
    void VerifyStop() { verifying = false; }

private:
    QDBusConnection bus_;
};

// The name under which Qt keeps this connection. Connecting and disconnecting must use the same
// one, and only one FakeFprintd can use it at a time.
const char* kFakeConnection = "fake-fprintd";

// The fingerprint service of the test, owning the service's name on the private bus.
struct FakeFprintd {
    // Declared before reader, which is constructed from it; members are initialised in this order.
    QDBusConnection bus;
    FakeManager manager;
    FakeReader reader;

    explicit FakeFprintd(const QString& address)
        : bus(QDBusConnection::connectToBus(address, QString::fromLatin1(kFakeConnection))), reader(bus) {
        // Both objects are in place before the service name is taken, so a client that sees the
        // name finds them answering. Only slots are exported, which keeps report() off the bus.
        bus.registerObject(QStringLiteral("/net/reactivated/Fprint/Manager"), &manager, QDBusConnection::ExportAllSlots);
        bus.registerObject(kReaderPath, &reader, QDBusConnection::ExportAllSlots);
        setRunning(true);
    }
    ~FakeFprintd() {
        // The objects are withdrawn while manager and reader still exist. Dropping the connection
        // name then lets the next test connect to its own bus, since connectToBus returns the
        // existing connection for a name still in use.
        bus.unregisterObject(kReaderPath);
        bus.unregisterObject(QStringLiteral("/net/reactivated/Fprint/Manager"));
        QDBusConnection::disconnectFromBus(QString::fromLatin1(kFakeConnection));
    }
    // Only the service name comes and goes; the connection and the objects stay, so a test can
    // take the service away and bring it back.
    void setRunning(bool running) {
        if (running)
            bus.registerService(kFprint);
        else
            bus.unregisterService(kFprint);
    }
};

class LocalAuthPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing bus is reported
        // here instead of as a string of failed calls.
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(fprintd.bus.isConnected());
        RegisterLocalAuthPlugin(&registrar, CreateDBusFprintService(bus.address()));
    }

    // Returns the future without waiting, so that a test can press a button or send a signal while
    // the call is open. call() is the waiting form.
    QFuture<engine::MethodResult> invoke(const char* method, const QCborValue& arguments = {}) {
        return engine.messenger().invoke(QString::fromLatin1(engine::channels::kLocalAuth), QString::fromLatin1(method),
                                         arguments);
    }
    engine::MethodResult call(const char* method) { return waitFor(invoke(method)); }
    // Only stickyAuth varies between tests. The answer stays open for as long as the reader
    // reports nothing final.
    QFuture<engine::MethodResult> authenticate(bool sticky = false) {
        return invoke("authenticate", QCborMap{{QStringLiteral("localizedReason"), kReason},
                                               {QStringLiteral("biometricOnly"), true},
                                               {QStringLiteral("useErrorDialogs"), false},
                                               {QStringLiteral("stickyAuth"), sticky},
                                               {QStringLiteral("sensitiveTransaction"), true}});
    }
    // Searches the top-level windows anew on each call, because the plug-in creates the prompt and
    // the test holds no pointer to it. A hidden prompt counts as gone, and nullptr means none is
    // showing.
    static QWidget* prompt() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("fingerprintPrompt") && widget->isVisible())
                return widget;
        return nullptr;
    }
    // The verification runs and our prompt shows.
    bool prompting() {
        // Waits for both conditions, so their order does not matter. Tests assert this before they
        // dereference prompt() or end the authentication.
        return waitUntil([&] { return fprintd.reader.verifying && prompt() != nullptr; });
    }
    // The reader was claimed once and given back, with its verification stopped.
    void expectReleasedAfterOneClaim() {
        // Expects counters that started at zero. The reader's state is checked without waiting, so
        // it must have been given back by the time the answer arrived; only the prompt may take a
        // little longer to disappear.
        EXPECT_EQ(fprintd.reader.claims, 1);
        EXPECT_EQ(fprintd.reader.releases, 1);
        EXPECT_FALSE(fprintd.reader.claimed);
        EXPECT_FALSE(fprintd.reader.verifying);
        EXPECT_TRUE(waitUntil([] { return prompt() == nullptr; }));
    }
    // The authentication ends as not passed, and the reader is given back.
    void expectNotPassedAndReleased(QFuture<engine::MethodResult> answer) {
        // An authentication that is cancelled or interrupted is a successful call with the value
        // false, not an error.
        const engine::MethodResult result = waitFor(answer);
        ASSERT_TRUE(result.isSuccess()) << result.errorCode().toStdString();
        EXPECT_FALSE(result.value().toBool());
        expectReleasedAfterOneClaim();
    }

    // The order of these members matters: the fake service needs the address of the running bus,
    // and the registrar points at the engine. Destruction runs in reverse, so the fake disconnects
    // before the daemon is stopped.
    PrivateBus bus;
    FakeFprintd fprintd{bus.address()};
    QTemporaryDir dir;
    engine::Engine engine{engine::EngineProject(dir.path())};
    engine::PluginRegistrar registrar{&engine, QStringLiteral("LocalAuthPlugin")};
};

TEST_F(LocalAuthPlugin, ReaderAndEnrolledFingersDecideWhatIsOffered) {
    struct Case {
        const char* name;
        bool running;
        bool reader;
        QStringList enrolled;
        bool supported;
        bool fingerprint;
    };
    const QStringList finger{QStringLiteral("left-thumb")};
    const Case cases[] = {
        {"reader with an enrolled finger", true, true, finger, true, true},
        {"reader without enrolled finger", true, true, {}, true, false},
        {"no reader", true, false, finger, false, false},
        {"no fingerprint service", false, true, finger, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same plug-in instance is asked in every case, so its answers must follow the current
        // state of the service; one remembered from the first case would fail the second. The
        // claim counter needs no reset because no case here may claim the reader.
        fprintd.setRunning(c.running);
        fprintd.manager.hasReader = c.reader;
        fprintd.reader.enrolled = c.enrolled;
        const engine::MethodResult supported = call("isDeviceSupported");
        ASSERT_TRUE(supported.isSuccess());
        EXPECT_EQ(supported.value().toBool(), c.supported);
        const engine::MethodResult kinds = call("getAvailableBiometrics");
        ASSERT_TRUE(kinds.isSuccess());
        EXPECT_EQ(kinds.value().toArray(),
                  c.fingerprint ? QCborArray{QStringLiteral("fingerprint")} : QCborArray());
        if (!c.fingerprint) {
            // Nothing to verify against: not passed, and the reader is never claimed.
            const engine::MethodResult passed = waitFor(authenticate());
            ASSERT_TRUE(passed.isSuccess());
            EXPECT_FALSE(passed.value().toBool());
            EXPECT_EQ(fprintd.reader.claims, 0);
            EXPECT_EQ(prompt(), nullptr);
        }
    }
}

TEST_F(LocalAuthPlugin, VerificationOutcomeIsTheAnswerAndTheReaderIsReleased) {
    struct Case {
        const char* name;
        QList<QPair<QString, bool>> statuses;
        std::optional<bool> passed;  // none: the error "NotAvailable"
    };
    // In the third case the first status carries false for done, so it must not settle the answer:
    // the call has to stay open until the match and then pass. A disconnected reader is an error,
    // unlike a finger that does not match.
    const Case cases[] = {
        {"match", {{QStringLiteral("verify-match"), true}}, true},
        {"no match", {{QStringLiteral("verify-no-match"), true}}, false},
        {"unusable scan, then a match",
         {{QStringLiteral("verify-retry-scan"), false}, {QStringLiteral("verify-match"), true}}, true},
        {"reader disconnected", {{QStringLiteral("verify-disconnected"), true}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters are reset so that exactly one claim and one release can be expected per
        // case. The script must be set before authenticate(), as VerifyStart copies it.
        fprintd.reader.claims = fprintd.reader.releases = 0;
        fprintd.reader.statuses = c.statuses;
        const engine::MethodResult result = waitFor(authenticate());
        if (c.passed) {
            ASSERT_TRUE(result.isSuccess()) << result.errorCode().toStdString();
            EXPECT_EQ(result.value().toBool(), *c.passed);
        } else {
            ASSERT_TRUE(result.isError());
            EXPECT_EQ(result.errorCode(), QStringLiteral("NotAvailable"));
        }
        // Applies to the error case too: the reader must be given back even when it reports itself
        // disconnected.
        expectReleasedAfterOneClaim();
    }
}

TEST_F(LocalAuthPlugin, PromptShowsTheReasonAndCancelReleasesTheReader) {
    // No statuses are scripted, so the verification stays open and the prompt remains up until the
    // test acts.
    QFuture<engine::MethodResult> answer = authenticate();
    ASSERT_TRUE(prompting());
    const auto* reason = prompt()->findChild<QLabel*>(QStringLiteral("reason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), kReason);
    EXPECT_TRUE(fprintd.reader.claimed);

    prompt()->findChild<QAbstractButton*>(QStringLiteral("cancel"))->click();
    expectNotPassedAndReleased(answer);
}

TEST_F(LocalAuthPlugin, LeavingTheForegroundEndsAnAuthenticationThatIsNotSticky) {
    QFuture<engine::MethodResult> answer = authenticate(/*sticky=*/false);
    ASSERT_TRUE(prompting());
    // The signal is emitted by hand, so the test does not depend on a window system taking the
    // focus away.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    expectNotPassedAndReleased(answer);
}

TEST_F(LocalAuthPlugin, StickyAuthenticationOutlastsLeavingTheForeground) {
    QFuture<engine::MethodResult> answer = authenticate(/*sticky=*/true);
    ASSERT_TRUE(prompting());
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationHidden);
    // Delivers what is already queued, so that an ending triggered by the signal through posted
    // events would show in the checks that follow.
    testing_support::drainPostedEvents();
    EXPECT_FALSE(answer.isFinished());
    EXPECT_TRUE(fprintd.reader.claimed);

    // Sent by hand because the script is empty. A match arriving now must still be accepted, which
    // shows that the verification was kept running and not just left unanswered.
    fprintd.reader.report(QStringLiteral("verify-match"), true);
    const engine::MethodResult result = waitFor(answer);
    ASSERT_TRUE(result.isSuccess());
    EXPECT_TRUE(result.value().toBool());
    expectReleasedAfterOneClaim();
}

TEST_F(LocalAuthPlugin, OneAuthenticationAtATimeAndStopEndsIt) {
    QFuture<engine::MethodResult> first = authenticate();
    ASSERT_TRUE(prompting());
    // The second request is refused at once while the first stays open. The single claim checked
    // at the end shows that the refused request never claimed the reader.
    const engine::MethodResult second = waitFor(authenticate());
    ASSERT_TRUE(second.isError());
    EXPECT_EQ(second.errorCode(), QStringLiteral("auth_in_progress"));

    const engine::MethodResult stopped = call("stopAuthentication");
    ASSERT_TRUE(stopped.isSuccess());
    EXPECT_TRUE(stopped.value().toBool());
    expectNotPassedAndReleased(first);
}

TEST_F(LocalAuthPlugin, ReaderHeldByAnotherProgramIsAnErrorAndStaysWithIt) {
    // Setting the flag directly leaves claims at zero and makes the plug-in's own Claim fail with
    // AlreadyInUse.
    fprintd.reader.claimed = true;  // claimed by someone else
    const engine::MethodResult result = waitFor(authenticate());
    ASSERT_TRUE(result.isError());
    EXPECT_EQ(result.errorCode(), QStringLiteral("NotAvailable"));
    EXPECT_TRUE(fprintd.reader.claimed);
    // The fake does not track who holds the claim and would accept a Release from the plug-in, so
    // this count is what catches a release without a claim of its own.
    EXPECT_EQ(fprintd.reader.releases, 0);
    EXPECT_EQ(prompt(), nullptr);
}

}  // namespace

#include "LocalAuthPluginTest.moc"

// The hidden-notes gate unlocking through the plug-in: what the user sees of each outcome.
TEST_F(LocalAuthPlugin, HiddenNotesGateUnlocksOnAMatchOnly) {
    struct Case {
        const char* name;
        bool reader;
        QStringList enrolled;
        QList<QPair<QString, bool>> statuses;
        bool unlocked;
        int claims;
    };
    const QStringList finger{QStringLiteral("right-index-finger")};
    // The last two cases script a match as well, so it is the missing reader or finger that keeps
    // the gate closed, and the zero claims show that no verification was attempted.
    const Case cases[] = {
        {"match", true, finger, {{QStringLiteral("verify-match"), true}}, true, 1},
        {"no match", true, finger, {{QStringLiteral("verify-no-match"), true}}, false, 1},
        {"no reader", false, finger, {{QStringLiteral("verify-match"), true}}, false, 0},
        {"no enrolled finger", true, {}, {{QStringLiteral("verify-match"), true}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fprintd.manager.hasReader = c.reader;
        fprintd.reader.enrolled = c.enrolled;
        fprintd.reader.statuses = c.statuses;
        fprintd.reader.claims = fprintd.reader.releases = 0;
        // A new gate for each case, so that neither an earlier unlock nor an earlier error carries
        // over.
        notes::HiddenNotesAccess gate(&notes::HiddenNotesAccess::nativeAuthenticate);
        QObject screen;
        gate.protect(&screen);
        EXPECT_EQ(waitFor(gate.unlock()), c.unlocked);
        EXPECT_EQ(gate.covered(), !c.unlocked);
        // A successful unlock leaves no error. All the failing cases give the same kNotPassed,
        // whether the finger did not match or there was nothing to verify against.
        EXPECT_EQ(gate.lastError(), c.unlocked ? std::nullopt : std::optional(notes::HiddenNotesAccess::kNotPassed));
        EXPECT_EQ(fprintd.reader.claims, c.claims);
        // Each claim must be matched by a release, and where nothing was claimed nothing may be
        // released.
        EXPECT_EQ(fprintd.reader.releases, c.claims);
        EXPECT_FALSE(fprintd.reader.claimed);
        EXPECT_FALSE(fprintd.reader.verifying);
    }
}

TEST_F(LocalAuthPlugin, HiddenNotesGateFailsWhenTheWindowLeavesTheForegroundMidPrompt) {
    notes::HiddenNotesAccess gate(&notes::HiddenNotesAccess::nativeAuthenticate);
    QObject screen;
    gate.protect(&screen);
    // The future is kept unwaited so that the foreground can be lost while the prompt is up.
    QFuture<bool> unlocking = gate.unlock();
    ASSERT_TRUE(prompting());
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(waitFor(unlocking));
    EXPECT_EQ(gate.lastError(), notes::HiddenNotesAccess::kNotPassed);
    expectReleasedAfterOneClaim();
    // Coming back to the foreground must not open the gate by itself; after the failed attempt the
    // notes stay covered.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(gate.covered());
}
