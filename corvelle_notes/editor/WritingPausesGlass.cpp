/*
 * Turns the ink activity signal into a single pause of the backdrop scheduler, with holding_
 * recording whether this object has set it.
 */
#include "editor/WritingPausesGlass.h"

#include "corvelle_ui/glass/BackdropScheduler.h"
#include "ink/InkActivity.h"

#include <QCoreApplication>

namespace notes {

WritingPausesGlass::WritingPausesGlass(InkActivity* activity, QObject* parent) : QObject(parent) {
    connect(activity, &InkActivity::activeChanged, this, &WritingPausesGlass::follow);
    // The signal reports only later changes, so writing already under way is picked up here.
    follow(activity->active());
}

WritingPausesGlass::~WritingPausesGlass() {
    if (holding_) {
        // Teardown looks up an existing scheduler and tolerates having none.
        if (series::BackdropScheduler* scheduler = series::BackdropScheduler::existing())
            scheduler->setPaused(false);
    }
}

void WritingPausesGlass::install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    new WritingPausesGlass(InkActivity::instance(), qApp);
}

void WritingPausesGlass::follow(bool writing) {
    // Repeated reports of the same state stop here, so each pause is matched by one resume.
    if (writing == holding_)
        return;
    holding_ = writing;
    series::BackdropScheduler::instance().setPaused(writing);
}

}  // namespace notes
