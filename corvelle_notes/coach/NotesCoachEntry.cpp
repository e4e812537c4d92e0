#include "coach/NotesCoachEntry.h"

#include "design/NotesFormSheet.h"
#include "engine/Async.h"
#include "engine/Futures.h"

namespace notes {

namespace {

// The sheet's content: the panel at a chat's size.
class CoachSheetContent : public NotesCoachPanel {
public:
    using NotesCoachPanel::NotesCoachPanel;
    QSize sizeHint() const override { return QSize(460, 680); }
};

}  // namespace

QFuture<void> openNotesCoach(QWidget* context, NotesCoachPanelSteps steps) {
    auto promise = engine::startedPromise<void>();
    engine::whenDone(showNotesFormSheet(context, [steps] { return new CoachSheetContent(steps); }),
                     [promise](QFuture<QVariant>) { promise->finish(); });
    return promise->future();
}

}  // namespace notes
