/*
 * Hands out one picture cache per live stroke and reports to InkActivity when writing starts or
 * stops. The cache is matched against the view's current stroke on each request, not when a stroke
 * begins or ends. The view's callbacks are called unchecked, so all three must be set.
 */
#include "editor/LiveInk.h"

#include "ink/InkActivity.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"

namespace notes {

LiveInk::~LiveInk() = default;

LiveInkCache* LiveInk::liveCache() {
    const InkPtr live = view_.stroke();
    if (!live) {
        resetLiveCache();
        return nullptr;
    }
    // Locking the weak pointer keeps a new stroke at a freed stroke's address from matching the
    // old cache.
    if (liveCache_ && liveCacheStroke_.lock() == live)
        return liveCache_.get();
    resetLiveCache();
    liveCache_ = std::make_unique<LiveInkCache>();
    liveCacheStroke_ = live;
    return liveCache_.get();
}

void LiveInk::resetLiveCache() {
    if (liveCache_)
        liveCache_->reset();
    liveCache_.reset();
    liveCacheStroke_.reset();
}

void LiveInk::syncInkActivity(bool immediate) {
    // Every end of a contact comes through here: its page is let go, and a shared-page
    // refresh that waited for it runs next.
    view_.settle();
    const series::SeriesAppLifecycle* lifecycle = series::SeriesAppLifecycle::instance();
    // With no lifecycle object the application counts as in front.
    const bool resumed = !lifecycle || lifecycle->resumed();
    const bool writing = resumed && view_.writing();
    // Unchanged state returns early, except false to false with immediate, which is sent again.
    if (writing == inkActivityReported_ && !(immediate && !writing))
        return;
    inkActivityReported_ = writing;
    InkActivity::instance()->setWriting(view_.owner, writing, immediate);
}

void LiveInk::stopWriting() {
    // Sent without comparing against the last report, and without settling the view.
    InkActivity::instance()->setWriting(view_.owner, false, true);
    inkActivityReported_ = false;
}

}  // namespace notes
