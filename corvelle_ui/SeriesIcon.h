#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QPainter;

namespace series {

// Paints one of the kit's named line icons on a 24-unit grid scaled to the given size.
class SeriesIconPainter {
public:
    SeriesIconPainter(QString name, QRgb color, bool filled);

    void paint(QPainter& painter, const QSizeF& size) const;
    // Whether a new painter must repaint what this one painted.
    bool shouldRepaint(const SeriesIconPainter& previous) const;

    const QString& name() const { return name_; }
    QRgb color() const { return color_; }
    bool filled() const { return filled_; }

    // The names the kit draws, in the order they are matched; any other name draws a
    // notebook.
    static const QStringList& names();
    static bool draws(const QString& name);

    // Colour of the laser picture, which ignores the icon colour.
    static constexpr QRgb kLaserColor = 0xFFEF4D61;

private:
    QString name_;
    QRgb color_;
    bool filled_;
};

// The kit's icon view: 24 by 24, painted by SeriesIconPainter.
class SeriesIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kDefaultColor = 0xFF243C37;

    explicit SeriesIcon(const QString& name, std::optional<QRgb> color = std::nullopt, bool filled = false,
                        QWidget* parent = nullptr);

    QString name() const { return name_; }
    std::optional<QRgb> color() const { return color_; }
    bool filled() const { return filled_; }
    void setName(const QString& name);
    void setColor(std::optional<QRgb> color);
    void setFilled(bool filled);

    // The colour painted: the view's own, else the icon theme's, else kDefaultColor.
    QRgb resolvedColor() const;
    static QRgb resolveColor(const QWidget* widget, std::optional<QRgb> color);

    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    std::optional<QRgb> color_;
    bool filled_;
};

}  // namespace series
