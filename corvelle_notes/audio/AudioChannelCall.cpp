/*
 * Sends one method call over a named platform channel and hands back the answer's value, with an
 * unsuccessful answer turned into a thrown AudioChannelFailure.
 */
#include "audio/AudioChannelCall.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"

namespace notes {

QFuture<QCborValue> callAudioChannel(const char* channel, const QString& method, const QCborValue& arguments) {
    const engine::MethodChannel target{QString::fromLatin1(channel)};
    return engine::onUiThread(target.invoke(method, arguments), [method](const engine::MethodResult& result) {
        // Throwing here fails the returned future; an unanswered "start" reads "start: not
        // available".
        if (!result.isSuccess())
            throw AudioChannelFailure(method + QStringLiteral(": ") +
                                      (result.isError() ? result.errorCode() : QStringLiteral("not available")));
        return result.value();
    });
}

}  // namespace notes
