#pragma once

#include <QObject>
#include <QTransform>

namespace notes {

// The zoom of a canvas as the views under it follow it: the largest scale of the
// canvas's transformation on any axis, with a notification on every change. The canvas
// owns it and sets its transformation; page surfaces listen.
class PageZoomSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    double zoom() const { return zoom_; }
    void setTransform(const QTransform& transform);
    void setZoom(double zoom);

    // The largest scale of the transformation on any axis.
    static double maxScale(const QTransform& transform);

Q_SIGNALS:
    void changed();

private:
    double zoom_ = 1;
};

}  // namespace notes
