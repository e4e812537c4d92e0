#pragma once

#include "corvelle_ui/GlassGradient.h"

#include <QColor>
#include <QPointF>
#include <QWidget>

namespace series {
class SeriesBackdrop;
class ShadowRegistration;
}

namespace notes {

class GlassContextWatch;

// The glass behind cards and dialogs. Inside a form sheet it is a plain fill of the
// sheet's colour with the corner radius. Elsewhere: a soft shadow, the blurred backdrop
// (sigma 30) under the kit's glass gradient and a white hairline; a radius of 0 (full
// screen) has neither shadow nor hairline. An optional child covers the whole surface.
class NotesCardSurface : public QWidget {
    Q_OBJECT
public:
    struct Look {
        bool flat = false;      // inside a form sheet: only the fill
        QColor flatFill;        // the form sheet's colour, when flat
        bool shadow = false;
        QColor shadowColor;     // black at 0.30 (dark) or 0.14 (light)
        QPointF shadowOffset;   // 8 px down
        qreal shadowBlur = 0;   // 28
        qreal sigma = 0;        // 30
        series::GlassGradient gradient;
        bool border = false;
        QColor borderColor;     // white at 0.30 (dark) or 0.90 (light)
        qreal borderWidth = 0;  // 1
        bool operator==(const Look&) const = default;
    };
    // The look of a card with that radius and neutral flag, for the glass darkness, or
    // flat in `formSheetColor` when it lies in a form sheet.
    static Look lookFor(qreal radius, bool neutral, bool dark, bool inFormSheet, QColor formSheetColor);

    explicit NotesCardSurface(qreal radius = 16, bool neutral = false, QWidget* parent = nullptr);
    ~NotesCardSurface() override;

    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    bool neutral() const { return neutral_; }
    void setNeutral(bool neutral);

    QWidget* child() const;
    void setChild(QWidget* child);

    // Whether the card lies inside a form sheet, and the sheet's colour.
    static bool insideFormSheet(const QWidget* context);
    static QColor formSheetColor(const QWidget* context);

    bool dark() const;
    Look look() const;

    // The blurred backdrop; none while the card is flat in a form sheet.
    series::SeriesBackdrop* backdrop() const { return backdrop_; }
    // The shadow; none for a radius of 0 or in a form sheet.
    series::ShadowRegistration* shadow() const { return shadow_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    qreal radius_;
    bool neutral_;
    series::SeriesBackdrop* backdrop_ = nullptr;
    series::ShadowRegistration* shadow_ = nullptr;
    GlassContextWatch* watch_;
};

}  // namespace notes
