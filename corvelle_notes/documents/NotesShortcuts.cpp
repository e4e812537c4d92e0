#include "documents/NotesShortcuts.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"

#include <stdexcept>

namespace notes {

NotesShortcuts& NotesShortcuts::instance() {
    static NotesShortcuts shortcuts;
    return shortcuts;
}

void NotesShortcuts::initialize() {
    initialized_ = true;
}

QFuture<void> NotesShortcuts::publish(const QList<RecentLocation>&, const QList<RecentLocation>&,
                                      const QHash<QString, NotebookPtr>&) {
    return engine::readyFuture();
}

QFuture<std::optional<QUrl>> NotesShortcuts::next() {
    auto promise = engine::startedPromise<std::optional<QUrl>>();
    QFuture<std::optional<QUrl>> future = promise->future();
    engine::whenDone(engine::MethodChannel(QStringLiteral("corvelle.notes/shortcuts")).invoke(QStringLiteral("next")),
                     [promise](QFuture<engine::MethodResult> answered) {
                         const engine::MethodResult result =
                             answered.resultCount() > 0 ? answered.result() : engine::MethodResult::missingPlugin();
                         if (result.isError()) {
                             promise->setException(std::make_exception_ptr(std::runtime_error(
                                 ("shortcuts: " + result.errorCode() + " " + result.errorMessage()).toStdString())));
                             promise->finish();
                             return;
                         }
                         std::optional<QUrl> link;
                         if (result.isSuccess() && result.value().isString()) {
                             const QUrl url(result.value().toString(), QUrl::TolerantMode);
                             if (url.isValid() && !url.scheme().isEmpty())
                                 link = url;
                         }
                         engine::finishWith(promise, link);
                     });
    return future;
}

}  // namespace notes
