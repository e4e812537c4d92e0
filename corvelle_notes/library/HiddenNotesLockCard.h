#pragma once

// The card in the middle of the hidden-notes curtain, at most 340 logical pixels wide.
// While access is granted (covered only because the application is in the background)
// it holds a progress indicator alone; otherwise a lock icon, the title "非表示", the
// explanation, the button that authenticates and the button that closes the hidden
// screens, and the last error below them.

#include <QWidget>

class QLabel;

namespace notes {

class HiddenNotesAccess;
class NotesActionButton;
class NotesIcon;

class HiddenNotesLockCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 340;
    static constexpr int kPadding = 20;
    static constexpr double kRadius = 12;

    explicit HiddenNotesLockCard(HiddenNotesAccess& access, QWidget* parent = nullptr);

    // Shows the gate's state now.
    void rebuild();
    // The card's height at a width.
    int heightFor(int width) const;

    bool showsProgress() const;
    QLabel* title() const { return title_; }
    QLabel* message() const { return message_; }
    QLabel* error() const { return error_; }
    NotesActionButton* unlockButton() const { return unlock_; }
    NotesActionButton* closeButton() const { return close_; }
    QWidget* progress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyStyle();
    void layOut();

    HiddenNotesAccess& access_;
    NotesIcon* lockIcon_;
    QLabel* title_;
    QLabel* message_;
    NotesActionButton* unlock_;
    NotesActionButton* close_;
    QLabel* error_;
    QWidget* progress_;
};

}  // namespace notes
