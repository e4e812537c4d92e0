/*
 * Renders previews one at a time while ink is idle and keeps the results in a bounded cache that
 * drops the least recently used. A request is answered from the cache, joins the job already under
 * its key, or queues a new job and arms a timer. The timer drains one job, whose requesters all
 * receive the same bytes or the same error. The running flag is held from drain to finishJob, so a
 * path that skipped finishJob would stop the queue for good.
 */
#include "documents/PreviewScheduler.h"

#include "documents/RenderNotePage.h"

#include "ink/InkActivity.h"

#include "engine/Futures.h"

#include <QPointer>

#include <algorithm>

namespace notes {

size_t qHash(const PreviewKey& key, size_t seed) noexcept {
    return qHashMulti(seed, key.kind, key.note, key.page, key.revision, key.source, key.generation);
}

// One render shared by everyone who asked for its key, with a wanted test and a promise for each
// of them.
struct PreviewScheduler::Job {
    PreviewKey key;
    PreviewRender render;
    QList<PreviewWanted> wanted;
    QList<std::shared_ptr<QPromise<QByteArray>>> waiting;

    QFuture<QByteArray> join(PreviewWanted test) {
        wanted.append(std::move(test));
        auto promise = engine::startedPromise<QByteArray>();
        waiting.append(promise);
        return promise->future();
    }
};

PreviewScheduler& PreviewScheduler::shared() {
    // Lives as long as the process, like the writing signal it listens to.
    static PreviewScheduler* const scheduler = new PreviewScheduler(InkActivity::instance());
    return *scheduler;
}

PreviewScheduler::PreviewScheduler(InkActivity* activity, QObject* parent)
    : QObject(parent), activity_(activity) {
    timer_.setSingleShot(true);
    // With no interval the timer fires from the event loop, so a render never starts inside the
    // call that asked for it.
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &PreviewScheduler::drain);
    connect(activity_, &InkActivity::activeChanged, this, &PreviewScheduler::activityChanged);
}

PreviewScheduler::~PreviewScheduler() {
    timer_.stop();
}

QFuture<QByteArray> PreviewScheduler::request(const PreviewKey& key, PreviewRender render, PreviewWanted wanted,
                                              bool priority) {
    if (std::optional<QByteArray> cached = lookup(key))
        return engine::readyFuture(std::move(*cached));
    // A job stays in jobs_ until it has finished, so a request made during its render joins it
    // too. The job keeps its first render function and its place in the queue.
    if (const std::shared_ptr<Job> job = jobs_.value(key))
        return job->join(std::move(wanted));
    auto job = std::make_shared<Job>();
    job->key = key;
    job->render = std::move(render);
    QFuture<QByteArray> result = job->join(std::move(wanted));
    jobs_.insert(key, job);
    if (priority)
        queue_.push_front(job);
    else
        queue_.push_back(job);
    schedule();
    return result;
}

std::optional<QByteArray> PreviewScheduler::lookup(const PreviewKey& key) {
    const auto found = cache_.constFind(key);
    if (found == cache_.cend())
        return std::nullopt;
    // Splicing moves the entry to the recently used end without invalidating the iterator stored
    // in cache_.
    cacheOrder_.splice(cacheOrder_.end(), cacheOrder_, *found);
    return (*found)->bytes;
}

std::optional<QByteArray> PreviewScheduler::lookupAlias(const PreviewKey& key) {
    const auto found = aliases_.constFind(key);
    // An alias is followed one step only, and gives nothing once its target has left the cache.
    return lookup(found == aliases_.cend() ? key : (*found)->target);
}

void PreviewScheduler::alias(const PreviewKey& key, const PreviewKey& target) {
    // Removing the old alias first leaves no orphan in the order list and makes the renewed one
    // the newest.
    removeAlias(key);
    aliasOrder_.push_back(AliasEntry{key, target});
    aliases_.insert(key, std::prev(aliasOrder_.end()));
    while (qsizetype(aliasOrder_.size()) > kMaxAliases)
        removeAlias(aliasOrder_.front().key);
}

void PreviewScheduler::retain(const PreviewKey& key, const QByteArray& bytes) {
    // Bytes above the whole budget would empty the cache and still not fit.
    if (bytes.size() > kMaxBytes)
        return;
    // The key now has bytes of its own, and an alias left behind would lead lookupAlias elsewhere.
    removeAlias(key);
    // The old entry goes before room is made, so its bytes are not counted against the new ones.
    if (const auto old = cache_.constFind(key); old != cache_.cend())
        removeEntry(*old);
    while (!cacheOrder_.empty() && (total_ + bytes.size() > kMaxBytes || qsizetype(cacheOrder_.size()) >= kMaxEntries))
        removeEntry(cacheOrder_.begin());
    cacheOrder_.push_back(CacheEntry{key, bytes});
    cache_.insert(key, std::prev(cacheOrder_.end()));
    total_ += bytes.size();
}

void PreviewScheduler::removeEntry(std::list<CacheEntry>::iterator entry) {
    total_ -= entry->bytes.size();
    // The key lives in the list node, so the node must be erased last.
    cache_.remove(entry->key);
    cacheOrder_.erase(entry);
}

void PreviewScheduler::removeAlias(const PreviewKey& key) {
    const auto found = aliases_.constFind(key);
    if (found == aliases_.cend())
        return;
    aliasOrder_.erase(*found);
    aliases_.erase(found);
}

void PreviewScheduler::schedule() {
    if (running_ || timer_.isActive() || queue_.empty())
        return;
    if (!activity_->busy())
        timer_.start();
}

void PreviewScheduler::activityChanged() {
    // Only a render that has not begun is held back; this does not interrupt one under way.
    if (activity_->busy())
        timer_.stop();
    else
        schedule();
}

void PreviewScheduler::drain() {
    // The state is checked again because it may have changed since the timer was armed.
    if (running_ || queue_.empty() || activity_->busy())
        return;
    running_ = true;
    const std::shared_ptr<Job> job = queue_.front();
    queue_.pop_front();
    // One requester who still wants the preview is enough; an empty test counts as not wanted.
    const bool wanted = std::any_of(job->wanted.cbegin(), job->wanted.cend(),
                                    [](const PreviewWanted& test) { return test && test(); });
    if (!wanted) {
        for (const auto& promise : job->waiting) {
            promise->setException(std::make_exception_ptr(PreviewNotNeeded()));
            promise->finish();
        }
        // The next job waits for another timer turn, so unwanted jobs are dropped one per turn.
        finishJob(job);
        return;
    }
    QFuture<QByteArray> rendering;
    try {
        rendering = job->render();
    } catch (...) {
        // A render that throws at once becomes a failed future and takes the same way out as one
        // that fails later.
        rendering = engine::failedFuture<QByteArray>(std::current_exception());
    }
    engine::whenDone(rendering, QPointer<PreviewScheduler>(this), [this, job](QFuture<QByteArray> done) {
        try {
            const QByteArray bytes = engine::takeResult(done);
            // Stored before the promises finish, so code they wake can find the bytes in the cache
            // if they fit.
            retain(job->key, bytes);
            for (const auto& promise : job->waiting)
                engine::finishWith(promise, bytes);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            for (const auto& promise : job->waiting) {
                promise->setException(error);
                promise->finish();
            }
        }
        finishJob(job);
    });
}

void PreviewScheduler::finishJob(const std::shared_ptr<Job>& job) {
    // The job is forgotten even after a failure, so the next request for the key renders afresh.
    jobs_.remove(job->key);
    running_ = false;
    schedule();
}

}  // namespace notes
