#include "coach/NotesCoachEntry.h"

#include "design/NotesFormSheet.h"
#include "engine/Async.h"
#include "engine/Futures.h"

#include "corvelle_ui/context/SeriesMedia.h"

namespace notes {

namespace {

// The sheet's content: the panel at a chat's size.
class CoachSheetContent : public NotesCoachPanel {
public:
    using NotesCoachPanel::NotesCoachPanel;
    QSize sizeHint() const override { return QSize(460, 680); }
};

CoachCardOpener& cardOpener() {
    static CoachCardOpener opener;
    return opener;
}

}  // namespace

void setCoachCardOpener(CoachCardOpener opener) { cardOpener() = std::move(opener); }

QFuture<void> openNotesCoach(QWidget* context, NotesCoachPanelSteps steps) {
    // A phone is told by the whole window: a narrow workspace pane is not one.
    if (!series::notesPhone(context->window()) && cardOpener()) {
        return cardOpener()(context, [steps](std::function<void()> close, std::function<void(QPointF, QPointF)> move) {
            NotesCoachPanelSteps hosted = steps;
            hosted.onClose = std::move(close);
            hosted.onMove = std::move(move);
            return new NotesCoachPanel(std::move(hosted));
        });
    }
    auto promise = engine::startedPromise<void>();
    engine::whenDone(showNotesFormSheet(context, [steps] { return new CoachSheetContent(steps); }),
                     [promise](QFuture<QVariant>) { promise->finish(); });
    return promise->future();
}

}  // namespace notes
