#pragma once

// Opening the Sagebloom chat: in a form sheet over the given view.

#include "coach/NotesCoachPanel.h"

#include <QFuture>

namespace notes {

// Shows the chat panel in a form sheet; the future ends when the sheet closes.
QFuture<void> openNotesCoach(QWidget* context, NotesCoachPanelSteps steps);

}  // namespace notes
