/*
 * Keeps rendered page images in a least-recently-used list and runs the renders that fill it. load
 * answers from a large enough entry, or joins or starts a Flight. State::run takes a flight
 * through a slot, the wanted check, the render and insert; land then tells the callers, who look
 * the page up in the cache instead of being handed the render's image. Continuations share
 * ownership of State and so may outlive the cache object. clear raises the generation, by which a
 * render begun earlier knows to dispose its image.
 */
#include "documents/PdfRasterCache.h"

#include "documents/MemoryPressure.h"

#include "engine/Futures.h"

#include <QHashFunctions>
#include <QObject>

#include <utility>

namespace notes {

namespace {

struct PageKey {
    quint64 document = 0;
    int page = 0;
    friend bool operator==(const PageKey&, const PageKey&) = default;
};

// Identifies a render by size as well, so one page can have several renders under way at different
// sizes, while pageKey leads them all to the same entry.
struct RenderKey {
    quint64 document = 0;
    int page = 0;
    int width = 0;
    int height = 0;
    PageKey pageKey() const { return PageKey{document, page}; }
    friend bool operator==(const RenderKey&, const RenderKey&) = default;
};

size_t qHash(const PageKey& key, size_t seed = 0) noexcept { return qHashMulti(seed, key.document, key.page); }

size_t qHash(const RenderKey& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.document, key.page, key.width, key.height);
}

// Widening comes before the multiplication: 30000 x 30000 pixels are 3600000000 bytes, more than
// an int holds.
qint64 bytesOf(const ImageHandle& image) { return qint64(image.width()) * image.height() * 4; }

}  // namespace

// The cache's state, shared with the continuations of its renders so that a render
// finishing after the cache is gone finds it still there.
struct PdfRasterCache::State {
    struct Entry {
        PageKey key;
        ImageHandle image;
    };
    // One render under way: the wanted callbacks of its callers and what each caller
    // does when it ends (with its failure, or null).
    struct Flight {
        RenderKey key;
        QList<Wanted> wanted;
        QList<std::function<void(std::exception_ptr)>> waiters;
    };

    qint64 maxBytes;
    int maxEntries;
    std::list<Entry> order;  // least recently used first
    // List iterators stay valid when nodes are moved or others erased, so the map can point
    // straight into order. Both must change together.
    QHash<PageKey, std::list<Entry>::iterator> entries;
    // Holds the flights a new caller may still join; a flight dropped from here by clear runs on
    // through its continuations.
    QHash<RenderKey, std::shared_ptr<Flight>> inFlight;
    std::deque<std::shared_ptr<QPromise<void>>> slotWaiters;
    // Slots held, including those taken through the public acquire; it does not exceed
    // kRenderSlots.
    int running = 0;
    qint64 bytes = 0;
    qint64 generation = 0;

    ImageHandle lookup(const PageKey& key) {
        const auto found = entries.constFind(key);
        if (found == entries.cend())
            return ImageHandle();
        order.splice(order.end(), order, *found);  // becomes the most recently used
        return (*found)->image.clone();
    }

    // The order matters: the size is read before the image is disposed, and the key is used before
    // the node that holds it is erased.
    void remove(std::list<Entry>::iterator entry) {
        bytes -= bytesOf(entry->image);
        entry->image.dispose();
        entries.remove(entry->key);
        order.erase(entry);
    }

    // The caller must have removed an older entry of the same key, or its node would stay in the
    // list without a way to find it.
    void insert(const PageKey& key, ImageHandle image) {
        bytes += bytesOf(image);
        order.push_back(Entry{key, std::move(image)});
        entries.insert(key, std::prev(order.end()));
        // The oldest go first. At a limit of 67108864 bytes, eight images of 1200 x 1600 (7680000
        // each) fit, and a ninth brings 69120000 and evicts one. The size test keeps the newest
        // entry even when it exceeds the limit alone, so the callers waiting for it can find it.
        while (order.size() >= 2 && (bytes > maxBytes || qint64(order.size()) > maxEntries))
            remove(order.begin());
    }

