#pragma once

// The widget that holds one route's content on its navigator: full size, it paints the
// barrier of a modal route, takes the barrier tap, keeps Tab inside the route and hands
// Escape to the back action when the route is a dismissible modal one.

#include <QPointer>
#include <QWidget>

namespace series {

class SeriesRoute;

class SeriesRouteHost : public QWidget {
    Q_OBJECT
public:
    SeriesRouteHost(SeriesRoute* route, QWidget* navigator);

    SeriesRoute* route() const { return route_; }
    QWidget* content() const { return content_; }
    void setContent(QWidget* content);

    // Places the content where its route says and applies the transition.
    void relayout();
    // The barrier's current opacity (0..1), painted over the barrier colour's alpha.
    void setBarrierOpacity(qreal opacity);
    qreal barrierOpacity() const { return barrierOpacity_; }

    // The first widget inside the route that takes Tab focus, or nullptr.
    QWidget* firstFocusable() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void barrierTapped();
    void updateMask();
    bool tabStop(const QWidget* widget) const;

    QPointer<SeriesRoute> route_;
    QPointer<QWidget> content_;
    qreal barrierOpacity_ = 0;
    bool barrierPressed_ = false;
};

}  // namespace series
