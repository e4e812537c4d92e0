/*
 * Exercises the runner at two levels: the real executable, started as a child process from a
 * throwaway folder, and MainWindow and Engine objects built inside the test process. ProgramFolder
 * serves both; the in-process tests only borrow its data subfolder as the engine project and do
 * not call run(). The plugin tests get by with an empty folder, since registering and calling
 * channels needs an Engine but no application. Channel answers arrive later, so the tests wait for
 * them through testing_support before looking at a result.
 */
#include "engine/Engine.h"
#include "engine/MethodChannel.h"
#include "runner/MainWindow.h"
#include "runner/RunnerUtils.h"
#include "runner/SystemTheme.h"
#include "runner/plugins/Plugins.h"
#include "support/TestSupport.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QPromise>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillvane;

namespace {

// A copy of the program in its own folder, with the given application library (or none).
struct ProgramFolder {
    // Removed with its contents on destruction, so a MainWindow that uses the folder is declared
    // after it and is destroyed first.
    QTemporaryDir dir;

    explicit ProgramFolder(const QString& appLibrary) {
        const QString root = dir.path();
        QFile::copy(QStringLiteral(QV_PROGRAM_PATH), root + QStringLiteral("/Quillvane"));
        // The engine library keeps its own file name, while the application library is renamed to
        // app.so whatever it was called.
        QFile::copy(QStringLiteral(QV_ENGINE_LIBRARY_PATH),
                    root + QLatin1Char('/') + QFileInfo(QStringLiteral(QV_ENGINE_LIBRARY_PATH)).fileName());
        QDir(root).mkpath(QStringLiteral("data/assets"));
        // An empty path leaves a folder that is complete except for app.so, which is the case
        // ProgramWithoutApplicationEndsWithOne needs.
        if (!appLibrary.isEmpty())
            QFile::copy(appLibrary, root + QStringLiteral("/data/app.so"));
    }

    // Runs the program; returns its exit code, or -1 when it did not end in time.
    int run(const QStringList& arguments) {
        QProcess process;
        process.setProgram(dir.path() + QStringLiteral("/Quillvane"));
        process.setArguments(arguments);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the child open its window on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A runtime folder of its own: no other program of the user takes the start over.
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        // The XDG rules want a runtime folder that only its owner can enter, so the default
        // permissions of mkpath are narrowed.
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        // Keeps whatever the program stores out of the data folder of the user running the tests.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("share")));
        process.setProcessEnvironment(env);
        process.start();
        // This is also false when the program could not be started at all, so -1 covers that case
        // too.
        if (!process.waitForFinished(60000)) {
            process.kill();
            return -1;
        }
        // A crash has no meaningful exit code. Both negative values lie outside the range of a
        // real one, so neither can pass for the 0 or 1 the tests expect.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
};

}  // namespace

// Four arguments go in and three come out: the first is dropped, and the null string stays as an
// empty argument, so the positions of the others do not shift.
TEST(Runner, ArgumentsLeaveOutTheProgramNameAndAreUtf8) {
    const std::vector<std::string> arguments =
        ArgumentsAsUtf8({QStringLiteral("/opt/Quillvane"), QStringLiteral("ノート.cvleaf"), QStringLiteral("naïve"), QString()});
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], "\xE3\x83\x8E\xE3\x83\xBC\xE3\x83\x88.cvleaf");
    EXPECT_EQ(arguments[1], "na\xC3\xAFve");
    EXPECT_EQ(arguments[2], "");
}

TEST(Runner, ProgramHandsArgumentsToTheApplicationAndEndsWithZeroOnClose) {
    ProgramFolder program(QStringLiteral(QV_PROBE_APP_PATH));
    const QString out = program.dir.filePath(QStringLiteral("arguments.txt"));
    EXPECT_EQ(program.run({out, QStringLiteral("日本語のノート"), QStringLiteral("Ünïcode")}), 0);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The probe ends each argument with a newline, so three arguments split into four pieces, the
    // last one empty.
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    // The first line being the output path itself shows that the program's own name was not handed
    // on.
    EXPECT_EQ(QString::fromUtf8(lines[0]), out);
    EXPECT_EQ(QString::fromUtf8(lines[1]), QStringLiteral("日本語のノート"));
    EXPECT_EQ(QString::fromUtf8(lines[2]), QStringLiteral("Ünïcode"));
}

TEST(Runner, ProgramWithoutApplicationEndsWithOne) {
    // Braces are needed here: with parentheses the line would declare a function instead of an
    // object.
    ProgramFolder program{QString()};
    EXPECT_EQ(program.run({}), 1);
}

