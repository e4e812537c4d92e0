/*
 * Turns the editor's material into pages whose pictures are rendered later, when their loadImage
 * function is called. A selection yields one cropped page, and otherwise every notebook page gets
 * its own entry, with the current one opened first. The loaders capture what they need by value,
 * so they don't depend on the material argument after the call returns.
 */
#include "coach/StudyCoachQuestions.h"

#include "coach/CoachQuestionRegion.h"
#include "documents/RenderNotePage.h"

namespace notes {

std::optional<CoachQuestionPages> coachQuestionPages(const CoachQuestionMaterial& material) {
    if (material.pages.isEmpty())
        return std::nullopt;
    // The empty check has to come first: with no pages the upper bound would be -1, below the
    // lower bound, and there would be nothing to index. With three pages, a current of 7 becomes
    // 2.
    const int current = std::clamp(material.current, 0, int(material.pages.size()) - 1);
    const PdfDocumentPtr document = material.document;
    CoachQuestionPages result;
    if (material.selectionOnly) {
        const NotePagePtr& page = material.pages[current];
        if (material.selection.isEmpty() && material.lasso.size() < 3)
            return std::nullopt;
        const QRectF region = coachQuestionRegion(*page, material.lasso, material.selection);
        // Written as a negated comparison so that a NaN edge is rejected as well as an empty or
        // inverted region.
        if (!(region.left() < region.right() && region.top() < region.bottom()))
            return std::nullopt;
        // The selected content is gathered now, while the stroke indices still belong to this page
        // state; only the drawing is deferred.
        std::shared_ptr<const NotePage> question = coachQuestionPage(*page, material.strokes, material.objects);
        const QRectF square = coachQuestionSquare(region);
        const double ratio = coachQuestionPixelRatio(square);
        CoachPage asked;
        // Page numbers shown to the user count from 1, so index 2 is labelled as page 3. The
        // source text stays empty because the picture carries the content.
        asked.source = CoachSource{material.noteId, page->id,
                                   material.noteTitle + QStringLiteral(" · ") + QString::number(current + 1) +
                                       QStringLiteral("ページ") + QStringLiteral("の選択範囲"),
                                   QString()};
        asked.loadImage = [question, document, square, region, ratio] {
            // The square sets the area of the picture, while contentRegion is the tighter region
            // inside which content is drawn.
            return renderNotePage(question, RenderNotePageOptions{.contentRegion = region,
                                                                  .document = document,
                                                                  .maxDimension = kCoachQuestionMaxPixels,
                                                                  .pixelRatio = ratio,
                                                                  .region = square});
        };
        asked.wholePage = false;
        result.pages.append(std::move(asked));
        return result;
    }
    for (qsizetype i = 0; i < material.pages.size(); ++i) {
        const NotePagePtr page = material.pages[i];
        CoachPage asked;
        asked.source = CoachSource{material.noteId, page->id,
                                   material.noteTitle + QStringLiteral(" · ") + QString::number(i + 1) + QStringLiteral("ページ"),
                                   QString()};
        asked.loadImage = [page, document] {
            // The snapshot is taken when the loader runs, not when this list is built.
            return renderNotePage(previewPageSnapshot(*page), RenderNotePageOptions{.document = document,
                                                              .maxDimension = kCoachQuestionMaxPixels,
                                                              .pixelRatio = 2});
        };
        asked.wholePage = true;
        result.pages.append(std::move(asked));
    }
    result.initialPage = current;
    return result;
}

}  // namespace notes
