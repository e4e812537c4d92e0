#pragma once

// The tool-state notice: a small capsule in the root overlay saying that an editor switch
// was turned on or off, placed clear of the controls the user just touched. At most one
// is shown at any time; it goes after 1,700 ms or when the next one replaces it. It takes
// no pointer: taps reach the controls beneath it.

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

namespace series {
class SeriesOverlayEntry;
}

namespace notes {

// Where the notice goes in an overlay of a given size: centred, 12 below the top safe
// inset, pushed 12 below every obstacle (taken from the highest) that it would come
// within 10 of, and kept 12 above the bottom safe inset.
struct ToolStateNoticeLayout {
    QList<QRectF> obstacles;  // overlay coordinates
    QMarginsF padding;        // the safe padding of the overlay's context

    // The largest size the capsule may take.
    QSizeF maxSize(QSizeF overlay) const;
    // The capsule's rect for its preferred size.
    QRectF place(QSizeF overlay, QSizeF preferred) const;
};

// The capsule (object name "tool-state-notice").
class ToolStateNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLifetimeMs = 1700;
    static constexpr int kFadeInMs = 140;
    static constexpr int kPaddingH = 18;
    static constexpr int kPaddingV = 10;
    static constexpr QRgb kTextColor = 0xFF14212C;
    // Room for the shadows around the capsule; the entry is the capsule and this margin.
    static constexpr int kShadowMargin = 24;

    explicit ToolStateNotice(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    double opacity() const { return opacity_.value(); }
    QFont textFont() const;
    // The capsule's size (the widget adds the shadow margin around it).
    QSize sizeHint() const override;
    // The capsule inside the widget, and in the parent's coordinates.
    QRect capsuleRect() const;
    QRect capsuleGeometry() const { return capsuleRect().translated(pos()); }

    // The text shown for a label and switch state: the label, two spaces and
    // "オン" or "オフ"; the label alone without a state.
    static QString textFor(const QString& label, std::optional<bool> on);

    // The notice now shown, or null.
    static ToolStateNotice* current();
    static series::SeriesOverlayEntry* currentEntry();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text_;
    QWidget* capsule_ = nullptr;
    series::AnimatedValue<double> opacity_{0.0};
};

// Shows the notice for the label (and state) in the root overlay of `context`, replacing
// the one shown. `obstacles` are rects in the root overlay's coordinates.
series::SeriesOverlayEntry* showToolStateNotice(QWidget* context, const QString& label,
                                                std::optional<bool> on = std::nullopt,
                                                const QList<QRectF>& obstacles = {});

}  // namespace notes
