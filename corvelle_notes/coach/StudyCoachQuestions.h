#pragma once

// The question pages of the study coach built from what the editor asks about: one page
// for a lasso selection (the square picture around the region, only the selected
// content, clipped to the region), or one page per page of the notebook.

#include "coach/CoachPage.h"
#include "documents/PdfEngine.h"
#include "model/NotePage.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

namespace notes {

struct CoachQuestionMaterial {
    QString noteId;
    QString noteTitle;
    QList<NotePagePtr> pages;
    int current = 0;
    bool selectionOnly = true;
    QList<QPointF> lasso;
    QRectF selection;
    QList<int> strokes;
    QSet<NoteTextPtr> objects;
    PdfDocumentPtr document;
};

struct CoachQuestionPages {
    QList<CoachPage> pages;
    int initialPage = 0;
};

inline constexpr int kCoachQuestionMaxPixels = 2400;

// The pages to ask about; none for a lasso question without a selection rectangle and
// with fewer than three lasso points, or whose region is empty.
std::optional<CoachQuestionPages> coachQuestionPages(const CoachQuestionMaterial& material);

}  // namespace notes
