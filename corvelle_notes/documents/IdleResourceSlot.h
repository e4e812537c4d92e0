#pragma once

#include "documents/PageVisualRevision.h"
#include "model/AppClock.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace notes {

// Keeps one expensive resource for a while after its user gave it back, so that a user
// that asks again for the same source bytes soon gets it without making it anew. The
// resource is found again only through the very byte buffer it was made from (its serial
// identity, see bytesIdentity), never through equal bytes in another buffer. A resource
// kept longer than the idle time, replaced by another, or cleared is disposed through the
// callback. Runs on the UI thread; the idle timer comes from the application clock.
template <typename Resource>
class IdleResourceSlot {
public:
    static constexpr qint64 kIdleMs = 45'000;
    static constexpr qint64 kMaxBytes = 67'108'864;

    explicit IdleResourceSlot(std::function<void(Resource)> dispose) : dispose_(std::move(dispose)) {}
    ~IdleResourceSlot() { clear(); }
    IdleResourceSlot(const IdleResourceSlot&) = delete;
    IdleResourceSlot& operator=(const IdleResourceSlot&) = delete;

    // Keeps the resource for the idle time, disposing the one kept before; a resource
    // whose size exceeds the byte limit is disposed at once instead.
    void keep(const QByteArray& key, Resource resource, qint64 size) {
        if (size > kMaxBytes) {
            dispose_(std::move(resource));
            return;
        }
        clear();
        key_ = key;
        keyIdentity_ = bytesIdentity(key);
        resource_ = std::move(resource);
        timer_ = AppClock::current().startTimer(kIdleMs, [this] { clear(); });
    }

    // The kept resource, handed over without disposing it, when `key` is the very buffer
    // it was kept with; else none and the slot stays as it is.
    std::optional<Resource> take(const QByteArray& key) {
        if (!resource_ || keyIdentity_ == 0 || bytesIdentity(key) != keyIdentity_)
            return std::nullopt;
        timer_.reset();
        std::optional<Resource> taken = std::exchange(resource_, std::nullopt);
        key_ = QByteArray();
        keyIdentity_ = 0;
        return taken;
    }

    // Disposes the kept resource, if any, and empties the slot.
    void clear() {
        timer_.reset();
        key_ = QByteArray();
        keyIdentity_ = 0;
        if (std::optional<Resource> resource = std::exchange(resource_, std::nullopt))
            dispose_(std::move(*resource));
    }

    bool holds() const { return resource_.has_value(); }
    const std::optional<Resource>& kept() const { return resource_; }

private:
    std::function<void(Resource)> dispose_;
    QByteArray key_;
    quint64 keyIdentity_ = 0;
    std::optional<Resource> resource_;
    std::unique_ptr<AppTimer> timer_;
};

}  // namespace notes
