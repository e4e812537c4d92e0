#include "documents/PageVisualRevision.h"

#include "model/Ink.h"
#include "model/JsonMap.h"
#include "model/NotePage.h"
#include "model/NoteText.h"
#include "model/StyleMap.h"

#include <QHash>

#include <boost/json.hpp>

#include <bit>
#include <mutex>
#include <vector>

namespace notes {

namespace json = boost::json;

namespace {

// Order-sensitive mixing of values into one 64-bit number.
class VisualHash {
public:
    VisualHash& add(quint64 value) {
        // The finaliser of SplitMix64 spreads every bit of the value before the
        // combination step, which depends on the running state (so order matters).
        value += 0x9E3779B97F4A7C15ULL;
        value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
        value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
        value ^= value >> 31;
        state_ ^= value + 0x9E3779B97F4A7C15ULL + (state_ << 6) + (state_ >> 2);
        return *this;
    }
    VisualHash& add(qint64 value) { return add(quint64(value)); }
    VisualHash& add(int value) { return add(quint64(qint64(value))); }
    VisualHash& add(bool value) { return add(quint64(value ? 1 : 2)); }
    VisualHash& add(double value) {
        // -0.0 and 0.0 look the same.
        return add(value == 0 ? quint64(0) : std::bit_cast<quint64>(value));
    }
    VisualHash& add(const QString& text) { return add(quint64(qHash(text))); }
    VisualHash& add(json::string_view text) {
        return add(quint64(qHash(QByteArrayView(text.data(), qsizetype(text.size())))));
    }
    template <typename T>
    VisualHash& add(const std::optional<T>& value) {
        if (!value)
            return add(quint64(0));
        add(quint64(1));
        return add(*value);
    }
    // Byte data counts by its buffer's identity and its length, never by its content.
    VisualHash& addBytes(const std::optional<QByteArray>& bytes) {
        if (!bytes)
            return add(quint64(0));
        return add(bytesIdentity(*bytes)).add(qint64(bytes->size()));
    }

    quint64 value() const { return state_; }

private:
    quint64 state_ = 0x6A09E667F3BCC908ULL;
};

// Content hash of a JSON value: an object by its members in order (key, then value), an
// array by its elements, anything else by its own value.
quint64 contentHash(const json::value& value) {
    VisualHash hash;
    switch (value.kind()) {
    case json::kind::object:
        hash.add(quint64(1));
        for (const json::key_value_pair& member : value.get_object())
            hash.add(VisualHash().add(member.key()).add(contentHash(member.value())).value());
        break;
    case json::kind::array:
        hash.add(quint64(2));
        for (const json::value& element : value.get_array())
            hash.add(contentHash(element));
        break;
    case json::kind::string:
        hash.add(quint64(3)).add(json::string_view(value.get_string()));
        break;
    case json::kind::int64:
        // Equal whole numbers hash alike whatever kind the reader gave them.
        hash.add(quint64(4)).add(double(value.get_int64()));
        break;
    case json::kind::uint64:
        hash.add(quint64(4)).add(double(value.get_uint64()));
        break;
    case json::kind::double_:
        hash.add(quint64(4)).add(value.get_double());
        break;
    case json::kind::bool_:
        hash.add(quint64(5)).add(value.get_bool());
        break;
    case json::kind::null:
        hash.add(quint64(6));
        break;
    }
    return hash.value();
}

quint64 contentHash(const JsonMap& map) {
    return contentHash(json::value(map.object()));
}

quint64 contentHash(const StyleMap& styles) {
    VisualHash hash;
    for (const StyleMap::Entry& entry : styles)
        hash.add(VisualHash().add(entry.index).add(contentHash(entry.style)).value());
    return hash.value();
}

quint64 strokeHash(const Ink& ink) {
    return VisualHash()
        .add(ink.serial())
        .add(ink.revision())
        .add(ink.z())
        .add(ink.layerId())
        .add(ink.stickyId())
        .value();
}

quint64 objectHash(const NoteText& object) {
    VisualHash hash;
    hash.add(object.id())
        .add(object.z())
        .add(object.layerId())
        .add(object.text)
        .add(object.x)
        .add(object.y)
        .add(object.width)
        .add(object.height)
        .add(object.angle)
        .add(object.textQuarterTurns)
        .add(quint64(object.color))
        .add(object.fontSize)
        .add(object.fontFamily)
        .add(object.bold)
        .add(object.sticky)
        .add(quint64(object.paperColor))
        .add(object.shape)
        .add(object.strokeWidth)
        .add(object.filled)
        .addBytes(object.photo)
        .add(contentHash(object.styles));
    if (object.chart)
        hash.add(quint64(1)).add(contentHash(*object.chart));
    else
        hash.add(quint64(0));
    return hash.value();
}

// The identity table of byte buffers. Each entry holds a reference to its buffer, so the
// buffer's address cannot be taken by another one while the entry exists; a buffer that
// only the table still holds is dead and its entry goes, two entries checked per call.
class IdentityTable {
public:
    quint64 identify(const QByteArray& bytes) {
        std::lock_guard lock(mutex_);
        sweep(2);
        const auto found = index_.constFind(bytes.constData());
        if (found != index_.cend()) {
            Entry& entry = entries_[*found];
            if (entry.held.isSharedWith(bytes))
                return entry.serial;
            // The same address with another length: not the buffer this entry knew.
            entry = Entry{bytes, ++last_};
            return entry.serial;
        }
        index_.insert(bytes.constData(), entries_.size());
        entries_.push_back(Entry{bytes, ++last_});
        return last_;
    }

