/*
 * Converts pens between stored JSON and SavedPen values and arranges them with the built-in tools
 * for the dock. SavedPen::read refuses a map without an id or a pen kind, but bounds or ignores
 * its other fields, so a bad width does not cost the user the pen. readSavedPens skips refused
 * maps, dockPenList falls back to the defaults when none is left, and dockPens adds the erasers
 * and the laser and applies the stored order.
 */
#include "editor/SavedPen.h"

#include "model/JsonRead.h"

#include <boost/json/value.hpp>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <climits>

namespace notes {

namespace {

using jsonfield::find;

// A missing value and one of another type both give none, so callers treat them alike.
std::optional<QString> text(const boost::json::value* value) {
    if (!value || !value->is_string())
        return std::nullopt;
    const boost::json::string& s = value->get_string();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Every pattern but a dashed one of another name: solid, fine, coarse, waves and outlines.
bool knownPattern(const QString& pattern) { return lineStyleOf(pattern).mode != LineMode::dashes; }

}  // namespace

std::optional<PenKind> dockPenKind(DockEntryKind kind) {
    if (kind > DockEntryKind::cover)
        return std::nullopt;
    // The cast relies on both enums listing the pens with the same numbers up to cover. A new pen
    // has to take the same place in each, or stored kinds would turn into other pens.
    return PenKind(int(kind));
}

std::optional<DockEntryKind> dockEntryOf(PenKind kind) {
    if (kind > PenKind::cover)
        return std::nullopt;
    return DockEntryKind(int(kind));
}

std::optional<EraserMode> dockEraserMode(DockEntryKind kind) {
    switch (kind) {
    case DockEntryKind::eraserStroke:
        return EraserMode::stroke;
    case DockEntryKind::eraserPartial:
        return EraserMode::partial;
    default:
        return std::nullopt;
    }
}

DockEntryKind dockEraserEntry(EraserMode mode) {
    return mode == EraserMode::stroke ? DockEntryKind::eraserStroke : DockEntryKind::eraserPartial;
}

QString dockEntryName(DockEntryKind kind) {
    switch (kind) {
    case DockEntryKind::eraserStroke:
        return QStringLiteral("eraser-stroke");
    case DockEntryKind::eraserPartial:
        return QStringLiteral("eraser-partial");
    case DockEntryKind::laser:
        return QStringLiteral("laser");
    default:
        // The dereference holds because the kinds that are not pens have their own cases above;
        // another such kind needs a case here too.
        return penKindName(*dockPenKind(kind));
    }
}

std::optional<DockEntryKind> dockEntryKindOf(QStringView name) {
    if (name == u"eraser-stroke")
        return DockEntryKind::eraserStroke;
    if (name == u"eraser-partial")
        return DockEntryKind::eraserPartial;
    if (name == u"laser")
        return DockEntryKind::laser;
    return dockEntryOf(penKindOf(name));
}

LineStyle waveLineStyle(double spacing) {
    // Rounded to a tenth before it is bounded: 12.34 becomes 123.4, then 123, then 12.3.
    return LineStyle{.mode = LineMode::wave, .waveLength = boundedWaveLength(std::round(spacing * 10) / 10)};
}

const QList<DockEntryKind>& SavedPen::kinds() {
    // defaults() follows this order, so it is also the order of the pens in a dock with nothing
    // stored.
    static const QList<DockEntryKind> list{DockEntryKind::pen,      DockEntryKind::ballpoint, DockEntryKind::fountain,
                                           DockEntryKind::brush,    DockEntryKind::pencil,    DockEntryKind::crayon,
                                           DockEntryKind::permanent, DockEntryKind::marker,   DockEntryKind::cover};
    return list;
}

std::optional<SavedPen> SavedPen::read(const boost::json::object& map) {
    const std::optional<QString> id = text(find(map, "id"));
    const std::optional<QString> kind = text(find(map, "kind"));
    const std::optional<DockEntryKind> entry = kind ? dockEntryKindOf(*kind) : std::nullopt;
    // The erasers and the laser have valid entry names but are not pens, so a map naming one is
    // refused.
    if (!id || !entry || !dockPenKind(*entry))
        return std::nullopt;
    SavedPen pen;
    pen.id = *id;
    pen.kind = *entry;
    // 1.7 is stored as 1.0; a missing or non-finite number leaves the default.
    if (const std::optional<double> sensitivity = jsonfield::finiteNumberOrNone(find(map, "sensitivity")))
        pen.sensitivity = std::clamp(*sensitivity, 0.0, 1.0);
    // Only an integer that fits 32 bits is a colour: 0 .. 0xFFFFFFFF as it is, a negative
    // one as the unsigned form of its signed 32 bits. A floating number is not a colour.
    if (const boost::json::value* color = find(map, "color")) {
        if (color->is_int64()) {
            const std::int64_t value = color->get_int64();
            // For example, -16777216 becomes 0xFF000000, the same colour as 4278190080.
            if (value >= std::int64_t(INT32_MIN) && value <= std::int64_t(UINT32_MAX))
                pen.color = quint32(std::uint32_t(value));
        } else if (color->is_uint64() && color->get_uint64() <= UINT32_MAX) {
            pen.color = quint32(color->get_uint64());
        }
    }
    // maxWidth() depends on the kind, which must therefore be set before this: a width of 60 stays
    // 60 for a marker and becomes 20 for a pencil.
    if (const std::optional<double> width = jsonfield::finiteNumberOrNone(find(map, "width")))
        pen.width = std::clamp(*width, 1.0, pen.maxWidth());
    if (const std::optional<QString> pattern = text(find(map, "pattern")); pattern && knownPattern(*pattern))
        pen.pattern = *pattern;
    return pen;
}

boost::json::object SavedPen::toJson() const {
    boost::json::object map;
    map["id"] = id.toStdString();
    map["kind"] = dockEntryName(kind).toStdString();
    // Widened to 64 bits so that the number is written without a sign: 0xFF000000 goes out as
    // 4278190080, and read takes it back unchanged.
    map["color"] = std::int64_t(color);
    map["width"] = width;
    map["pattern"] = pattern.toStdString();
    map["sensitivity"] = sensitivity;
    return map;
}

double SavedPen::maxWidth() const { return kind == DockEntryKind::marker || kind == DockEntryKind::cover ? 100 : 20; }

Tool SavedPen::toolFor(DockEntryKind kind) {
    const std::optional<PenKind> pen = dockPenKind(kind);
    return pen ? penKindTool(*pen) : Tool::pen;
}

QString SavedPen::label(DockEntryKind kind) {
    const std::optional<PenKind> pen = dockPenKind(kind);
    return pen ? penKindLabel(*pen) : QString();
}

QList<SavedPen> SavedPen::defaults() {
    QList<SavedPen> pens;
    for (const DockEntryKind kind : kinds())
        pens.append(SavedPen{.id = dockEntryName(kind), .kind = kind});
    return pens;
}

// The prefix keeps the built-in entries apart from default pens, whose ids are bare names: the
// laser is "@laser".
SavedPen SavedPen::builtIn(DockEntryKind kind) { return SavedPen{.id = u'@' + dockEntryName(kind), .kind = kind}; }

QList<SavedPen> readSavedPens(const std::vector<boost::json::object>& stored) {
    QList<SavedPen> pens;
    for (const boost::json::object& map : stored)
        if (std::optional<SavedPen> pen = SavedPen::read(map))
            pens.append(std::move(*pen));
    return pens;
}

QList<SavedPen> dockPenList(const std::vector<boost::json::object>& stored) {
    QList<SavedPen> pens = readSavedPens(stored);
    // Also reached when pens are stored but not one of them can be read.
    return pens.isEmpty() ? SavedPen::defaults() : pens;
}

QList<SavedPen> dockPens(const QList<SavedPen>& pens, const QStringList& toolOrder) {
    QList<SavedPen> entries = pens;
    for (const DockEntryKind kind : {DockEntryKind::eraserStroke, DockEntryKind::eraserPartial, DockEntryKind::laser})
        entries.append(SavedPen::builtIn(kind));
    // The later of two entries with one id wins.
    QHash<QString, qsizetype> byId;
    for (qsizetype i = 0; i < entries.size(); ++i)
        byId.insert(entries[i].id, i);
    QStringList order;
    QSet<QString> placed;
    for (const QString& id : toolOrder)
        if (byId.contains(id) && !placed.contains(id)) {
            order.append(id);
            placed.insert(id);
        }
    for (const SavedPen& entry : entries) {
        if (placed.contains(entry.id))
            continue;
        placed.insert(entry.id);
        // An entry missing from the stored order is placed here: a pen before the first built-in
        // tool, a tool at the end. With pens a, b, c and the order b, @laser, a, pen c goes in
        // before the laser, giving b, c, @laser, a, and the two erasers follow. With no stored
        // order the pens come first, then the tools.
        const qsizetype firstTool = std::find_if(order.begin(), order.end(), SavedPen::isBuiltInId) - order.begin();
        if (SavedPen::isBuiltInId(entry.id) || firstTool == order.size())
            order.append(entry.id);
        else
            order.insert(firstTool, entry.id);
    }
    QList<SavedPen> result;
    // Looked up through byId, so a repeated id appears once, with the values of its later entry.
    for (const QString& id : order)
        result.append(entries[byId.value(id)]);
    return result;
}

std::optional<SavedPen> findSavedPen(const std::vector<boost::json::object>& stored, const QString& id) {
    // Maps are read one at a time up to the first match, and one that cannot be read is passed
    // over even if it has the id.
    for (const boost::json::object& map : stored)
        if (std::optional<SavedPen> pen = SavedPen::read(map); pen && pen->id == id)
            return pen;
    return std::nullopt;
}

}  // namespace notes
