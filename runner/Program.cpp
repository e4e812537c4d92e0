#include "runner/Program.h"

#include "runner/MainWindow.h"
#include "runner/RunnerUtils.h"

#include <QApplication>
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
    QApplication application(argc, argv);
    // The window ends the loop itself when it closes (quit-when-closed).
    application.setQuitOnLastWindowClosed(false);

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
