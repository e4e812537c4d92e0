/*
 * Holds a small JSON object behind a shared pointer, where a null pointer stands for the empty
 * object and costs no allocation. Reads go through object(), which falls back to one static empty
 * object. Writes go through mutableObject(), which first makes sure that this map is the sole
 * owner, so every setter can assign directly. Keys arrive as UTF-16 and are turned into UTF-8 for
 * each look-up.
 */
#include "model/JsonMap.h"

#include "model/JsonRead.h"
#include "model/JsonWrite.h"

#include <cmath>

namespace notes {

namespace json = boost::json;

namespace {

const json::object& emptyObject() {
    static const json::object empty;
    return empty;
}

// The view points into storage, so the caller's array must stay alive and unchanged while the view
// is in use.
json::string_view keyView(QStringView key, QByteArray& storage) {
    storage = key.toUtf8();
    return json::string_view(storage.constData(), std::size_t(storage.size()));
}

}  // namespace

JsonMap::JsonMap() = default;

// Copies always go to the default memory resource: the source may live in the arena of
// a whole parsed file, which must not stay alive for the sake of one small map.
JsonMap::JsonMap(const json::object& object)
    : d_(object.empty() ? nullptr : std::make_shared<json::object>(object, json::storage_ptr())) {}

// Boost.JSON takes over the members only when both memory resources are equal; an object from an
// arena is copied member by member instead.
JsonMap::JsonMap(json::object&& object)
    : d_(object.empty() ? nullptr
                        : std::make_shared<json::object>(std::move(object), json::storage_ptr())) {}

JsonMap::~JsonMap() = default;

const json::object& JsonMap::object() const {
    return d_ ? *d_ : emptyObject();
}

// Do not hold the returned reference across a copy of the map: the copy shares the object again,
// and writes through the old reference would reach both.
json::object& JsonMap::mutableObject() {
    if (!d_)
        d_ = std::make_shared<json::object>();
    else if (d_.use_count() > 1)
        d_ = std::make_shared<json::object>(*d_, json::storage_ptr());
    return *d_;
}

bool JsonMap::isEmpty() const {
    return object().empty();
}

qsizetype JsonMap::size() const {
    return qsizetype(object().size());
}

bool JsonMap::contains(QStringView key) const {
    QByteArray storage;
    return object().contains(keyView(key, storage));
}

std::optional<bool> JsonMap::boolValue(QStringView key) const {
    QByteArray storage;
    const json::value* value = object().if_contains(keyView(key, storage));
    if (value == nullptr || !value->is_bool())
        return std::nullopt;
    return value->get_bool();
}

std::optional<qint64> JsonMap::integerValue(QStringView key) const {
    QByteArray storage;
    const json::value* value = object().if_contains(keyView(key, storage));
    if (value == nullptr || !value->is_int64())
        return std::nullopt;
    return value->get_int64();
}

std::optional<double> JsonMap::numberValue(QStringView key) const {
    QByteArray storage;
    return jsonfield::finiteNumberOrNone(object().if_contains(keyView(key, storage)));
}

std::optional<QString> JsonMap::textValue(QStringView key) const {
    QByteArray storage;
    const json::value* value = object().if_contains(keyView(key, storage));
    if (value == nullptr || !value->is_string())
        return std::nullopt;
    return jsonfield::fromJsonString(value->get_string());
}

void JsonMap::set(QStringView key, bool value) {
    QByteArray storage;
    mutableObject()[keyView(key, storage)] = value;
}

// Stored as an int64, the one kind integerValue accepts; 3.0 set through the double overload is
// not found there.
void JsonMap::set(QStringView key, qint64 value) {
    QByteArray storage;
    mutableObject()[keyView(key, storage)] = std::int64_t(value);
}

void JsonMap::set(QStringView key, double value) {
    QByteArray storage;
    mutableObject()[keyView(key, storage)] = value;
}

void JsonMap::set(QStringView key, const QString& value) {
    QByteArray storage;
    mutableObject()[keyView(key, storage)] = jsonfield::toJsonString(value);
}

void JsonMap::remove(QStringView key) {
    if (!d_)
        return;
    QByteArray storage;
    const json::string_view name = keyView(key, storage);
    // Looking first avoids detaching a shared object for an absent key. stable_erase keeps the
    // order of the remaining members, on which encoded() and equality depend.
    if (object().contains(name))
        mutableObject().stable_erase(name);
}

QByteArray JsonMap::encoded() const {
    return jsonfield::writeText(object());
}

bool operator==(const JsonMap& a, const JsonMap& b) {
    if (a.d_ == b.d_)
        return true;
    // A null pointer and an emptied object encode alike, so they compare equal.
    return a.encoded() == b.encoded();
}

}  // namespace notes
