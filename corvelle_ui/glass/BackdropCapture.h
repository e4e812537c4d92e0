#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>

class QAbstractScrollArea;
class QWidget;

namespace series {

// Renders what Qt paints before a boundary widget B in B's window, at a reduced scale:
// the window's background, each ancestor of B without its children, and the siblings
// that precede B's branch in stacking order (bottom first). B's own subtree and
// everything above it are left out, so glass never sees itself and capturing never
// recurses into the glass that asked for it. Widgets implementing BackdropProvider draw
// through paintBackdrop instead of being rendered.
class BackdropCapture {
public:
    struct Result {
        QImage image;                // premultiplied ARGB, `rect` scaled by `scale`
        QRect rect;                  // window coordinates of the captured area
        qreal scale = 1;             // image pixels per logical pixel
        QList<QPointer<QAbstractScrollArea>> scrollAreas;  // rendered scroll areas
        QHash<QWidget*, quint64> providerGenerations;      // providers that drew
    };

    // `rect` is in the coordinates of boundary->window().
    static Result capture(QWidget* boundary, const QRect& rect, qreal scale);

    // True while a capture runs anywhere in the process: glass painted during a capture
    // draws its last blurred image and schedules nothing.
    static bool capturing();

    // Renders performed by capture() (widgets and provider calls), for tests.
    static quint64 renderCalls();
};

}  // namespace series
