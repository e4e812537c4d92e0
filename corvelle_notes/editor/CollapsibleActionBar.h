#pragma once

// The phone header's action bar: on a stretchy press surface, a glass capsule (corner
// radius 30) whose width animates to `width` (280 ms, ease-in-out cubic; at once under
// reduced motion), 52 high on a tablet and 48 on a phone, holding the content at its left
// edge exactly `contentWidth` wide (at most the room the bar has) and 48 high; what is
// wider than the capsule is cut off at its edge. The capsule lies at the bar's right end.

#include <QPointer>
#include <QWidget>

namespace series {
template <class T>
class AnimatedValue;
}

namespace notes {

class GlassCapsule;

class CollapsibleActionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 280;
    static constexpr int kRadius = 30;

    // Takes ownership of `child`.
    CollapsibleActionBar(double width, double contentWidth, QWidget* child, QWidget* parent = nullptr);
    ~CollapsibleActionBar() override;

    double barWidth() const { return width_; }
    double contentWidth() const { return contentWidth_; }
    // Animates the capsule to the new width.
    void setWidths(double width, double contentWidth);

    double capsuleWidth() const;
    int capsuleHeight() const;
    QWidget* capsule() const { return capsule_; }
    QWidget* child() const { return child_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCapsule();

    double width_;
    double contentWidth_;
    QWidget* capsule_ = nullptr;
    GlassCapsule* glass_ = nullptr;
    QPointer<QWidget> child_;
    series::AnimatedValue<double>* capsuleWidth_;
};

}  // namespace notes
