#include "model/LocalStoreWriteQueue.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QWaitCondition>

#include <deque>

namespace notes::store_writes {

namespace {

// The files that are held, each with what waits for it in call order: queued jobs, and
// threads blocked in holding(). A file nobody holds has no entry. Whoever ends a turn
// hands the file on: a queued job runs in the same writer thread, a blocked thread is
// woken. Queued jobs run on a pool of their own, so threads of the global pool blocked in
// holding() never keep the writes they wait for from starting.
class WriteQueues {
public:
    WriteQueues() { writers_.setMaxThreadCount(4); }

    void queue(const QString& file, std::function<void()> job) {
        {
            QMutexLocker lock(&mutex_);
            const auto held = files_.find(file);
            if (held != files_.end()) {
                held->push_back(Waiting{std::move(job), nullptr});
                return;
            }
            files_.insert(file, {});
        }
        writers_.start([this, file, job = std::move(job)]() mutable { runJobs(file, std::move(job)); });
    }

    void holding(const QString& file, const std::function<void()>& work) {
        {
            QMutexLocker lock(&mutex_);
            const auto held = files_.find(file);
            if (held != files_.end()) {
                bool given = false;
                held->push_back(Waiting{{}, &given});
                while (!given)
                    turnGiven_.wait(&mutex_);
            } else {
                files_.insert(file, {});
            }
        }
        try {
            work();
        } catch (...) {
            release(file);
            throw;
        }
        release(file);
    }

private:
    struct Waiting {
        std::function<void()> job;  // a queued job, or
        bool* given = nullptr;      // a thread blocked in holding()
    };

    void runJobs(const QString& file, std::function<void()> job) {
        while (job) {
            job();
            job = handOn(file);
        }
    }

    // Ends a turn taken in holding(); a queued job next in line starts on a writer.
    void release(const QString& file) {
        if (std::function<void()> job = handOn(file))
            writers_.start([this, file, job = std::move(job)]() mutable { runJobs(file, std::move(job)); });
    }

    // Ends the present turn on `file`: the next queued job (for the caller to run) or
    // none when the file went to a blocked thread or nobody waits.
    std::function<void()> handOn(const QString& file) {
        QMutexLocker lock(&mutex_);
        std::deque<Waiting>& waiting = files_[file];
        if (waiting.empty()) {
            files_.remove(file);
            return {};
        }
        Waiting next = std::move(waiting.front());
        waiting.pop_front();
        if (next.given) {
            *next.given = true;
            turnGiven_.wakeAll();
            return {};
        }
        return std::move(next.job);
    }

    QMutex mutex_;
    QWaitCondition turnGiven_;
    QHash<QString, std::deque<Waiting>> files_;
    QThreadPool writers_;
};

WriteQueues& queues() {
    // Never destroyed: writers may still end writes while the program shuts down.
    static WriteQueues* const instance = new WriteQueues;
    return *instance;
}

}  // namespace

void queue(const QString& file, std::function<void()> job) { queues().queue(file, std::move(job)); }

void holding(const QString& file, const std::function<void()>& work) { queues().holding(file, work); }

}  // namespace notes::store_writes
