#include "engine/Async.h"

#include <memory>

namespace engine::detail {

namespace {

// Hands the outcome to the UI thread: at once when called there, else through its event
// queue. While the application is being destroyed (work still under way resolves or is
// dropped as its objects go) there is no UI thread to continue on: the wait is dropped,
// and nothing is posted into a queue that is being torn down.
void deliver(const std::shared_ptr<std::function<void(bool)>>& callback, bool cancelled) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QCoreApplication::closingDown())
        return;
    QMetaObject::invokeMethod(application, [callback, cancelled] { (*callback)(cancelled); });
}

}  // namespace

void continueOnUiThread(QFuture<void> future, std::function<void(bool cancelled)> done) {
    if (QCoreApplication::instance() == nullptr)
        return;
    auto callback = std::make_shared<std::function<void(bool)>>(std::move(done));
    future.then([callback](QFuture<void>) { deliver(callback, false); }).onCanceled([callback] {
        deliver(callback, true);
    });
}

}  // namespace engine::detail
