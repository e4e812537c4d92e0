#pragma once

// The curtain over the whole application. While hidden notes are covered (a protected
// screen is open and access is not granted, or the application is in the background) the
// page behind takes no input, no focus and no accessibility, and a layer in the theme's
// surface colour lies over it with the lock card in its centre.

#include "shell/ChildWrapper.h"

#include <QPointer>

namespace notes {

class HiddenNotesAccess;
class HiddenNotesLockCard;

class HiddenNotesCurtain : public ChildWrapper {
    Q_OBJECT
public:
    // Follows the process-wide gate.
    explicit HiddenNotesCurtain(QWidget* child, QWidget* parent = nullptr);
    HiddenNotesCurtain(QWidget* child, HiddenNotesAccess& access, QWidget* parent = nullptr);

    HiddenNotesAccess& access() const { return *access_; }
    bool covering() const;
    // The layer over the page (hidden while nothing is covered) and its card.
    QWidget* layer() const { return layer_; }
    HiddenNotesLockCard* card() const { return card_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    HiddenNotesAccess* access_;
    QWidget* layer_ = nullptr;
    HiddenNotesLockCard* card_ = nullptr;
};

}  // namespace notes
