#pragma once

#include <QList>
#include <QString>

class QPainter;

namespace notes {

class NotePage;

// Positions of the rules along one axis of the given extent: as many rules `spacing`
// apart as fit with a margin of at least 16 at either end, centred on the extent (an
// extent below 32 still gets one rule, at its middle). A spacing that is not a positive
// finite number, or an extent that is not finite, gives no rules at all, so a page set
// up with such a spacing draws no pattern and offers no grid to snap to.
QList<double> centredRules(double extent, double spacing);

// Line positions of staves of `count` lines each, staff by staff and line by line,
// centred on the extent. The lines of a staff lie 0.4375 x spacing apart; one staff
// begins 3.75 x spacing after the previous one. Empty when not even one staff fits
// (within a margin of 16 at either end), and for an unusable spacing or count.
QList<double> centredStaves(int count, double extent, double spacing);

// Draws the page's paper pattern ("grid", "ruled", "dots", "cornell", "english",
// "music") in page coordinates with its rule colour and width; any other paper kind
// draws nothing.
void paintNotePaper(QPainter& canvas, const NotePage& page);

// The same from the page's pattern fields.
void paintNotePaper(QPainter& canvas, const QString& paper, double width, double height, double ruleSpacing,
                    double ruleWidth, quint32 ruleColor);

}  // namespace notes
