#pragma once

// What the editor keeps of the stroke being written beyond the contact that writes it: the
// cache of the live stroke's pictures, which the canvas paints the stroke through until its
// next build (made anew for each new stroke, so it cannot end with the contact), and the
// writing flag, whether the editor writes as it last told InkActivity. Writing covers more
// than the page's contact: a stroke over pages, the writing zoom window's pen, a compass
// stroke and the pointers that hold a drafting aid; the view says whether any of them is
// on. Everything runs on the UI thread.

#include "ink/LiveInkCache.h"
#include "model/Ink.h"

#include <functional>
#include <memory>

namespace notes {

struct LiveInkView {
    // The identity the editor writes under at InkActivity.
    const void* owner = nullptr;
    // The stroke the page's contact writes now, or none.
    std::function<InkPtr()> stroke;
    // Whether anything of the editor writes now (the application being in front aside).
    std::function<bool()> writing;
    // A contact may have ended: its page is let go, and a shared-page refresh that waited
    // for it runs next.
    std::function<void()> settle;
};

class LiveInk {
public:
    explicit LiveInk(LiveInkView view) : view_(std::move(view)) {}
    ~LiveInk();
    LiveInk(const LiveInk&) = delete;
    LiveInk& operator=(const LiveInk&) = delete;

    // The cache of the live stroke's pictures, made anew for each new stroke; none when no
    // stroke is live.
    LiveInkCache* liveCache();
    // The cache and its pictures go.
    void resetLiveCache();

    // Publishes whether the editor writes: while the application is in front and anything
    // writes (every end of a contact comes through here first, through the view's settle).
    // A change is told to InkActivity; with `immediate` an end is told at once, even when
    // it was told before.
    void syncInkActivity(bool immediate = false);
    // Whether the editor last told InkActivity that it writes.
    bool inkActivityReported() const { return inkActivityReported_; }
    // The editor no longer writes, told at once (it leaves the front or closes).
    void stopWriting();

private:
    LiveInkView view_;
    std::unique_ptr<LiveInkCache> liveCache_;
    std::weak_ptr<Ink> liveCacheStroke_;  // the stroke liveCache_ was made for
    bool inkActivityReported_ = false;
};

}  // namespace notes
