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

std::optional<QString> text(const boost::json::value* value) {
    if (!value || !value->is_string())
        return std::nullopt;
    const boost::json::string& s = value->get_string();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool knownPattern(const QString& pattern) {
    return pattern == u"solid" || pattern == u"fine" || pattern == u"coarse" || pattern.startsWith(u"wave") ||
           pattern.startsWith(u"outline:");
}

}  // namespace

const QStringList& SavedPen::kinds() {
    static const QStringList list{
        QStringLiteral("pen"),    QStringLiteral("ballpoint"), QStringLiteral("fountain"),
        QStringLiteral("brush"),  QStringLiteral("pencil"),    QStringLiteral("crayon"),
        QStringLiteral("permanent"), QStringLiteral("marker"), QStringLiteral("cover")};
    return list;
}

std::optional<SavedPen> SavedPen::read(const boost::json::object& map) {
    const std::optional<QString> id = text(find(map, "id"));
    const std::optional<QString> kind = text(find(map, "kind"));
    if (!id || !kind || !kinds().contains(*kind))
        return std::nullopt;
    SavedPen pen;
    pen.id = *id;
    pen.kind = *kind;
    if (const std::optional<double> sensitivity = jsonfield::finiteNumberOrNone(find(map, "sensitivity")))
        pen.sensitivity = std::clamp(*sensitivity, 0.0, 1.0);
    // Only an integer that fits 32 bits is a colour: 0 .. 0xFFFFFFFF as it is, a negative
    // one as the unsigned form of its signed 32 bits. A floating number is not a colour.
    if (const boost::json::value* color = find(map, "color")) {
        if (color->is_int64()) {
            const std::int64_t value = color->get_int64();
            if (value >= std::int64_t(INT32_MIN) && value <= std::int64_t(UINT32_MAX))
                pen.color = quint32(std::uint32_t(value));
        } else if (color->is_uint64() && color->get_uint64() <= UINT32_MAX) {
            pen.color = quint32(color->get_uint64());
        }
    }
    if (const std::optional<double> width = jsonfield::finiteNumberOrNone(find(map, "width")))
        pen.width = std::clamp(*width, 1.0, pen.maxWidth());
    if (const std::optional<QString> pattern = text(find(map, "pattern")); pattern && knownPattern(*pattern))
        pen.pattern = *pattern;
    return pen;
}

boost::json::object SavedPen::toJson() const {
    boost::json::object map;
    map["id"] = id.toStdString();
    map["kind"] = kind.toStdString();
    map["color"] = std::int64_t(color);
    map["width"] = width;
    map["pattern"] = pattern.toStdString();
    map["sensitivity"] = sensitivity;
    return map;
}

double SavedPen::maxWidth() const { return kind == u"marker" || kind == u"cover" ? 100 : 20; }

Tool SavedPen::toolFor(const QString& kind) {
    if (kind == u"marker")
        return Tool::marker;
    if (kind == u"cover")
        return Tool::cover;
    return Tool::pen;
}

QString SavedPen::label(const QString& kind) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("pen"), QStringLiteral("ペン")},
        {QStringLiteral("ballpoint"), QStringLiteral("ボールペン")},
        {QStringLiteral("fountain"), QStringLiteral("万年筆")},
        {QStringLiteral("brush"), QStringLiteral("筆ペン")},
        {QStringLiteral("pencil"), QStringLiteral("鉛筆")},
        {QStringLiteral("crayon"), QStringLiteral("クレヨン")},
        {QStringLiteral("permanent"), QStringLiteral("マッキーペン")},
        {QStringLiteral("marker"), QStringLiteral("蛍光ペン")},
        {QStringLiteral("cover"), QStringLiteral("暗記マーカー")},
    };
    return labels.value(kind);
}

QList<SavedPen> SavedPen::defaults() {
    QList<SavedPen> pens;
    for (const QString& kind : kinds())
        pens.append(SavedPen{.id = kind, .kind = kind});
    return pens;
}

SavedPen SavedPen::builtIn(const QString& kind) { return SavedPen{.id = u'@' + kind, .kind = kind}; }

QList<SavedPen> readSavedPens(const std::vector<boost::json::object>& stored) {
    QList<SavedPen> pens;
    for (const boost::json::object& map : stored)
        if (std::optional<SavedPen> pen = SavedPen::read(map))
            pens.append(std::move(*pen));
    return pens;
}

QList<SavedPen> dockPenList(const std::vector<boost::json::object>& stored) {
    QList<SavedPen> pens = readSavedPens(stored);
    return pens.isEmpty() ? SavedPen::defaults() : pens;
}

QList<SavedPen> dockPens(const QList<SavedPen>& pens, const QStringList& toolOrder) {
    QList<SavedPen> entries = pens;
    for (const char* kind : {"eraser-stroke", "eraser-partial", "laser"})
        entries.append(SavedPen::builtIn(QString::fromLatin1(kind)));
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
        const qsizetype firstTool = std::find_if(order.begin(), order.end(), SavedPen::isBuiltInId) - order.begin();
        if (SavedPen::isBuiltInId(entry.id) || firstTool == order.size())
            order.append(entry.id);
        else
            order.insert(firstTool, entry.id);
    }
    QList<SavedPen> result;
    for (const QString& id : order)
        result.append(entries[byId.value(id)]);
    return result;
}

std::optional<SavedPen> findSavedPen(const std::vector<boost::json::object>& stored, const QString& id) {
    for (const boost::json::object& map : stored)
        if (std::optional<SavedPen> pen = SavedPen::read(map); pen && pen->id == id)
            return pen;
    return std::nullopt;
}

}  // namespace notes