    void clear() {
        ++generation;
        for (Entry& entry : order)
            entry.image.dispose();
        order.clear();
        entries.clear();
        // A load after this must start a render of its own, not join one whose image will be
        // thrown away. Slots and their waiters are left alone, since those renders still give
        // their slots back.
        inFlight.clear();
        bytes = 0;
    }

    QFuture<void> acquire() {
        if (running < kRenderSlots) {
            ++running;
            return engine::readyFuture();
        }
        auto waiter = engine::startedPromise<void>();
        slotWaiters.push_back(waiter);
        return waiter->future();
    }

    void release() {
        if (!slotWaiters.empty()) {
            std::shared_ptr<QPromise<void>> next = std::move(slotWaiters.front());
            // The waiter leaves the queue before it is finished, so a continuation that calls
            // release in turn does not meet it again.
            slotWaiters.pop_front();
            next->finish();  // the slot passes on; the running count stays
            return;
        }
        if (running > 0)
            --running;
    }

    // The render has ended: it leaves the in-flight map (when it is still the one there)
    // and its callers learn the outcome.
    static void land(const std::shared_ptr<State>& state, const std::shared_ptr<Flight>& flight,
                     std::exception_ptr failure) {
        const auto found = state->inFlight.constFind(flight->key);
        // After a clear, the same key may belong to a newer flight, which has to stay; only this
        // very flight is removed.
        if (found != state->inFlight.cend() && *found == flight)
            state->inFlight.erase(found);
        // The callbacks are taken out first, so each runs once and what they hold is freed when
        // this call ends.
        const auto waiters = std::exchange(flight->waiters, {});
        for (const auto& waiter : waiters)
            waiter(failure);
    }

    static void run(const std::shared_ptr<State>& state, const std::shared_ptr<Flight>& flight, Render render,
                    qint64 generation) {
        engine::whenDone(state->acquire(), [state, flight, render = std::move(render),
                                             generation](QFuture<void> acquired) mutable {
            // The cache was destroyed while this flight queued: dropping the promise cancels its
            // future. No slot was obtained, so none is released.
            if (acquired.isCanceled()) {
                land(state, flight, nullptr);
                return;
            }
            // Each way out after this point must go through end exactly once, or the slot would be
            // lost to later renders.
            const auto end = [&](std::exception_ptr failure = nullptr) {
                state->release();
                land(state, flight, failure);
            };
            if (state->generation != generation)
                return end();
            bool wanted = false;
            for (const Wanted& isWanted : flight->wanted) {
                // One interested caller is enough. An empty function counts as not interested, and
                // the question is asked only here, so a render once started runs to its end.
                if (isWanted && isWanted()) {
                    wanted = true;
                    break;
                }
            }
            if (!wanted)
                return end();
            QFuture<ImageHandle> rendering;
            try {
                rendering = render();
            } catch (...) {
                // A render can fail by throwing at once or through its future; both reach the
                // waiters as the same kind of failure.
                return end(std::current_exception());
            }
            engine::whenDone(rendering, [state, flight, generation](QFuture<ImageHandle> done) {
                // A second end is needed because the outer one refers to locals that may be gone
                // when the render completes.
                const auto end = [&](std::exception_ptr failure = nullptr) {
                    state->release();
                    land(state, flight, failure);
                };
                ImageHandle image;
                try {
                    image = engine::takeResult(done);
                } catch (...) {
                    return end(std::current_exception());
                }
                if (image.isNull())
                    return end();
                // The cache was cleared during the render, so the image must not enter it.
                if (state->generation != generation) {
                    image.dispose();
                    return end();
                }
                const PageKey key = flight->key.pageKey();
                const auto existing = state->entries.constFind(key);
                if (existing != state->entries.cend()) {
                    const ImageHandle& old = (*existing)->image;
                    // A render of another size may have landed first. An entry at least as large
                    // both ways stays; otherwise the new image replaces it, even if one side
                    // shrinks: 800 x 600 gives way to 600 x 800.
                    if (old.width() >= image.width() && old.height() >= image.height()) {
                        image.dispose();
                        return end();
                    }
                    state->remove(*existing);
                }
                // The entry has to be in place before end, because the waiters fetch their image
                // from the cache.
                state->insert(key, std::move(image));
                end();
            });
        });
    }
};

