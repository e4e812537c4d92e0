#pragma once

// The header action bar of the editor on a tablet, at the top right: a glass capsule 52
// high holding the action buttons in a row that scrolls sideways, which in reading mode
// narrows (280 ms, ease-in-out cubic; at once under reduced motion) to a 52-wide capsule
// showing only the leave-reading-mode button "閲覧モードを終了".
//
// The bar keeps the right edge of where it was placed while its width changes: its own,
// or that of a glass foreground it is the only child of. Given new values (setValues), it
// animates to them in place; the action buttons are replaced.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace series {
template <class T>
class AnimatedValue;
}

namespace notes {

class GlassButton;
class GlassCapsule;
class ScrollOffsets;
class ToolbarScrollHints;

// A part of a chrome bar that fades in and out: while not visible it takes no pointers,
// and once fully faded out it is hidden.
class ChromeFadeSlot : public QWidget {
    Q_OBJECT
public:
    explicit ChromeFadeSlot(QWidget* parent = nullptr);
    ~ChromeFadeSlot() override;

    // Fades to visible or invisible over `ms` (0: at once) with ease-in-out cubic.
    void fadeTo(bool visible, int ms);
    bool fadesIn() const { return visible_; }
    double opacity() const;

private:
    void apply();

    bool visible_ = true;
    series::AnimatedValue<double>* opacity_;
};

class TabletEditorActionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    static constexpr int kReadingWidth = 52;
    static constexpr int kDurationMs = 280;
    static constexpr int kRadius = 30;

    struct Values {
        bool readingMode = false;
        double width = 0;  // outside reading mode
        std::function<void()> onLeaveReading;
        QList<QWidget*> actions;  // taken
        // The buttons shown stay as they are (`actions` is then empty and ignored).
        bool keepActions = false;
    };

    // `offsets`: where the row's scroll offset is kept (key "tablet-header-tool-scroll").
    explicit TabletEditorActionBar(Values values, ScrollOffsets* offsets = nullptr, QWidget* parent = nullptr);
    ~TabletEditorActionBar() override;

    // New values: the width and fades animate from where they are; the buttons are replaced
    // (the old ones are deleted later, so a button may hand new values from its own press).
    void setValues(Values values);

    bool readingMode() const { return readingMode_; }
    double barWidth() const { return width_; }
    // The capsule's width now (animating toward 52 or `width`).
    double capsuleWidth() const;
    QList<QWidget*> actions() const;

    QWidget* capsule() const { return capsule_; }
    ChromeFadeSlot* actionsSlot() const { return actionsSlot_; }
    // The leave-reading-mode button and its fade: made the first time reading mode shows
    // them (null before), then kept.
    ChromeFadeSlot* exitSlot() const { return exitSlot_; }
    GlassButton* exitButton() const { return exit_; }
    ToolbarScrollHints* hints() const { return hints_; }
    // The exit button's scale now (0.8 outside reading mode, 1.0 in it).
    double exitScale() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setActions(QList<QWidget*> actions);
    void layoutRow();
    void applyWidth();
    void applyExitScale();
    ChromeFadeSlot* makeExit();
    void layoutExit();

    bool readingMode_ = false;
    double width_ = 0;
    std::function<void()> onLeaveReading_;
    QWidget* capsule_ = nullptr;
    GlassCapsule* glass_ = nullptr;
    ChromeFadeSlot* actionsSlot_ = nullptr;
    ToolbarScrollHints* hints_ = nullptr;
    QWidget* row_ = nullptr;
    ChromeFadeSlot* exitSlot_ = nullptr;
    QWidget* exitScaleBox_ = nullptr;
    GlassButton* exit_ = nullptr;
    series::AnimatedValue<double>* capsuleWidth_;
    series::AnimatedValue<double>* exitScale_;
};

}  // namespace notes
