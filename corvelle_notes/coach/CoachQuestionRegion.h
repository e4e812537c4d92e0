#pragma once

#include "model/NotePage.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>

#include <memory>

namespace notes {

// The geometry of a lasso question's picture and the reduced page it shows.

// The page rectangle a lasso question covers: the selection rectangle when it is not
// empty, else the bounds of the closed lasso polygon (the zero rectangle for fewer than
// three points), cut to the page (0, 0, width, height).
QRectF coachQuestionRegion(const NotePage& page, const QList<QPointF>& lasso, const QRectF& selection);

// The square centred on the region whose side is the region's longer side; it may reach
// past the page.
QRectF coachQuestionSquare(const QRectF& region);

// The render scale of a region picture: 2000 / the longer side, clamped to [2, 8]; 2 for
// a side of 0 or less.
double coachQuestionPixelRatio(const QRectF& square);

// A new page with the page's id, size, paper, background image, PDF page and rules,
// holding the selected strokes in the order of the selection (indices outside the
// stroke list skipped), the selected page objects in page order (both shared, not
// copied) and independent copies of the drawing layers. Comments, drafting aids, the
// memo and the other fields are left behind.
std::shared_ptr<NotePage> coachQuestionPage(const NotePage& page, const QList<int>& strokeIndices,
                                            const QSet<NoteTextPtr>& objects);

}  // namespace notes
