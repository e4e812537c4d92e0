#include "ink/StrokeRenderCache.h"

#include "ink/PenStroke.h"

#include <QPainter>

namespace notes {

bool drawsThroughImages(const Ink& ink) {
    const PenKind kind = ink.penKind();
    return penKindDrawsStamps(kind) || kind == PenKind::permanent || kind == PenKind::marker || ink.blendsWithPaper();
}

StrokeRenderCache& StrokeRenderCache::instance() {
    // One per thread, not one locked cache: QPicture::play seeks in the picture's shared
    // buffer, so one picture must not be replayed by two threads at once, and a lock held
    // over the replay would make the threads take turns at painting. A worker that paints
    // a page records its strokes once and replays them for its later paints.
    thread_local StrokeRenderCache cache;
    return cache;
}

void StrokeRenderCache::clear() {
    entries_.clear();
    index_.clear();
    totalPoints_ = 0;
}

void StrokeRenderCache::evictFirst() {
    totalPoints_ -= entries_.front().points;
    index_.remove(entries_.front().ink.get());
    entries_.pop_front();
}

void StrokeRenderCache::paint(QPainter& canvas, const InkPtr& ink, const std::function<void(QPainter&)>& draw) {
    if (!ink) return;
    if (drawsThroughImages(*ink)) {
        draw(canvas);
        return;
    }
    auto found = index_.find(ink.get());
    if (found != index_.end()) {
        const Entries::iterator entry = *found;
        if (entry->revision == ink->revision()) {
            entries_.splice(entries_.end(), entries_, entry);  // most recently painted
            canvas.drawPicture(0, 0, entry->picture);
            return;
        }
        totalPoints_ -= entry->points;
        entries_.erase(entry);
        index_.erase(found);
    }
    const qsizetype n = ink->points.size();
    if (n > kMaxPoints) {
        draw(canvas);
        return;
    }
    while (!entries_.empty() && (size() >= kMaxEntries || totalPoints_ + n > kMaxPoints)) evictFirst();
    Entry entry{ink, QPicture(), ink->revision(), n};
    {
        QPainter recorder(&entry.picture);
        draw(recorder);
    }
    ++recordings_;
    totalPoints_ += n;
    entries_.push_back(std::move(entry));
    index_.insert(ink.get(), std::prev(entries_.end()));
    canvas.drawPicture(0, 0, entries_.back().picture);
}

}  // namespace notes
