#pragma once

// A PulseAudio server of the test's own, with one null sink, so that a media player has
// an audio output to play into on a machine without sound hardware; the sink's sound
// comes back as the default input, so that a recorder hears what the test plays. The server lives in
// a temporary folder; the process is pointed at it through PULSE_SERVER, which must
// happen before any audio device is looked up. Qt keeps its connection to the first
// server it reached, so one server serves the whole test process and ends with it.

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/TestSupport.h"

namespace quillvane {

class NullSoundServer {
public:
    // The server of this process, started at the first call and ended when the
    // application object goes.
    static NullSoundServer& shared() {
        static NullSoundServer* server = [] {
            auto* made = new NullSoundServer();
            made->running_ = made->start();
            qAddPostRoutine([] { delete server; });
            return made;
        }();
        return *server;
    }

    bool running() const { return running_; }

    // False (with the reason in error()) when the server cannot be started.
    bool start() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty()) {
            error_ = QStringLiteral("pulseaudio is not installed (scripts/install-deps adds it)");
            return false;
        }
        const QString socket = folder_.filePath(QStringLiteral("native"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder_.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.path());
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // The sanitizer runtime of the test must not be loaded into the server.
        environment.remove(QStringLiteral("LD_PRELOAD"));
        server_.setProcessEnvironment(environment);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        // A test process that dies without ending the server leaves it idle: it then ends
        // itself 20 s after its last client went.
        server_.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=20"),
                                QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                                QStringLiteral("--load=module-null-sink sink_name=quillvane_null"),
                                // What plays into the sink is the default input too: the
                                // only source that is not a monitor.
                                QStringLiteral("--load=module-remap-source master=quillvane_null.monitor "
                                               "source_name=quillvane_input"),
                                QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        if (!server_.waitForStarted(5000)) {
            error_ = server_.errorString();
            return false;
        }
        if (!testing_support::waitUntil([&] { return QFile::exists(socket) || server_.state() == QProcess::NotRunning; },
                                        10000) ||
            !QFile::exists(socket)) {
            error_ = QString::fromLocal8Bit(server_.readAll());
            return false;
        }
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        return true;
    }

    ~NullSoundServer() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000)) {
                server_.kill();
                server_.waitForFinished(5000);
            }
        }
        qunsetenv("PULSE_SERVER");
    }

    const QString& error() const { return error_; }

private:
    QTemporaryDir folder_;
    QProcess server_;
    QString error_;
    bool running_ = false;
};

}  // namespace quillvane