PdfRasterCache& PdfRasterCache::shared() {
    static PdfRasterCache* cache = [] {
        auto* created = new PdfRasterCache(kSharedMaxBytes, kSharedMaxEntries);  // lives as long as the process
        // The object is never deleted, so the raw pointer held by the connection stays valid.
        QObject::connect(&MemoryPressure::instance(), &MemoryPressure::pressure, &MemoryPressure::instance(),
                         [created] { created->didHaveMemoryPressure(); });
        return created;
    }();
    return *cache;
}

PdfRasterCache::PdfRasterCache(qint64 maxBytes, int maxEntries) : state_(std::make_shared<State>()) {
    state_->maxBytes = maxBytes;
    state_->maxEntries = maxEntries;
}

PdfRasterCache::~PdfRasterCache() {
    // Renders still under way finish against the state and throw their images away;
    // those waiting for a slot end without rendering.
    state_->clear();
    // Destroying the unfinished promises cancels their futures, which sends the queued flights
    // down the cancelled path in run.
    state_->slotWaiters.clear();
}

QFuture<ImageHandle> PdfRasterCache::load(const PdfDocument& document, int page, int width, int height,
                                          Render render, Wanted wanted) {
    const PageKey pageKey{document.serial(), page};
    const auto existing = state_->entries.constFind(pageKey);
    if (existing != state_->entries.cend() && (*existing)->image.width() >= width &&
        (*existing)->image.height() >= height)
        return engine::readyFuture(state_->lookup(pageKey));

    const RenderKey key{document.serial(), page, width, height};
    // A new key gets an empty pointer here, which is how a first caller is told from one that
    // joins.
    std::shared_ptr<State::Flight>& slot = state_->inFlight[key];
    const bool start = !slot;
    if (start) {
        slot = std::make_shared<State::Flight>();
        slot->key = key;
    }
    // The flight is kept by a pointer of its own, because the reference into the map is no longer
    // usable once the map changes.
    std::shared_ptr<State::Flight> flight = slot;
    flight->wanted.append(std::move(wanted));

    auto promise = engine::startedPromise<ImageHandle>();
    // A strong pointer would close a circle: the state holds the flight, the flight its waiters,
    // and they the state.
    std::weak_ptr<State> weakState = state_;
    // Added before run, so a render that ends at once still reaches this caller. Without a failure
    // the result is whatever entry the page has now, possibly a smaller one or a null image.
    flight->waiters.append([promise, weakState, pageKey](std::exception_ptr failure) {
        if (failure) {
            promise->setException(failure);
        } else {
            std::shared_ptr<State> state = weakState.lock();
            promise->addResult(state ? state->lookup(pageKey) : ImageHandle());
        }
        promise->finish();
    });
    if (start)
        State::run(state_, flight, std::move(render), state_->generation);
    return promise->future();
}

ImageHandle PdfRasterCache::lookup(const PdfDocument& document, int page) {
    return state_->lookup(PageKey{document.serial(), page});
}

void PdfRasterCache::clear() { state_->clear(); }

QFuture<void> PdfRasterCache::acquire() { return state_->acquire(); }

void PdfRasterCache::release() { state_->release(); }

qint64 PdfRasterCache::maxBytes() const { return state_->maxBytes; }
int PdfRasterCache::maxEntries() const { return state_->maxEntries; }
qsizetype PdfRasterCache::entryCount() const { return qsizetype(state_->order.size()); }
qint64 PdfRasterCache::bytesHeld() const { return state_->bytes; }
int PdfRasterCache::runningRenders() const { return state_->running; }
qsizetype PdfRasterCache::waitingForSlot() const { return qsizetype(state_->slotWaiters.size()); }
qint64 PdfRasterCache::generation() const { return state_->generation; }
// Reads 0 right after clear, although renders begun earlier may still hold slots that
// runningRenders counts.
qsizetype PdfRasterCache::rendersInFlight() const { return state_->inFlight.size(); }

QSize PdfRasterCache::cachedSize(const PdfDocument& document, int page) const {
    const auto found = state_->entries.constFind(PageKey{document.serial(), page});
    return found == state_->entries.cend() ? QSize() : (*found)->image.image().size();
}

}  // namespace notes
