#pragma once

// The line icons of the editor's header that neither the application's set nor the kit
// draws: "bookmark-add" (a bookmark with a plus), "search" (a magnifier), "gesture" (a
// scribbled line), "hearing" (an ear) and "handwriting" (a stroke becoming a letter). Drawn on a 24-unit grid scaled to the size, in
// the colour given, else the icon theme's.

#include <QRgb>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace notes {

class HeaderGlyph : public QWidget {
    Q_OBJECT
public:
    explicit HeaderGlyph(const QString& name, double size = 24, std::optional<QRgb> color = std::nullopt,
                         QWidget* parent = nullptr);

    QString name() const { return name_; }
    QSize sizeHint() const override;

    // Paints the named glyph into `box` (any unknown name paints nothing).
    static void paint(QPainter& painter, const QString& name, const QRectF& box, QRgb color);
    static bool draws(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double size_;
    std::optional<QRgb> color_;
};

}  // namespace notes
