/*
 * Keeps what a tap found at its pointer-down for one run of a single-shot timer: either anchoring
 * call stores its state and starts the timer, and forgetting or the timeout drops it.
 */
#include "editor/DoubleTapAnchor.h"

#include <QTimer>

namespace notes {

DoubleTapAnchor::DoubleTapAnchor() = default;

DoubleTapAnchor::~DoubleTapAnchor() = default;

void DoubleTapAnchor::anchorInk(const QString& pageId, int undoLength) {
    tapAnchor_ = InkTapAnchor{pageId};
    tapUndoLength_ = undoLength;
    restartTimer();
}

void DoubleTapAnchor::anchorCopy(NotePagePtr copy, QList<std::shared_ptr<NoteText>> texts, int undoLength) {
    tapAnchor_ = std::move(copy);
    tapTexts_ = std::move(texts);
    tapUndoLength_ = undoLength;
    restartTimer();
}

// The undo length keeps its last value, so it counts only while an anchor is held.
void DoubleTapAnchor::forget() {
    tapAnchor_.reset();
    tapTexts_.clear();
    if (tapTimer_)
        tapTimer_->stop();
}

bool DoubleTapAnchor::waiting() const { return tapTimer_ && tapTimer_->isActive(); }

void DoubleTapAnchor::restartTimer() {
    if (!tapTimer_) {
        tapTimer_ = std::make_unique<QTimer>();
        tapTimer_->setSingleShot(true);
        QObject::connect(tapTimer_.get(), &QTimer::timeout, [this] {
            tapAnchor_.reset();
            tapTexts_.clear();
        });
    }
    // Starting a running timer begins the 350 ms afresh, so an earlier tap's timeout cannot clear
    // a newer anchor.
    tapTimer_->start(kTapAnchorMs);
}

}  // namespace notes
