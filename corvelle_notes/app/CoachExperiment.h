#pragma once

// The coach samples of the experiments screen: the study coach on a sample question, the
// same with a sample answer, and the figure dialog with a sample graph. Nothing is sent to
// the AI services and nothing is saved into a note.

#include "model/NotePage.h"

#include <QFuture>
#include <QWidget>

namespace notes {

class MathDrawing;
struct CoachPage;

enum class CoachExperimentState { question, answer, drawing };

// The sample page: 600 x 600 on the grid paper with "y = x²" in a text object.
NotePagePtr coachExperimentPage();
// The sample question page: the sample material, the page rendered at most 900 wide.
CoachPage coachExperimentQuestion();
// The sample answer and the sample figure (the parabola y = x²).
QString coachExperimentAnswer();
MathDrawing coachExperimentFigure();

// Opens the sample; ends when its sheet closes.
QFuture<void> showCoachExperiment(QWidget* context, CoachExperimentState state);

}  // namespace notes
