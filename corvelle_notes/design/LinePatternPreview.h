#pragma once

// The sample line of a line pattern: a ballpoint stroke of width 2 across the box,
// painted by the ink engine in the pattern ("solid", "fine", "coarse", "wave:<spacing>").

#include <QString>
#include <QWidget>

namespace notes {

class LinePatternPreview : public QWidget {
    Q_OBJECT
public:
    explicit LinePatternPreview(const QString& pattern, QRgb color, QWidget* parent = nullptr);

    void setPattern(const QString& pattern);
    void setColor(QRgb color);
    QString pattern() const { return pattern_; }
    QRgb color() const { return color_; }

    static void paintPreview(QPainter& painter, const QRectF& box, const QString& pattern, QRgb color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString pattern_;
    QRgb color_;
};

}  // namespace notes
