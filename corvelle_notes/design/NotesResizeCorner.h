#pragma once

#include <QColor>
#include <QPainterPath>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace notes {

class GlassContextWatch;

// The rounded corner mark of a resize handle, pointing to the lower right: one stroke of
// width 2.8 px with round caps and joins, from (0.25 W, 0.78 H) right to (0.48 W, 0.78 H),
// a quadratic curve through the control point (0.78 W, 0.78 H) to (0.78 W, 0.48 H), and
// up to (0.78 W, 0.25 H). Only its colour changes it.
struct ResizeCornerMark {
    QColor color;

    static constexpr qreal kStrokeWidth = 2.8;

    static QPainterPath path(QSizeF box);
    void paint(QPainter& painter, QSizeF box) const;
    bool shouldRepaint(const ResizeCornerMark& previous) const { return color != previous.color; }
    bool operator==(const ResizeCornerMark&) const = default;
};

// The resize handle of floating panels: the corner mark in the theme's on-surface colour
// at alpha 0.6, 28 by 28. It repaints only when that colour changes.
class NotesResizeCorner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 28;

    explicit NotesResizeCorner(QWidget* parent = nullptr);

    ResizeCornerMark mark() const { return mark_; }
    // The mark's colour for the theme in force.
    QColor resolvedColor() const;
    quint64 paintCount() const { return paintCount_; }

    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ResizeCornerMark mark_;
    GlassContextWatch* watch_;
    quint64 paintCount_ = 0;
};

}  // namespace notes
