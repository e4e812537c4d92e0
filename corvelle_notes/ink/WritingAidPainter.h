#pragma once

#include "ink/WritingAidGeometry.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace notes {

// One label of an aid: its text centred on a point of the aid frame.
struct AidLabel {
    QString text;
    QPointF at;
    friend bool operator==(const AidLabel&, const AidLabel&) = default;
};

// Draws one placed aid with the scales that tracing follows: millimetre ticks on the
// ruler, degree ticks on the protractor, the set squares' window and leg ticks, the
// compass with its reach circle and draw handle. The canvas covers the aid's bounds
// (WritingAidGeometry::bounds) at `scale` pixels per page unit. A painter is a value:
// the canvas makes a new one whenever the aid changes and repaints when it differs.
class WritingAidPainter {
public:
    WritingAidPainter(const DraftingAid& aid, QSizeF pageSize, double scale, const QColor& color);

    QPointF origin;  // top-left of the aid's bounds, page units
    double scale = 1;
    QString kind;
    QPointF center;
    double length = 0;
    double angle = 0;
    double sweep = 0;
    QSizeF pageSize;
    QColor color;

    WritingAidGeometry geometry() const { return WritingAidGeometry(kind, center, length, angle); }
    // The canvas size in pixels: the bounds at `scale`.
    QSizeF canvasSize() const;
    void paint(QPainter& canvas) const;
    // The labels the aid shows, in the aid frame (page units).
    QList<AidLabel> labels() const;

    friend bool operator==(const WritingAidPainter&, const WritingAidPainter&) = default;
};

// Draws the menu icon of one aid kind in a 76 x 68 design box stretched over the canvas.
class DraftingAidIconPainter {
public:
    static constexpr double kDesignWidth = 76;
    static constexpr double kDesignHeight = 68;

    DraftingAidIconPainter(QString kind, const QColor& color) : kind(std::move(kind)), color(color) {}

    QString kind;
    QColor color;

    void paint(QPainter& canvas, QSizeF size) const;
    QList<AidLabel> labels() const;  // in the design box

    friend bool operator==(const DraftingAidIconPainter&, const DraftingAidIconPainter&) = default;
};

// Whether the canvas must paint again after its painter was replaced.
bool needsRepaint(const WritingAidPainter& old, const WritingAidPainter& next);
bool needsRepaint(const DraftingAidIconPainter& old, const DraftingAidIconPainter& next);

}  // namespace notes
