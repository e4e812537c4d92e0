#pragma once

// The top snack bar: a card that slides down from the top edge of the root overlay,
// carries one message and an optional action, and goes away by itself or when swiped up.

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace series {
class DragRecognizer;
class GestureTimer;
class SeriesOverlayEntry;
}  // namespace series

namespace notes {

// What a snack bar shows: the message (or a content view instead of it), an optional
// action control and the display duration. A zero duration means 3 seconds.
struct TopSnackBar {
    static constexpr int kDefaultDurationMs = 4000;

    QString message;
    QWidget* content = nullptr;  // taken over; used instead of the message when given
    QWidget* action = nullptr;   // taken over
    int durationMs = kDefaultDurationMs;
};

// One shown snack bar: the card, which is its overlay entry's widget.
class TopSnackBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEnterMs = 220;
    static constexpr int kExitMs = 180;
    static constexpr int kZeroDurationMs = 3000;
    static constexpr int kAfterDragMs = 2000;
    static constexpr double kMaxPull = 120;
    static constexpr double kDismissPull = 24;
    static constexpr double kSlideFactor = 1.15;
    static constexpr int kMarginSide = 12;
    static constexpr int kMarginTop = 10;
    static constexpr int kPaddingH = 16;
    static constexpr int kPaddingV = 13;
    static constexpr int kActionGap = 8;
    static constexpr double kRadius = 6;

    TopSnackBarView(const TopSnackBar& bar, std::function<void()> remove, QWidget* parent = nullptr);
    ~TopSnackBarView() override;

    // The card's place in a host of the given size with the given safe padding, moved by
    // the drag offset and the slide.
    QRect placeIn(QSize host, const QMarginsF& padding) const;

    double dragOffset() const { return dragOffset_; }
    // 0 (hidden above) .. 1 (in place), eased.
    double slide() const;
    bool isDismissing() const { return dismissing_; }
    // The auto-dismiss timer's duration when it runs, else 0.
    int pendingTimeoutMs() const;
    bool timerActive() const;

    // The drag of the card (also what its vertical-drag recogniser calls).
    void dragStart();
    void dragUpdate(double dy);
    void dragEnd();

    // Runs the exit animation and then removes the entry, once.
    void dismiss();

    QWidget* content() const { return content_; }
    QWidget* action() const { return action_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startTimer(int ms);
    void moved();

    QWidget* content_ = nullptr;
    QWidget* action_ = nullptr;
    std::function<void()> remove_;
    series::AnimatedValue<double> controller_{0.0};
    series::GestureTimer* timer_ = nullptr;
    int timerMs_ = 0;
    double dragOffset_ = 0;
    bool dismissing_ = false;
    series::DragRecognizer* drag_ = nullptr;
};

// Shows a snack bar at the top of the root overlay (above every route) and returns its
// entry at once. Every call adds an entry of its own; a later one lies on top.
series::SeriesOverlayEntry* showTopSnackBar(QWidget* context, const TopSnackBar& bar);

}  // namespace notes
