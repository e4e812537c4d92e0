#pragma once

// The small upright drawing of a writing tool that stands for a pen in the pen dock and on
// the add-pen card: one drawing per pen kind, both erasers and the laser pointer, laid out
// on a 32 x 48 grid with the tip at the top and stretched to the box it is given.

#include "editor/SavedPen.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace notes {

// Paints the drawing of `kind` in `color` into `box` (the 32 x 48 design grid scaled to
// the box on each axis).
void paintPenNib(QPainter& painter, const QRectF& box, DockEntryKind kind, quint32 color);

class PenNib : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 32;
    static constexpr int kDesignHeight = 48;

    PenNib(DockEntryKind kind, quint32 color, QWidget* parent = nullptr);

    DockEntryKind kind() const { return kind_; }
    quint32 color() const { return color_; }
    // Repaints only when the kind or the colour differs.
    void setKind(DockEntryKind kind);
    void setColor(quint32 color);

    QSize sizeHint() const override { return {kDesignWidth, kDesignHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DockEntryKind kind_;
    quint32 color_;
};

}  // namespace notes
