#pragma once

// The anchor of a double tap: what the page was at the pointer-down of a tap, so that a
// double tap that zooms takes back the dot its first tap left. It owns the anchor, the
// page's objects at that moment, the undo length then and the timer after which the tap
// can no longer be the first of a double tap (350 ms).
//
// For an ink tool the anchor is the page's id (the undo lists of that moment are the
// history's tap mark); for other tools a copy of the page.

#include "model/NotePage.h"
#include "model/NoteText.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class QTimer;

namespace notes {

// The tap anchor of a contact with an ink tool: the page at its pointer-down.
struct InkTapAnchor {
    QString pageId;
};
// An ink tool's anchor, or a copy of the page for other tools.
using TapAnchor = std::variant<InkTapAnchor, NotePagePtr>;

class DoubleTapAnchor {
public:
    static constexpr int kTapAnchorMs = 350;

    DoubleTapAnchor();
    ~DoubleTapAnchor();
    DoubleTapAnchor(const DoubleTapAnchor&) = delete;
    DoubleTapAnchor& operator=(const DoubleTapAnchor&) = delete;

    const std::optional<TapAnchor>& tapAnchor() const { return tapAnchor_; }
    // The page's objects when the anchor is a copy of the page (empty for an ink anchor).
    const QList<std::shared_ptr<NoteText>>& tapTexts() const { return tapTexts_; }
    // The length of the undo list at the anchor.
    int tapUndoLength() const { return tapUndoLength_; }

    // An ink tool's contact went down on the page.
    void anchorInk(const QString& pageId, int undoLength);
    // Another tool's contact went down: `copy` is the page then, `texts` its objects.
    void anchorCopy(NotePagePtr copy, QList<std::shared_ptr<NoteText>> texts, int undoLength);
    // The tap can no longer be the first of a double tap.
    void forget();
    // Whether the anchor's timer runs.
    bool waiting() const;

private:
    void restartTimer();

    std::optional<TapAnchor> tapAnchor_;
    QList<std::shared_ptr<NoteText>> tapTexts_;
    int tapUndoLength_ = 0;
    std::unique_ptr<QTimer> tapTimer_;  // made with the first anchor
};

}  // namespace notes
