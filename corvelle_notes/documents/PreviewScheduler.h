#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace notes {

class InkActivity;

// What a preview shows. Two requests show the same picture exactly when their keys are
// equal; callers fill the members they need and leave the others at their defaults.
struct PreviewKey {
    QString kind;            // the requester's purpose ("adjacent", "cover720", ...)
    QString note;            // notebook id
    QString page;            // page id
    qint64 revision = 0;     // pageVisualRevision of the page
    quint64 source = 0;      // serial identity of the background PDF document or bytes; 0: none
    qint64 generation = 0;   // the requester's own generation number

    friend bool operator==(const PreviewKey&, const PreviewKey&) = default;
};

size_t qHash(const PreviewKey& key, size_t seed = 0) noexcept;

// Renders the preview's PNG bytes (asynchronous).
using PreviewRender = std::function<QFuture<QByteArray>()>;
// Tells whether a requester still wants the preview.
using PreviewWanted = std::function<bool()>;

// The process-wide queue and cache of page previews. Renders run one at a time, each
// started from a zero-delay timer (never inside the call that asked for it) and never
// while ink input is busy; a job that nobody wants any more when its turn comes fails
// with PreviewNotNeeded without rendering. Results are kept in a least-recently-used
// cache of at most 128 entries and 24 MiB of PNG data; a key may show another key's
// preview through an alias (at most 128, oldest dropped first).
//
// Everything runs on the UI thread.
class PreviewScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxEntries = 128;
    static constexpr qsizetype kMaxBytes = 25'165'824;
    static constexpr qsizetype kMaxAliases = 128;

    // The one instance of the process, listening to InkActivity::instance().
    static PreviewScheduler& shared();

    // A separate scheduler listening to `activity` (not owned), for tests.
    explicit PreviewScheduler(InkActivity* activity, QObject* parent = nullptr);
    ~PreviewScheduler() override;

    // The PNG bytes of the key: at once from the cache (which refreshes the entry); else
    // from the job already queued or running for the key (this call's wanted test joins
    // it; its render and priority are ignored); else from a new job with this render,
    // put at the front of the queue when `priority` (the latest priority request runs
    // first), else at the back. A render's failure reaches every requester of the key.
    QFuture<QByteArray> request(const PreviewKey& key, PreviewRender render, PreviewWanted wanted,
                                bool priority = false);

    // The cached bytes; a hit becomes the most recently used entry.
    std::optional<QByteArray> lookup(const PreviewKey& key);
    // lookup of the key's alias target when it has one, else of the key.
    std::optional<QByteArray> lookupAlias(const PreviewKey& key);
    // The key shows the target's preview from now on; it replaces an older alias of the
    // key and becomes the newest.
    void alias(const PreviewKey& key, const PreviewKey& target);
    // Puts bytes into the cache under the key (results, previews read from disk). Bytes
    // over 24 MiB are ignored; otherwise the key's alias and old entry go, and the least
    // recently used entries are evicted until the bytes fit.
    void retain(const PreviewKey& key, const QByteArray& bytes);

    // State, for tests and measurements.
    qsizetype cachedEntries() const { return qsizetype(cacheOrder_.size()); }
    qsizetype cachedBytes() const { return total_; }
    qsizetype aliasCount() const { return qsizetype(aliasOrder_.size()); }
    qsizetype queuedJobs() const { return qsizetype(queue_.size()); }
    bool isRunning() const { return running_; }
    bool isTimerPending() const { return timer_.isActive(); }
    // Whether the key is cached, without refreshing it.
    bool isCached(const PreviewKey& key) const { return cache_.contains(key); }

private:
    struct Job;
    struct CacheEntry {
        PreviewKey key;
        QByteArray bytes;
    };
    struct AliasEntry {
        PreviewKey key;
        PreviewKey target;
    };

    void schedule();
    void drain();
    void finishJob(const std::shared_ptr<Job>& job);
    void activityChanged();
    void removeEntry(std::list<CacheEntry>::iterator entry);
    void removeAlias(const PreviewKey& key);

    InkActivity* activity_;
    std::list<CacheEntry> cacheOrder_;  // oldest first
    QHash<PreviewKey, std::list<CacheEntry>::iterator> cache_;
    qsizetype total_ = 0;
    std::list<AliasEntry> aliasOrder_;  // oldest first
    QHash<PreviewKey, std::list<AliasEntry>::iterator> aliases_;
    QHash<PreviewKey, std::shared_ptr<Job>> jobs_;
    std::deque<std::shared_ptr<Job>> queue_;
    QTimer timer_;
    bool running_ = false;
};

}  // namespace notes
