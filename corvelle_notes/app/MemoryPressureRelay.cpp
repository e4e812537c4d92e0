/*
 * Puts a handler in front of the one already on the memory pressure channel, answering a single
 * method itself and passing other calls to the earlier handler. Without a current messenger
 * nothing is installed.
 */
#include "app/MemoryPressureRelay.h"

#include "documents/MemoryPressure.h"
#include "engine/Messenger.h"

namespace notes {

void installMemoryPressureRelay() {
    engine::Messenger* messenger = engine::Messenger::current();
    if (!messenger)
        return;
    const QString channel = QString::fromLatin1(kMemoryPressureChannel);
    // What answered on the channel before (the host's own side) keeps its other calls.
    engine::MethodHandler host = messenger->methodHandler(channel);
    // The earlier handler is captured by value. If this runs twice, the newer handler answers
    // didHaveMemoryPressure without calling the older, so the caches are notified once.
    messenger->setMethodHandler(channel, [host](const engine::MethodCall& call, engine::MethodResultCallback reply) {
        if (call.method == QLatin1String("didHaveMemoryPressure")) {
            MemoryPressure::instance().notify();
            reply(engine::MethodResult::success());
            return;
        }
        if (host) {
            host(call, std::move(reply));
            return;
        }
        reply(engine::MethodResult::notImplemented());
    });
}

}  // namespace notes
