#pragma once

// A small drawn folder in the folder's colour, filling its box: a back panel, the tab,
// three papers when the folder holds something, and a front flap that tilts open about its
// bottom edge (and whose papers rise) while something is held over the folder.

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QWidget>

class QPainter;

namespace notes {

// Where the layers of a cover lie in a box, at openness v (0 closed, 1 open).
struct FolderCoverLayout {
    struct Paper {
        QRectF rect;
        double rotation = 0;  // radians, about the paper's centre
        QColor color;
    };

    QRectF back;
    double backRadius = 0;
    QColor backColor;
    QRectF tab;
    double tabRadius = 0;
    QList<Paper> papers;
    QRectF flap;
    double flapRadius = 0;
    QColor flapLight;  // the gradient's top-left colour; the bottom-right is the folder colour
    // The flap's tilt: a perspective rotation about its bottom centre (box coordinates).
    QTransform flapTransform;
    double flapTilt = 0;  // radians about the x axis
    double shadowOpacity = 0;
    QPointF shadowOffset;
    double shadowBlur = 0;

    static FolderCoverLayout compute(QSizeF box, QColor color, bool hasItems, double openness);
};

class FolderCover : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOpenMs = 380;

    FolderCover(QColor color, const QString& design, bool hasItems, bool open, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    QString design() const { return design_; }
    bool hasItems() const { return hasItems_; }
    bool open() const { return open_; }
    // The openness (0 closed, 1 open) as it animates.
    double openness() const { return openness_.value(); }

    void setColor(QColor color);
    void setDesign(const QString& design);
    void setHasItems(bool hasItems);
    void setOpen(bool open);

    // The margin around the box that the widget keeps for the parts drawn beyond the box
    // (the flap's shadow); a widget paints only inside itself. 0 by default: the box is the
    // whole widget.
    static constexpr int kShadowOverflow = 16;
    void setOverflow(int overflow);
    int overflow() const { return overflow_; }
    // Places the widget so that its box is `box` (in the parent), with the overflow around it.
    void placeBox(const QRect& box);
    QRectF box() const;

    FolderCoverLayout layout() const;
    // Paints a cover into `box` of `painter` (no widget needed: cards, previews, tests).
    static void paint(QPainter& painter, const QRectF& box, QColor color, const QString& design, bool hasItems,
                      double openness);

    QSize sizeHint() const override { return QSize(96, 80); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    QString design_;
    bool hasItems_;
    bool open_;
    int overflow_ = 0;
    series::AnimatedValue<double> openness_;
};

}  // namespace notes
