#pragma once

#include "coach/CoachSource.h"

#include <QByteArray>
#include <QFuture>

#include <functional>

namespace notes {

// One question page of the study coach: its material and the renderer of its question
// picture (PNG bytes), called when the page is asked about.
struct CoachPage {
    CoachSource source;
    std::function<QFuture<QByteArray>()> loadImage;
    // A picture question (every page the editor builds is one).
    bool imageQuestion = true;
    // The question covers a whole page rather than a lasso selection.
    bool wholePage = false;
};

}  // namespace notes
