#pragma once

#include <QPointer>
#include <QWidget>

namespace series {
class SeriesNotesPress;
}

namespace notes {

// A header button (a filled button) with the kit's gentle press feedback, whose strength
// is 0.45, on only while the action is enabled. An enabled action also claims horizontal
// and vertical drags that start on it, doing nothing with them, so a drag that starts on
// the button neither moves the sheet nor scrolls or swipes what lies behind it.
class NotesSheetAction : public QWidget {
    Q_OBJECT
public:
    static constexpr double kStrength = 0.45;

    // Takes ownership of `button`.
    explicit NotesSheetAction(QWidget* button, bool enabled = true, QWidget* parent = nullptr);

    QWidget* button() const { return button_; }
    series::SeriesNotesPress* press() const { return press_; }
    bool isActionEnabled() const { return enabled_; }
    // Whether drags that start on the action are claimed.
    bool claimsDrags() const { return enabled_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> button_;
    series::SeriesNotesPress* press_ = nullptr;
    bool enabled_ = true;
};

}  // namespace notes
