#pragma once

// The library's sidebar, revealed by sliding the main surface aside: a horizontal drag
// (or open()) moves the main surface right by the sidebar's width, rounding its corners
// and casting a shadow over the sidebar behind it. While open, a tap on the moved surface,
// a leftward fling, a release at 0.4 or less, or the back action closes it; opening and
// closing each give one medium haptic impact.

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QPointer>
#include <QWidget>

namespace series {
class DragRecognizer;
class LocalHistoryEntry;
class SeriesRoute;
}

namespace notes {

class NotesRevealSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 300;
    static constexpr double kFlingVelocity = 450;  // px/s
    static constexpr double kOpenThreshold = 0.4;
    static constexpr double kCornerRadius = 28;
    static constexpr double kShadowBlur = 22;
    static constexpr double kShadowOpacity = 0.14;
    static constexpr double kShadowOffsetX = -4;
    // The key of the moved surface (its object name).
    static constexpr const char* kSurfaceKey = "revealed-library-surface";

    // Takes ownership of `mainSurface` and `sidebar` (normally a NotesGlassBackdrop).
    NotesRevealSidebar(QWidget* mainSurface, QWidget* sidebar, double sidebarWidth, bool enabled = true,
                       QWidget* parent = nullptr);
    ~NotesRevealSidebar() override;

    // Reveals the sidebar (only when enabled); the back action then closes it first.
    void open();
    // Hides it.
    void close();

    // The reveal value: 0 closed, 1 open.
    double reveal() const { return motion_.value(); }
    series::AnimatedValue<double>& motion() { return motion_; }
    // The sidebar is open or opening (its history entry is present).
    bool hasHistoryEntry() const { return historyEntry_ != nullptr; }

    void setRevealEnabled(bool enabled);
    double sidebarWidth() const { return sidebarWidth_; }
    void setSidebarWidth(double width);

    QWidget* mainSurface() const { return main_; }
    QWidget* sidebar() const { return sidebar_; }
    // The moved surface: the main surface on its themed background.
    QWidget* surface() const { return surface_; }
    // The layer that catches taps on the moved surface while the sidebar shows.
    QWidget* tapCatcher() const { return catcher_; }

    // The drag's steps (the view's own recogniser calls them; so may tests): a horizontal
    // movement, the release with its horizontal velocity (px/s, 0 when unknown), a cancel.
    void dragUpdate(double dx);
    void dragEnd(double velocity);
    void dragCancel();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutForReveal();
    void addHistoryEntry();
    void giveOpeningFeedback();
    void finishClose();
    QRect surfaceRect() const;

    QPointer<QWidget> main_;
    QPointer<QWidget> sidebar_;
    QWidget* surface_ = nullptr;
    QWidget* shadow_ = nullptr;
    QWidget* catcher_ = nullptr;
    series::DragRecognizer* drag_ = nullptr;
    double sidebarWidth_;
    bool enabled_;
    series::AnimatedValue<double> motion_{0.0};
    QPointer<series::SeriesRoute> historyRoute_;
    series::LocalHistoryEntry* historyEntry_ = nullptr;
    bool opened_ = false;
    bool disposed_ = false;
};

}  // namespace notes
