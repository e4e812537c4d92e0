#include "runner/Program.h"

#include "runner/MainWindow.h"
#include "runner/RunnerInbox.h"
#include "runner/RunnerUtils.h"
#include "runner/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#endif

namespace quillvane {

int RunProgram(int argc, char** argv) {
#ifdef _WIN32
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        OpenDebugConsole();
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
    QApplication::setOrganizationName(QStringLiteral("Corvelle"));
    QApplication::setApplicationName(QStringLiteral("Quillvane"));
    QApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
    // Every pointer sample reaches the canvas: X11 would otherwise merge the mouse moves
    // that queue up while the program is busy (say, as a stroke begins) into one, and the
    // stroke would show a straight piece there. Tablet events are never merged.
    QApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication application(argc, argv);
    // The window ends the loop itself when it closes (quit-when-closed).
    application.setQuitOnLastWindowClosed(false);

    // One program per user: a later start hands its arguments over and ends.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    SingleInstance instance;
    if (instance.Start(arguments, QDir::currentPath()) == SingleInstance::Outcome::HandedOver)
        return 0;
    RunnerInbox& inbox = RunnerInbox::instance();
    inbox.receive(arguments, QDir::currentPath(), true);
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &inbox,
                     [&inbox](const QStringList& handed, const QString& workingDirectory) {
                         inbox.receive(handed, workingDirectory, false);
                         Q_EMIT inbox.activationRequested();
                     });

    engine::EngineProject project(QStringLiteral("data"));
    project.setEntrypointArguments(ReadCommandLineArguments());
    QApplication::setWindowIcon(QIcon(project.assetsPath() + QStringLiteral("/app_icon_original.png")));

    int exitCode = 0;
    {
        MainWindow window(project);
        if (!window.CreateHostWindow(QStringLiteral("Quillvane"), QPoint(10, 10), QSize(1280, 720))) {
            exitCode = 1;
        } else {
            window.SetQuitWhenClosed(true);
            QObject::connect(&inbox, &RunnerInbox::activationRequested, window.handle(), [&window] {
                QWidget* handle = window.handle();
                if (handle->isMinimized())
                    handle->showNormal();
                handle->raise();
                handle->activateWindow();
            });
            application.exec();
            exitCode = 0;
        }
    }
#ifdef _WIN32
    ::CoUninitialize();
#endif
    return exitCode;
}

}  // namespace quillvane
