#pragma once

// Opening the Sagebloom chat: in the floating coach card on wide screens, in a form sheet
// on phones (and wherever no card opener is installed).

#include "coach/NotesCoachPanel.h"

#include <QFuture>
#include <QPointF>

#include <functional>

namespace notes {

// Opens the floating coach card whose content the builder makes from the card's close and
// move actions, or gives the future of the card that is open; the future ends when the
// card goes away. The application installs it.
using CoachCardBuilder =
    std::function<QWidget*(std::function<void()> close, std::function<void(QPointF, QPointF)> move)>;
using CoachCardOpener = std::function<QFuture<void>(QWidget* context, CoachCardBuilder content)>;
void setCoachCardOpener(CoachCardOpener opener);

// Shows the chat panel; the future ends when the chat closes.
QFuture<void> openNotesCoach(QWidget* context, NotesCoachPanelSteps steps);

}  // namespace notes
