#pragma once

// The footer toolbar's icons that the icon set lacks, painted on a 24-unit grid scaled to
// the view's size in one colour: "category" (a triangle, a circle and a square), "globe",
// "layers" (three stacked sheets) and "sagebloom" (the coach's four-petal bloom).

#include <QRgb>
#include <QString>
#include <QWidget>

class QPainter;

namespace notes {

class ToolbarGlyph : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarGlyph(const QString& name, double size = 24, QRgb color = 0xFF161B1A,
                          QWidget* parent = nullptr);

    QString name() const { return name_; }
    double glyphSize() const { return size_; }

    // Paints the glyph into the square of side `size` at the painter's origin.
    static void paint(QPainter& painter, const QString& name, double size, QRgb color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double size_;
    QRgb color_;
};

}  // namespace notes
