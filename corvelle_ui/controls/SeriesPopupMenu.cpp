/*
 * Adapts popup-menu entries to the choice menu and hands its outcome back as a future. The entries
 * become options, the edge distances become an anchor rectangle, and that rectangle is moved from
 * the overlay's coordinates to those of the window before the menu opens. A shared promise carries
 * the answer: it ends at once when there is nothing to choose, else when the menu's own future is
 * done.
 */
#include "corvelle_ui/controls/SeriesPopupMenu.h"

#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesChoiceMenu.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"

#include "engine/Async.h"

#include <QPromise>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace series {

QList<SeriesChoiceOption> seriesPopupMenuOptions(const QList<SeriesPopupMenuEntry>& entries) {
    QList<SeriesChoiceOption> options;
    for (const SeriesPopupMenuEntry& entry : entries) {
        if (!entry.isItem())
            continue;
        SeriesChoiceOption option;
        option.value = entry.value;
        option.enabled = entry.enabled;
        if (entry.child.kind() == SeriesView::Kind::ListTile) {
            // The subtitle joins the column only when it has content, so a tile without one gives
            // a single line.
            QList<SeriesView> lines{entry.child.title()};
            if (!entry.child.subtitle().isEmpty())
                lines << entry.child.subtitle();
            option.label = SeriesView::column(lines);
            option.icon = entry.child.leading();
        } else {
            option.label = entry.child;
        }
        options << option;
    }
    return options;
}

// Right and bottom are distances from the far edges: margins 10, 20, 30, 40 in a 400 x 300 overlay
// give the corners (10, 20) and (370, 260).
QRectF seriesPopupMenuAnchor(const QMarginsF& position, const QSizeF& overlay) {
    return QRectF(QPointF(position.left(), position.top()),
                  QPointF(overlay.width() - position.right(), overlay.height() - position.bottom()));
}

QFuture<std::optional<QVariant>> showSeriesPopupMenu(QWidget* context, const QList<SeriesPopupMenuEntry>& items,
                                                     const QMarginsF& position, std::optional<QColor> color) {
    // QPromise can only be moved, so a shared pointer lets the copied callback hold it and keeps
    // it alive after this function returns.
    auto promise = std::make_shared<QPromise<std::optional<QVariant>>>();
    promise->start();
    QFuture<std::optional<QVariant>> answer = promise->future();
    auto finish = [promise](std::optional<QVariant> value) {
        promise->addResult(std::move(value));
        promise->finish();
    };

    const QList<SeriesChoiceOption> options = seriesPopupMenuOptions(items);
    // A list of dividers alone also ends here, with a future that is already finished when the
    // caller gets it.
    if (options.isEmpty()) {
        finish(std::nullopt);
        return answer;
    }

    // The anchor: the rectangle inside the nearest overlay's host, in window coordinates.
    SeriesOverlay* overlay = context ? SeriesOverlay::of(context) : nullptr;
    QWidget* overlayHost = overlay ? overlay->host() : nullptr;
    SeriesNavigator* root = context ? SeriesNavigator::root(context) : nullptr;
    // Without an overlay host the root navigator gives the size; with neither, the size is empty
    // and the far edges are measured from zero.
    QWidget* space = overlayHost ? overlayHost : static_cast<QWidget*>(root);
    QRectF anchor = seriesPopupMenuAnchor(position, space ? QSizeF(space->size()) : QSizeF());
    // A host other than the root may start elsewhere in the window, so its origin is added; the
    // root's coordinates are used as they are.
    if (space && root && space != root)
        anchor.translate(seriesAnchorRect(space).topLeft());

    SeriesChoiceMenuOptions menuOptions;
    menuOptions.width = kSeriesPopupMenuWidth;
    if (color && color->alpha() > 0)
        menuOptions.surfaceColor = color;
    const QFuture<std::optional<SeriesChoiceResult>> shown =
        showSeriesChoiceMenu(context, anchor, options, QVariant(), menuOptions);
    engine::whenDone(shown, [finish](QFuture<std::optional<SeriesChoiceResult>> done) {
        std::optional<QVariant> value;
        // The result is read only if one exists. An item whose value is an invalid QVariant still
        // fills the optional, so it differs from a dismissed menu.
        if (!done.isCanceled() && done.resultCount() > 0 && done.result())
            value = done.result()->value;
        finish(std::move(value));
    });
    return answer;
}

}  // namespace series
