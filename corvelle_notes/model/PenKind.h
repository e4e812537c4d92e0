#pragma once

#include <QString>
#include <QStringView>

namespace notes {

// The pen kind of a stroke. The first nine are the kinds the editor writes with, in the
// dock's order; fineliner, felt and calligraphy come with strokes read from files and are
// painted, never offered; `other` is any name the painters do not know (painted as a
// round tip). Names ("pen", "ballpoint", ...) exist only where pens and strokes are read
// and written.
enum class PenKind { pen, ballpoint, fountain, brush, pencil, crayon, permanent, marker, cover, fineliner, felt, calligraphy, other };

// The kind's stored name; "" for `other` (a stroke keeps the name it was read with).
QString penKindName(PenKind kind);
// The kind of a stored name: `other` for a name of none of the kinds.
PenKind penKindOf(QStringView name);
// The kind's name as the pen dock and the settings show it ("万年筆"); none for the kinds
// the dock does not write with.
QString penKindLabel(PenKind kind);

// Whether the kind lays image stamps (the pencil's and crayon's graphite). A QPicture
// stores every image it is given as a PNG, so such strokes are drawn directly, never
// recorded.
constexpr bool penKindDrawsStamps(PenKind kind) { return kind == PenKind::pencil || kind == PenKind::crayon; }

}  // namespace notes
