// Stand-ins for the note card's operations until the card exists. menuRect already
// gives the carrier's rectangle, or the fallback one.

#include "library/LibraryScreenState.h"

#include "library/LibraryScreen.h"

#include "corvelle_ui/controls/SeriesAnchoredPanel.h"

#include <QPromise>
#include "engine/Futures.h"

namespace notes {

QWidget* LibraryScreenState::noteCard(const NotebookPtr&, bool) { return nullptr; }

QList<series::SeriesChoiceOption> LibraryScreenState::noteChoices(const NotebookPtr&) { return {}; }

std::optional<QList<series::SeriesChoiceOption>> LibraryScreenState::noteSubmenu(const NotebookPtr&, const QString&) {
    return std::nullopt;
}

QFuture<void> LibraryScreenState::noteAction(const NotebookPtr&, const QString&) { return engine::readyFuture(); }

QFuture<bool> LibraryScreenState::updateNoteMetadata(const NotebookPtr&, std::function<void(Notebook&)>, bool) {
    return engine::readyFuture(false);
}

QRectF LibraryScreenState::menuRect(const LibraryViewKey& key) const {
    if (QWidget* carrier = key.widget())
        return series::seriesAnchorRect(carrier);
    const double width = screen_ ? screen_->window()->width() : 0;
    return QRectF(width - 72, 80, 40, 40);
}

}  // namespace notes
