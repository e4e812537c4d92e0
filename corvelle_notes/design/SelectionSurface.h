#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

namespace series {
class ShadowRegistration;
}

namespace notes {

class GlassContextWatch;

// The highlight behind a selected or checked control: a solid fill (0xFF181818 in a dark
// theme, white in a light one) with a faint on-surface border and a small shadow, round
// when `circle` is set, else a rectangle with corners of 18; the child's text and icons
// take the on-surface colour, icons at 22 px. Inside the editor's selection toolbar the
// child is shown as it is, with nothing drawn behind it. The shadow follows the shape and
// is painted by the nearest shadow host (the editor's chrome, a route), so it may reach
// past the rect; with no host there is none.
class SelectionSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 18;
    static constexpr qreal kIconSize = 22;

    struct Look {
        bool plain = false;  // inside the selection toolbar: nothing drawn
        QColor fill;
        QColor border;       // on-surface at 0.18
        qreal borderWidth = 0;
        QColor shadowColor;  // 0x33000000
        QPointF shadowOffset;  // 3 px down
        qreal shadowBlur = 0;  // 10
        QColor foreground;   // the child's text and icon colour
        bool operator==(const Look&) const = default;
    };
    static Look lookFor(bool darkTheme, QRgb onSurface, bool inSelectionToolbar);

    explicit SelectionSurface(QWidget* child = nullptr, bool circle = false, QWidget* parent = nullptr);
    ~SelectionSurface() override;

    QWidget* child() const;
    void setChild(QWidget* child);
    bool circle() const { return circle_; }
    void setCircle(bool circle);

    Look look() const;
    // The outline drawn for the current size.
    QPainterPath outline() const;

    series::ShadowRegistration* shadow() const { return shadow_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // The corner radius and the rect of the drawn shape for the current size.
    qreal cornerRadius() const;
    QRectF shapeRect() const;

    bool circle_;
    series::ShadowRegistration* shadow_ = nullptr;
    GlassContextWatch* watch_;
    bool installed_ = false;
};

}  // namespace notes