    qsizetype size() {
        std::lock_guard lock(mutex_);
        return qsizetype(entries_.size());
    }

private:
    struct Entry {
        QByteArray held;
        quint64 serial;
    };

    void sweep(int count) {
        for (int i = 0; i < count && !entries_.empty(); ++i) {
            if (cursor_ >= entries_.size())
                cursor_ = 0;
            if (entries_[cursor_].held.isDetached())
                remove(cursor_);
            else
                ++cursor_;
        }
    }

    void remove(std::size_t at) {
        index_.remove(entries_[at].held.constData());
        if (at + 1 != entries_.size()) {
            entries_[at] = std::move(entries_.back());
            index_.insert(entries_[at].held.constData(), at);
        }
        entries_.pop_back();
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
    QHash<const char*, std::size_t> index_;
    std::size_t cursor_ = 0;
    quint64 last_ = 0;
};

IdentityTable& identityTable() {
    static IdentityTable table;
    return table;
}

}  // namespace

quint64 bytesIdentity(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return 0;
    return identityTable().identify(bytes);
}

quint64 bytesIdentity(const std::optional<QByteArray>& bytes) {
    return bytes ? bytesIdentity(*bytes) : 0;
}

qsizetype bytesIdentityTableSize() {
    return identityTable().size();
}

qint64 pageVisualRevision(const NotePage& page) {
    VisualHash hash;
    hash.add(page.width)
        .add(page.height)
        .add(page.paper)
        .add(page.ruleSpacing)
        .add(page.ruleWidth)
        .add(quint64(page.ruleColor))
        .add(page.whiteboard)
        .addBytes(page.image)
        .add(page.pdfPage);
    hash.add(qint64(page.drawingLayers.size()));
    for (const DrawingLayer& layer : page.drawingLayers)
        hash.add(VisualHash().add(layer.id).add(layer.visible).value());
    hash.add(qint64(page.ink.size()));
    for (const InkPtr& ink : page.ink)
        hash.add(strokeHash(*ink));
    hash.add(qint64(page.texts.size()));
    for (const NoteTextPtr& object : page.texts)
        hash.add(objectHash(*object));
    return qint64(hash.value());
}

}  // namespace notes
