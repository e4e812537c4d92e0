#include "editor/SavedPen.h"

#include <boost/json/value.hpp>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

const boost::json::value* find(const boost::json::object& map, const char* key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->value();
}

std::optional<QString> text(const boost::json::value* value) {
    if (!value || !value->is_string())
        return std::nullopt;
    const boost::json::string& s = value->get_string();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A finite number (integer or floating).
std::optional<double> number(const boost::json::value* value) {
    if (!value)
        return std::nullopt;
    double result;
    if (value->is_int64())
        result = double(value->get_int64());
    else if (value->is_uint64())
        result = double(value->get_uint64());
    else if (value->is_double())
        result = value->get_double();
    else
        return std::nullopt;
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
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
    if (const std::optional<double> sensitivity = number(find(map, "sensitivity")))
        pen.sensitivity = std::clamp(*sensitivity, 0.0, 1.0);
    // Only an integer is a colour; a floating number is not.
    if (const boost::json::value* color = find(map, "color")) {
        if (color->is_int64())
            pen.color = quint32(color->get_int64());
        else if (color->is_uint64())
            pen.color = quint32(color->get_uint64());
    }
    if (const std::optional<double> width = number(find(map, "width")))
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

Tool SavedPen::tool() const {
    if (kind == u"marker")
        return Tool::marker;
    if (kind == u"cover")
        return Tool::cover;
    return Tool::pen;
}

QList<SavedPen> readSavedPens(const std::vector<boost::json::object>& stored) {
    QList<SavedPen> pens;
    for (const boost::json::object& map : stored)
        if (std::optional<SavedPen> pen = SavedPen::read(map))
            pens.append(std::move(*pen));
    return pens;
}

std::optional<SavedPen> findSavedPen(const std::vector<boost::json::object>& stored, const QString& id) {
    for (const boost::json::object& map : stored)
        if (std::optional<SavedPen> pen = SavedPen::read(map); pen && pen->id == id)
            return pen;
    return std::nullopt;
}

}  // namespace notes
