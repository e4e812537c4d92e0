// An application library for the program's tests: writes the entry-point arguments,
// one per line, to the file named by the first argument, then closes the window.

#include "engine/Engine.h"
#include "engine/RootView.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

extern "C" Q_DECL_EXPORT void corvelle_app_main() {
    engine::Engine* engine = engine::Engine::current();
    const auto& arguments = engine->entrypointArguments();
    if (arguments.empty())
        return;
    QFile out(QString::fromStdString(arguments.front()));
    if (out.open(QIODevice::WriteOnly)) {
        for (const std::string& argument : arguments) {
            out.write(argument.data(), static_cast<qint64>(argument.size()));
            out.write("\n");
        }
    }
    out.close();
    // Close the window once it is up, as a user would.
    engine->setNextFrameCallback([engine] {
        QTimer::singleShot(50, [engine] {
            if (engine->view())
                engine->view()->window()->close();
        });
    });
}
