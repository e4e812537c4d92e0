#pragma once

#include <QColor>
#include <QWidget>

namespace series {

class SeriesBackdrop;

// The plainest glass: a rounded rect showing the blurred backdrop under a flat tint.
class SeriesGlassPane : public QWidget {
    Q_OBJECT
public:
    explicit SeriesGlassPane(QWidget* parent = nullptr, qreal sigma = 30, qreal radius = 16,
                             QColor tint = QColor(255, 255, 255, 110));

    SeriesBackdrop* backdrop() const { return backdrop_; }
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    QColor tint() const { return tint_; }
    void setTint(const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShape();

    SeriesBackdrop* backdrop_;
    qreal radius_;
    QColor tint_;
};

}  // namespace series
