// An application library for the program's tests: writes the entry-point arguments,
// one per line, to the file named by the first argument, then closes the window.
//
// With QV_PROBE_RECEIVE naming a file, it stays instead: it writes "ready" there once
// its window is up, then one line per file, shortcut link or link the program hands it
// ("document <size>", "shortcut <link>", "link <link>"), and closes the window once it
// has written QV_PROBE_EXPECT of them.

#include "engine/Engine.h"
#include "engine/MethodChannel.h"
#include "engine/RootView.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

namespace {

void closeSoon(engine::Engine* engine) {
    QTimer::singleShot(50, [engine] {
        if (engine->view())
            engine->view()->window()->close();
    });
}

void receive(engine::Engine* engine, const QString& path) {
    auto write = [engine, path](const QByteArray& line) {
        static int written = 0;
        QFile out(path);
        if (out.open(QIODevice::Append))
            out.write(line + '\n');
        out.close();
        if (line != "ready" && ++written >= qEnvironmentVariableIntValue("QV_PROBE_EXPECT"))
            closeSoon(engine);
    };
    engine::Messenger& messenger = engine->messenger();
    messenger.setMethodHandler(
        QString::fromLatin1(engine::channels::kDocumentsEvents),
        [&messenger, write](const engine::MethodCall&, engine::MethodResultCallback reply) {
            reply(engine::MethodResult::success());
            messenger.invokeMethod(
                QString::fromLatin1(engine::channels::kDocuments), {QStringLiteral("next"), {}},
                [&messenger, write](engine::MethodResult result) {
                    const QCborMap document = result.value().toMap();
                    write("document " + QByteArray::number(document.value(QStringLiteral("bytes")).toByteArray().size()));
                    messenger.invokeMethod(QString::fromLatin1(engine::channels::kDocuments),
                                           {QStringLiteral("ack"), document.value(QStringLiteral("id"))},
                                           [](engine::MethodResult) {});
                });
        });
    messenger.setMethodHandler(
        QString::fromLatin1(engine::channels::kShortcutsEvents),
        [&messenger, write](const engine::MethodCall&, engine::MethodResultCallback reply) {
            reply(engine::MethodResult::success());
            messenger.invokeMethod(QString::fromLatin1(engine::channels::kShortcuts), {QStringLiteral("next"), {}},
                                   [write](engine::MethodResult result) {
                                       write("shortcut " + result.value().toString().toUtf8());
                                   });
        });
    messenger.setMethodHandler(QString::fromLatin1(engine::channels::kAppLinksEvents),
                               [write](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                   reply(engine::MethodResult::success());
                                   write("link " + call.arguments.toString().toUtf8());
                               });
    engine->setNextFrameCallback([write] { write("ready"); });
}

}  // namespace

extern "C" Q_DECL_EXPORT void corvelle_app_main() {
    engine::Engine* engine = engine::Engine::current();
    const QString receiving = qEnvironmentVariable("QV_PROBE_RECEIVE");
    if (!receiving.isEmpty()) {
        receive(engine, receiving);
        return;
    }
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
    engine->setNextFrameCallback([engine] { closeSoon(engine); });
}
