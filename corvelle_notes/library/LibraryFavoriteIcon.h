#pragma once

// The favourite star of a note card, which turns into a selection circle while selection
// is active: the star's outline morphs into a circle, a favourite's fill fades out, and a
// selected notebook's circle is filled with a white check mark.

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace notes {

// Paints the star-to-circle morph at morph value t (0 star, 1 circle).
class FavoriteMorph {
public:
    static constexpr int kSamples = 80;
    static constexpr double kStrokeWidth = 1.8;

    FavoriteMorph(double t, bool marked, bool favorite, QColor color)
        : t_(t), marked_(marked), favorite_(favorite), color_(color) {}

    // The outline of the morph in `area`: 80 samples between the star and the circle.
    static QPainterPath outline(const QRectF& area, double t);
    // The ten star points around the centre (radius R and 0.48 R, first straight up).
    static QList<QPointF> starPoints(QPointF centre, double radius);
    // The fill, or an invalid colour for none.
    QColor fill() const;
    // The check mark's path in `area` (drawn only when marked).
    static QPainterPath checkMark(const QRectF& area);
    // The check mark's opacity: t when marked, else 0.
    double checkOpacity() const { return marked_ ? t_ : 0.0; }

    void paint(QPainter& painter, const QRectF& area) const;
    bool shouldRepaint(const FavoriteMorph& previous) const {
        return previous.t_ != t_ || previous.marked_ != marked_ || previous.favorite_ != favorite_ ||
               previous.color_ != color_;
    }

private:
    double t_;
    bool marked_;
    bool favorite_;
    QColor color_;
};

class LibraryFavoriteIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMorphMs = 260;

    LibraryFavoriteIcon(bool selecting, bool selected, bool favorite, QColor color, double size,
                        QWidget* parent = nullptr);

    void setSelecting(bool selecting);
    void setSelected(bool selected);
    void setFavorite(bool favorite);
    void setColor(QColor color);

    bool selecting() const { return selecting_; }
    bool selected() const { return selected_; }
    bool favorite() const { return favorite_; }
    QColor color() const { return color_; }
    double iconSize() const { return size_; }
    // The morph value (0 star, 1 circle).
    double morph() const { return morph_.value(); }
    FavoriteMorph painter() const { return FavoriteMorph(morph(), selecting_ && selected_, favorite_, color_); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selecting_;
    bool selected_;
    bool favorite_;
    QColor color_;
    double size_;
    series::AnimatedValue<double> morph_;
};

}  // namespace notes
