/*
 * Splits a paint order into runs of strokes and single items without changing the order. Strokes
 * gather in one open run; an item that must stand alone closes that run before it is appended, and
 * a last flush closes what remains. 70 plain strokes thus become runs of 32, 32 and 6.
 */
#include "ink/InkLayerBatch.h"

namespace notes {
namespace {

constexpr qsizetype kRunLimit = 32;

bool isOutline(const Ink& ink) { return ink.lineStyle().mode == LineMode::outline; }

bool breaksRun(const Ink& last, const Ink& next) {
    if (last.blendsWithPaper() != next.blendsWithPaper()) return true;
    if (isOutline(last) != isOutline(next)) return true;
    if (isOutline(last) && (last.linePattern() != next.linePattern() || last.color() != next.color())) return true;
    return false;
}

quint64 mix(quint64 hash, quint64 value) {
    // 64-bit FNV-style step with an extra avalanche of the value.
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    return (hash ^ value) * 0x100000001b3ULL;
}

}  // namespace

quint64 InkLayerBatch::paintRevision() const {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const InkPtr& ink : inks) {
        // Both the address and the revision count, so editing a stroke in place changes the hash
        // as replacing it does.
        hash = mix(hash, reinterpret_cast<quintptr>(ink.get()));
        hash = mix(hash, static_cast<quint64>(ink->revision()));
    }
    return hash;
}

QList<InkLayerElement> batchInkLayers(const QList<std::shared_ptr<NoteLayer>>& items, const InkPtr& live) {
    QList<InkLayerElement> result;
    InkLayerBatch run;
    const auto flush = [&] {
        if (!run.inks.isEmpty()) result.append(std::move(run));
        // A moved-from list has no guaranteed content, so the run is explicitly made empty again.
        run = InkLayerBatch{};
    };
    for (const std::shared_ptr<NoteLayer>& item : items) {
        // Looked at through the item's own handle: a stroke's handle is copied once, into
        // its run.
        const Ink* ink = dynamic_cast<const Ink*>(item.get());
        const bool alone = !ink || ink->cover() || (live && ink == live.get() && !isOutline(*ink));
        if (alone) {
            flush();
            result.append(item);
            continue;
        }
        if (!run.inks.isEmpty() && breaksRun(*run.inks.last(), *ink)) flush();
        run.inks.append(std::static_pointer_cast<Ink>(item));
        // An outline run is not cut here, because its strokes are painted as one group.
        if (run.inks.size() == kRunLimit && !isOutline(*ink)) flush();
    }
    flush();
    return result;
}

}  // namespace notes