TEST(Runner, FailedStartShowsNoWindow) {
    QTemporaryDir empty;
    MainWindow window(engine::EngineProject(empty.path()));
    EXPECT_FALSE(window.CreateHostWindow(QStringLiteral("Quillvane"), QPoint(10, 10), QSize(1280, 720)));
    ASSERT_NE(window.controller(), nullptr);
    // The controller outlives the failed start but holds neither engine nor view, so callers must
    // check both before use.
    EXPECT_EQ(window.controller()->engine(), nullptr);
    EXPECT_EQ(window.controller()->view(), nullptr);
    ASSERT_NE(window.handle(), nullptr);
    EXPECT_FALSE(window.handle()->isVisible());
}

TEST(Runner, WindowOpensAt1280By720AfterTheFirstFrame) {
    ProgramFolder program(QStringLiteral(QV_PROBE_APP_PATH));
    // No entry-point arguments are given here, and without them the probe application returns at
    // once and leaves the window open.
    MainWindow window(engine::EngineProject(program.dir.filePath(QStringLiteral("data"))));
    ASSERT_TRUE(window.CreateHostWindow(QStringLiteral("Quillvane"), QPoint(10, 10), QSize(1280, 720)));
    ASSERT_NE(window.controller(), nullptr);
    // Nothing is waited for in between, so CreateHostWindow must have shown the window before it
    // returns true.
    EXPECT_TRUE(window.handle()->isVisible());
    EXPECT_EQ(window.handle()->windowTitle(), QStringLiteral("Quillvane"));
    EXPECT_EQ(window.handle()->size(), QSize(1280, 720));
    EXPECT_EQ(window.content()->geometry(), QRect(0, 0, 1280, 720));
    // Compared with the runner's own list; PluginsRegisterInOrder spells out the names.
    EXPECT_EQ(window.controller()->engine()->registeredPlugins(), PluginRegistrationOrder());
}

TEST(Runner, PluginsRegisterInOrder) {
    QTemporaryDir empty;
    engine::Engine engine{engine::EngineProject(empty.path())};
    RegisterAllPlugins(&engine);
    // Order counts in this comparison. A new plugin needs its name here, at its place, and its
    // channel in the loop below.
    const QStringList expected = {
        QStringLiteral("AppLinksPlugin"),     QStringLiteral("AudioPlaybackPlugin"),
        QStringLiteral("WebViewWindowPlugin"), QStringLiteral("FileSelectorPlugin"),
        QStringLiteral("FirebaseCorePlugin"), QStringLiteral("SecureStoragePlugin"),
        QStringLiteral("LocalAuthPlugin"),    QStringLiteral("PrintingPlugin"),
        QStringLiteral("AudioRecordingPlugin"), QStringLiteral("SharePlugin"),
        QStringLiteral("UrlLauncherPlugin"),  QStringLiteral("WindowToFrontPlugin"),
        QStringLiteral("AppVersionPlugin"),
        QStringLiteral("DocumentsPlugin"),    QStringLiteral("ShortcutsPlugin"),
        QStringLiteral("CameraPlugin"),
        QStringLiteral("PencilPlugin"),       QStringLiteral("MemoryPressurePlugin"),
        QStringLiteral("HandwritingPlugin"),
    };
    EXPECT_EQ(engine.registeredPlugins(), expected);

    // Every channel now has a handler; facilities this platform lacks say so.
    for (const char* channel : {engine::channels::kAppLinks, engine::channels::kAudioPlayback, engine::channels::kWebViewWindow,
                                engine::channels::kFileSelector, engine::channels::kFirebaseCore, engine::channels::kSecureStorage,
                                engine::channels::kLocalAuth, engine::channels::kPrinting, engine::channels::kAudioRecording,
                                engine::channels::kShare, engine::channels::kUrlLauncher, engine::channels::kWindowToFront,
                                kAppVersionChannel,
                                engine::channels::kDocuments, engine::channels::kShortcuts,
                                "corvelle/camera", "corvelle.notes/pencil", "corvelle/memory_pressure",
                                "corvelle.notes/handwriting"})
        EXPECT_TRUE(engine.messenger().hasHandler(QString::fromLatin1(channel))) << channel;
    // The channel has a handler, so the call is answered, but with an error code that tells
    // callers the platform cannot share.
    const auto share = testing_support::waitFor(
        engine.messenger().invoke(QString::fromLatin1(engine::channels::kShare), QStringLiteral("shareFiles")));
    EXPECT_EQ(share.errorCode(), QStringLiteral("unavailable"));
    // Checked only on machines without a camera, as the outcome elsewhere depends on the hardware.
    if (QMediaDevices::videoInputs().isEmpty()) {
        // Without a video input a photo request fails, so that the control can say so.
        const auto photo = testing_support::waitFor(
            engine.messenger().invoke(QStringLiteral("corvelle/camera"), QStringLiteral("capture")));
        ASSERT_TRUE(photo.isError());
        EXPECT_EQ(photo.errorCode(), QStringLiteral("no_camera"));
    }
    const auto biometrics = testing_support::waitFor(
        engine.messenger().invoke(QString::fromLatin1(engine::channels::kLocalAuth), QStringLiteral("isDeviceSupported")));
    ASSERT_TRUE(biometrics.isSuccess());
    EXPECT_TRUE(biometrics.value().isBool());  // whether this machine has a fingerprint reader
    const auto launch = testing_support::waitFor(engine.messenger().invoke(
        QString::fromLatin1(engine::channels::kUrlLauncher), QStringLiteral("canLaunch"),
        QCborMap{{QStringLiteral("url"), QStringLiteral("file:///etc/passwd")}}));
    // A refused address is an ordinary answer of false, not an error.
    ASSERT_TRUE(launch.isSuccess());
    EXPECT_FALSE(launch.value().toBool());
}

