#pragma once

#include "corvelle_ui/gestures/GestureRecognizer.h"

#include <QHash>
#include <QList>

namespace series {

struct ScaleDetails {
    QPointF focalPoint;        // local
    QPointF windowFocalPoint;
    QPointF focalDelta;        // since the previous update
    qreal scale = 1;
    qreal horizontalScale = 1;
    qreal verticalScale = 1;
    qreal rotation = 0;        // radians
    int pointerCount = 0;
};

// Pinch and rotate with any number of pointers, and trackpad pan and zoom. It wins the
// arenas of its pointers once the span changes by more than the scale slop or the focal
// point travels beyond the free drag slop. Scale and rotation run on continuously when
// pointers come and go.
class ScaleRecognizer : public GestureRecognizer {
    Q_OBJECT

public:
    explicit ScaleRecognizer(QObject* parent = nullptr);

    bool isActive() const { return m_state == State::Started; }
    ScaleDetails details() const { return m_details; }

    void handleEvent(const PointerEvent& event) override;
    void acceptGesture(qint64 pointer) override;
    void rejectGesture(qint64 pointer) override;
    void didStopTrackingLastPointer(qint64 pointer) override;

Q_SIGNALS:
    void scaleStart(const series::ScaleDetails& details);
    void scaleUpdate(const series::ScaleDetails& details);
    void scaleEnd(const series::ScaleDetails& details);

protected:
    void addAllowedPointer(const PointerEvent& event) override;

private:
    enum class State { Ready, Possible, Accepted, Started };
    struct Geometry {
        QPointF focal;
        qreal span = 0;
        qreal hSpan = 0;
        qreal vSpan = 0;
    };
    Geometry geometry() const;
    qreal lineAngle() const;
    void reconfigure();
    void advance(qint64 pointer, bool moved);
    void emitUpdate();

    State m_state = State::Ready;
    QHash<qint64, QPointF> m_positions;  // window coordinates
    QList<qint64> m_order;
    Geometry m_initial;
    QPointF m_lastFocal;
    qreal m_baseScale = 1, m_baseH = 1, m_baseV = 1, m_baseRotation = 0;
    qreal m_initialAngle = 0;
    bool m_hasAngle = false;
    ScaleDetails m_details;
    // trackpad
    qint64 m_panZoomPointer = 0;
    PointerEvent m_panZoomStart;
};

}  // namespace series
