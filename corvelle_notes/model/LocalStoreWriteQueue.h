#pragma once

// The store's writes, one file at a time: a write runs after every write queued earlier
// for the same file has ended, whichever store or thread queued it. Writes of different
// files run side by side. The file is the key (an absolute path); a notebook's key is its
// notebook file, which stands for everything beside it (page updates, summary, cover).

#include "engine/Futures.h"

#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace notes::store_writes {

// Queues `job` behind the earlier writes of `file`; it runs on the writers' own threads
// and must not throw.
void queue(const QString& file, std::function<void()> job);

// Runs work() in the calling thread (a background worker, never the UI thread) once the
// earlier writes of `file` have ended, holding the file until it returns; its exception
// is passed on.
void holding(const QString& file, const std::function<void()>& work);

// Runs work() as the next write of `file`; its result or exception completes the future.
template <typename T, typename F>
QFuture<T> inOrder(const QString& file, F&& work) {
    auto promise = engine::startedPromise<T>();
    QFuture<T> future = promise->future();
    queue(file, [promise, work = std::forward<F>(work)]() mutable {
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

}  // namespace notes::store_writes
