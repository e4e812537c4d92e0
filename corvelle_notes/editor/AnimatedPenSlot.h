#pragma once

// One slot of the pen dock's strip: a pen, an eraser, the laser or the "+" button. It
// draws the entry's nib standing on the dock's edge with its tip turned away from it (a
// raised slot's nib grows from 40 to 58 px over 220 ms), cut by the strip's clip. Pen and
// laser slots slide to a new index over 260 ms (ease-out cubic) when the order changes;
// a change between a side and a top or bottom dock puts them in place at once.

#include "editor/SavedPen.h"

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QPainterPath>
#include <QString>
#include <QWidget>

namespace notes {

class AnimatedPenSlot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 260;
    static constexpr int kRaiseMs = 220;
    static constexpr double kNibLength = 40;
    static constexpr double kRaisedNibLength = 58;
    static constexpr double kNibWidth = 24;
    // Room beyond the dock's band on both sides, for nibs that reach out of it.
    static constexpr double kOverhang = 24;

    // `kind` is the entry's kind; none for the "+" button.
    AnimatedPenSlot(const QString& id, std::optional<DockEntryKind> kind, int index, bool vertical, bool slides,
                    QWidget* parent = nullptr);

    QString id() const { return id_; }
    std::optional<DockEntryKind> kind() const { return kind_; }
    int index() const { return index_; }
    bool vertical() const { return vertical_; }
    // The shift from the slot's place along the dock (down or right).
    double offset() const;
    bool sliding() const { return slide_.isAnimating(); }

    // didUpdateWidget: a new index (slides from where it shows) or a new axis (jumps).
    void setIndex(int index, bool vertical);
    void setKind(std::optional<DockEntryKind> kind);
    void setColor(quint32 color);
    quint32 color() const { return color_; }
    // The dock's edge: the nib's tip points away from it.
    void setEdge(const QString& edge);
    void setRaised(bool raised);
    bool raised() const { return raised_; }
    double nibLength() const { return length_.value(); }
    // The strip's clip in the slot's coordinates.
    void setClip(const QPainterPath& clip);

Q_SIGNALS:
    // The slide moved the slot: its place must be set again.
    void offsetChanged();
    // The nib grew or shrank; it may reach beyond the dock, so what lies beneath the slot
    // is to be drawn again.
    void nibLengthChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString id_;
    std::optional<DockEntryKind> kind_;
    int index_;
    bool vertical_;
    bool slides_;
    double startOffset_ = 0;
    series::AnimatedValue<double> slide_{1.0};  // 0 .. 1
    series::AnimatedValue<double> length_{kNibLength};
    quint32 color_ = 0xFF243C37;
    QString edge_ = QStringLiteral("top");
    bool raised_ = false;
    QPainterPath clip_;
};

}  // namespace notes
