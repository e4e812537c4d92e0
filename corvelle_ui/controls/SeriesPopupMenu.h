#pragma once

// The platform's popup-menu entries (items and dividers) and the adapter that shows them
// in the kit's choice menu. The menu button of the application builds its glass list
// from the same entries.

#include "corvelle_ui/controls/SeriesChoiceOption.h"

#include <QColor>
#include <QFuture>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QVariant>

#include <optional>

class QWidget;

namespace series {

// One entry of a popup menu: an item (a value, an enabled flag and a child view), or a
// divider, which stands for every entry that is not an item.
struct SeriesPopupMenuEntry {
    enum class Kind { Item, Divider };
    Kind kind = Kind::Item;
    QVariant value;
    bool enabled = true;
    SeriesView child;

    static SeriesPopupMenuEntry item(QVariant value, SeriesView child, bool enabled = true) {
        return {Kind::Item, std::move(value), enabled, std::move(child)};
    }
    static SeriesPopupMenuEntry divider() { return {Kind::Divider, {}, true, {}}; }
    bool isItem() const { return kind == Kind::Item; }
};

// The options that the choice menu shows for popup-menu entries: one per item, in order
// (dividers are skipped); a list tile becomes a column of its title and subtitle with the
// tile's leading view as icon, any other child is the label itself.
QList<SeriesChoiceOption> seriesPopupMenuOptions(const QList<SeriesPopupMenuEntry>& entries);

// The anchor that `position` (distances from the four edges of an overlay of size
// `overlay`) describes, in the overlay's coordinates.
QRectF seriesPopupMenuAnchor(const QMarginsF& position, const QSizeF& overlay);

// Shows the entries in the kit's choice menu (width 280, no current value) at `position`,
// the distances from the four edges of the nearest overlay of `context`. `color` fills the
// menu; a colour of alpha 0 counts as none. The future ends with the chosen item's value,
// or nothing when the menu was dismissed or had no items.
QFuture<std::optional<QVariant>> showSeriesPopupMenu(QWidget* context, const QList<SeriesPopupMenuEntry>& items,
                                                     const QMarginsF& position,
                                                     std::optional<QColor> color = std::nullopt);

inline constexpr double kSeriesPopupMenuWidth = 280;

}  // namespace series
