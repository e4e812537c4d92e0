#pragma once

#include "corvelle_ui/glass/BubbleOutline.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace series {
class SeriesBackdrop;
}

namespace notes {

class GlassContextWatch;

// Paints what lies under and along a speech bubble's outline: its shadow (black at 0.38,
// elevation 8), optionally the outline filled with the surface colour at 0.78, and a
// hairline of 0.7 px (white at 0.12 on a black surface, else black at 0.12).
struct NotesBubbleShadow {
    QString side;
    QPointF anchor;
    QColor color = Qt::white;  // the surface colour: black for a dark bubble
    bool fill = false;

    static constexpr qreal kHairlineWidth = 0.7;

    QPainterPath outline(QSizeF box) const;
    QColor hairlineColor() const;
    QColor fillColor() const;
    void paint(QPainter& painter, QSizeF box) const;
    // Whether a painter with `previous` settings must paint again.
    bool shouldRepaint(const NotesBubbleShadow& previous) const { return !(*this == previous); }

    bool operator==(const NotesBubbleShadow&) const = default;
};

// The clip of a bubble's content: its outline.
struct NotesBubbleClip {
    QString side;
    QPointF anchor;

    QPainterPath clip(QSizeF box) const;
    bool shouldReclip(const NotesBubbleClip& previous) const { return !(*this == previous); }

    bool operator==(const NotesBubbleClip&) const = default;
};

// A speech-bubble popover surface: the bubble's shadow and hairline, and inside the
// outline the blurred backdrop (sigma 30) under the neutral glass gradient, behind the
// child (which brings its own padding; the outline leaves a 20 px margin for the shadow
// and the arrow). The arrow sits on `side` ("left", "right", "top", else the bottom) and
// points at `anchor`, in the surface's own coordinates.
class NotesBubbleSurface : public QWidget {
    Q_OBJECT
public:
    explicit NotesBubbleSurface(const QString& side = QStringLiteral("bottom"), QPointF anchor = {},
                                std::optional<bool> dark = std::nullopt, QWidget* child = nullptr,
                                QWidget* parent = nullptr);
    ~NotesBubbleSurface() override;

    QString side() const { return side_; }
    void setSide(const QString& side);
    QPointF anchor() const { return anchor_; }
    void setAnchor(QPointF anchor);
    std::optional<bool> darkOverride() const { return dark_; }
    void setDark(std::optional<bool> dark);

    QWidget* child() const;
    void setChild(QWidget* child);

    // The given darkness, else whether the surrounding glass is dark.
    bool dark() const;
    NotesBubbleShadow shadowPainter() const;
    NotesBubbleClip clipper() const { return {side_, anchor_}; }
    QPainterPath outline() const { return clipper().clip(QSizeF(size())); }

    series::SeriesBackdrop* backdrop() const { return backdrop_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QString side_;
    QPointF anchor_;
    std::optional<bool> dark_;
    series::SeriesBackdrop* backdrop_;
    GlassContextWatch* watch_;
};

}  // namespace notes
