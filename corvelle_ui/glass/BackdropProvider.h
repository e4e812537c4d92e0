#pragma once

#include <QRectF>
#include <QtGlobal>

class QPainter;
class QWidget;

namespace series {

// A widget whose backdrop is cheaper to draw than to render: the editor canvas or a PDF
// view blits its retained layers (never live ink) instead of being rendered when glass
// above it captures what lies beneath. The widget class inherits this interface.
class BackdropProvider {
public:
    virtual ~BackdropProvider() = default;

    // Paints the part `rect` (the provider widget's own coordinates) into `painter`, which
    // is set up so that the provider's origin is at (0, 0).
    virtual void paintBackdrop(QPainter& painter, const QRectF& rect) = 0;

    // Changes whenever what paintBackdrop draws changes (view transform, commits, pages,
    // objects), never for live pen samples.
    virtual quint64 backdropGeneration() const = 0;

    // Tells the backdrop scheduler that the generation of `providerWidget` moved on.
    static void notifyChanged(QWidget* providerWidget);
};

}  // namespace series
