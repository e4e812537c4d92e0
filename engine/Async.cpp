#include "engine/Async.h"

#include <memory>

namespace engine::detail {

void continueOnUiThread(QFuture<void> future, std::function<void(bool cancelled)> done) {
    auto callback = std::make_shared<std::function<void(bool)>>(std::move(done));
    future.then(QCoreApplication::instance(), [callback](QFuture<void>) { (*callback)(false); })
        .onCanceled(QCoreApplication::instance(), [callback] { (*callback)(true); });
}

}  // namespace engine::detail
