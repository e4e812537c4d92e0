#include "runner/RunnerInbox.h"
#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QCborMap>
#include <QFile>

namespace quillvane {

namespace {

// The answer to "next" for one waiting document: its bytes, never more than the cap, or
// the reason it could not be read.
QCborMap DocumentAnswer(const RunnerInbox::Document& document) {
    QCborMap answer;
    answer.insert(QStringLiteral("id"), document.id);
    QFile file(document.path);
    if (!file.open(QIODevice::ReadOnly)) {
        answer.insert(QStringLiteral("error"), file.errorString());
        return answer;
    }
    // Whatever length the file reports, at most the cap is read: a longer file arrives
    // one byte over the application's limit, which refuses it by its size.
    const QByteArray bytes = file.read(kReceivedDocumentCap);
    if (file.error() != QFileDevice::NoError) {
        answer.insert(QStringLiteral("error"), file.errorString());
        return answer;
    }
    answer.insert(QStringLiteral("bytes"), bytes);
    return answer;
}

}  // namespace

// "next" answers the oldest waiting document as {"id", "bytes"} or {"id", "error"}, or
// null when none waits; "ack" with the id removes it. Every arrival is announced with
// "available" on the application's events channel.
void RegisterDocumentsPlugin(engine::PluginRegistrar* registrar) {
    engine::Messenger* messenger = registrar->messenger();
    messenger->setMethodHandler(
        QString::fromLatin1(engine::channels::kDocuments), [](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            RunnerInbox& inbox = RunnerInbox::instance();
            if (call.method == QLatin1String("next")) {
                if (inbox.documents().isEmpty())
                    reply(engine::MethodResult::success(QCborValue(nullptr)));
                else
                    reply(engine::MethodResult::success(DocumentAnswer(inbox.documents().front())));
            } else if (call.method == QLatin1String("ack")) {
                inbox.acknowledge(call.arguments.toString());
                reply(engine::MethodResult::success());
            } else {
                reply(engine::MethodResult::notImplemented());
            }
        });
    QObject::connect(&RunnerInbox::instance(), &RunnerInbox::documentArrived, messenger, [messenger] {
        messenger->invokeMethod(QString::fromLatin1(engine::channels::kDocumentsEvents),
                                engine::MethodCall{QStringLiteral("available"), {}}, [](engine::MethodResult) {});
    });
}

}  // namespace quillvane
