#include "engine/Async.h"

#include <memory>

namespace engine::detail {

void continueOnUiThread(QFuture<void> future, std::function<void(bool cancelled)> done) {
    // While the application is being destroyed (a route left open resolves its result as
    // its widgets go) there is no UI thread to continue on: the wait is dropped.
    if (QCoreApplication::instance() == nullptr)
        return;
    auto callback = std::make_shared<std::function<void(bool)>>(std::move(done));
    future.then(QCoreApplication::instance(), [callback](QFuture<void>) { (*callback)(false); })
        .onCanceled(QCoreApplication::instance(), [callback] { (*callback)(true); });
}

}  // namespace engine::detail
