/*
 * Holds what the plug-ins share: a standard refusal, a channel that gives it to every method
 * without a prepared answer, and the reading of text arguments.
 */
#include "runner/plugins/PluginSupport.h"

namespace quillvane {

engine::MethodResult Unavailable(const QString& what) {
    return engine::MethodResult::error(QString::fromLatin1(engine::channels::kUnavailable),
                                       what + QStringLiteral(" is not available on this platform"));
}

void RegisterUnavailableChannel(engine::PluginRegistrar* registrar, const char* channel, QCborMap answers) {
    const QString name = QString::fromLatin1(channel);
    registrar->messenger()->setMethodHandler(
        name, [name, answers](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            // Tests for the key, not the value, so a prepared false or null is still sent.
            if (answers.contains(call.method))
                reply(engine::MethodResult::success(answers.value(call.method)));
            else
                reply(Unavailable(name));
        });
}

QString ArgumentText(const engine::MethodCall& call, const char* key) {
    // Arguments that are no map, a missing key and a value that is not text all give an empty
    // string; callers cannot tell these apart.
    return call.arguments.toMap().value(QString::fromLatin1(key)).toString();
}

}  // namespace quillvane
