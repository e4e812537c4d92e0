#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

namespace notes {

// The paper of a sticky note, painted in its box before the note's content: a sheet
// with a folded lower-right corner and a soft shadow, a diagonal gradient from a
// lighter to a slightly darker tone of the paper colour, a tinted band along the top
// 13 % with a faint line under it, and a white hairline along the top edge.
class StickyPaper {
public:
    explicit StickyPaper(quint32 color) : color_(color) {}

    quint32 color() const { return color_; }

    // The side of the folded corner for a note of this size: 9 % of the shorter side,
    // kept within 8..22.
    static double foldSize(QSizeF size);
    // `color` moved the fraction t of the way toward `target`, every channel (alpha
    // included) interpolated.
    static QColor towards(quint32 color, quint32 target, double t);

    void paint(QPainter& canvas, QSizeF size) const;

private:
    quint32 color_;
};

}  // namespace notes