// The installed version is the project's, so the what's-new check of this version runs.
TEST(Runner, VersionChannelAnswersTheProjectVersion) {
    QTemporaryDir empty;
    engine::Engine engine{engine::EngineProject(empty.path())};
    RegisterAllPlugins(&engine);
    // The application version belongs to the whole process. It is put back before the first
    // ASSERT, which would leave the test early and let the changed value reach later tests.
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral(QV_PROJECT_VERSION));
    const auto version = testing_support::waitFor(
        engine.messenger().invoke(QString::fromLatin1(kAppVersionChannel), QStringLiteral("version")));
    const auto other = testing_support::waitFor(
        engine.messenger().invoke(QString::fromLatin1(kAppVersionChannel), QStringLiteral("build")));
    QCoreApplication::setApplicationVersion(before);
    ASSERT_TRUE(version.isSuccess());
    // Written out by hand, so raising QV_PROJECT_VERSION means changing this text as well.
    EXPECT_EQ(version.value().toString(), QStringLiteral("2.1.0"));
    // A method the channel does not know is reported as not available, which is distinct from an
    // error.
    EXPECT_TRUE(other.isNotAvailable());
}

TEST(Runner, ThemeValueZeroSelectsTheDarkTitleBar) {
    EXPECT_EQ(DarkTitleBarFor(0u), std::optional<bool>(true));
    EXPECT_EQ(DarkTitleBarFor(1u), std::optional<bool>(false));
    // A missing setting stays empty instead of turning into false, so "unknown" and "light" remain
    // different answers.
    EXPECT_EQ(DarkTitleBarFor(std::nullopt), std::nullopt);
    ApplySystemTheme(nullptr);  // nothing to change, and no crash
}

TEST(Runner, ClosingTheWindowOrQuittingWaitsForTheApplicationsCloseHook) {
    ProgramFolder program(QStringLiteral(QV_PROBE_APP_PATH));
    MainWindow window(engine::EngineProject(program.dir.filePath(QStringLiteral("data"))));
    ASSERT_TRUE(window.CreateHostWindow(QStringLiteral("Quillvane"), QPoint(10, 10), QSize(1280, 720)));
    engine::Engine* engine = window.controller()->engine();
    int asked = 0;
    // Holds the promise of the latest question, so that reply() can answer it after the hook has
    // returned.
    std::shared_ptr<QPromise<bool>> answer;
    engine->setCloseHook([&] {
        ++asked;
        answer = std::make_shared<QPromise<bool>>();
        // Marks the future as running, so the window receives a question that is still open.
        answer->start();
        return answer->future();
    });
    auto reply = [&](bool granted) {
        answer->addResult(granted);
        answer->finish();
        // The window acts on the answer through the event loop, so pending events run before the
        // next expectation.
        testing_support::drainPostedEvents();
    };

    // The application says no: the window stays.
    window.handle()->close();
    // Must stop the test on failure, because reply() uses the promise that only an asked hook
    // creates.
    ASSERT_EQ(asked, 1);
    EXPECT_NE(window.handle(), nullptr);
    reply(false);
    ASSERT_NE(window.handle(), nullptr);
    EXPECT_TRUE(window.handle()->isVisible());

    // A quit request asks too; a second close while it is asked is the same request.
    QEvent quit(QEvent::Quit);
    // Delivered directly, so the question is already open when close() follows. The count
    // therefore goes from 1 to 2, not to 3.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    window.handle()->close();
    EXPECT_EQ(asked, 2);
    reply(true);
    EXPECT_EQ(window.handle(), nullptr) << "closed once the application agreed";
}
