/*
 * Turns the study timer's state into JSON text and back, and reads loosely typed fields out of its
 * records. encodeState writes the keys that decodeState looks up, so a renamed key or a changed
 * part type has to be made in both. Decoding is all or nothing: two helpers separate an absent or
 * null part, which becomes empty, from one of the wrong type, which rejects the whole text. The
 * field readers answer an unusable value with an empty text or none, so callers need no type
 * checks of their own.
 */
#include "coach/StudyRecords.h"

#include "account/ServiceJson.h"
#include "model/JsonRead.h"

#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace notes::study_records {

namespace {

// A list of objects, or none when the value is neither absent/null nor such a list.
std::optional<std::vector<boost::json::object>> objectList(const boost::json::object& root, std::string_view key) {
    std::vector<boost::json::object> out;
    const boost::json::value* value = servicejson::find(root, key);
    if (!value || value->is_null())
        return out;
    if (!value->is_array())
        return std::nullopt;
    out.reserve(value->as_array().size());
    for (const boost::json::value& entry : value->as_array()) {
        // One entry of another type rejects the list instead of being skipped: [{}, 3] gives none,
        // which keeps a partial list from being taken for the full one.
        if (!entry.is_object())
            return std::nullopt;
        out.push_back(entry.as_object());
    }
    return out;
}

// The counterpart of objectList for a single object: absent and null give an empty object, another
// type gives none. The result is a copy, so it does not depend on `root` staying alive.
std::optional<boost::json::object> objectPart(const boost::json::object& root, std::string_view key) {
    const boost::json::value* value = servicejson::find(root, key);
    if (!value || value->is_null())
        return boost::json::object();
    if (!value->is_object())
        return std::nullopt;
    return value->as_object();
}

}  // namespace

QString asText(const boost::json::value& value) {
    if (value.is_null() || value.is_array() || value.is_object())
        return {};
    // memberAsText works on a member of an object, so the bare value is wrapped in a one-member
    // object to share its formatting. Null and containers have already been turned away above.
    boost::json::object holder;
    holder["v"] = value;
    return servicejson::memberAsText(holder, "v").value_or(QString());
}

QString textOf(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = servicejson::find(object, key);
    return value ? asText(*value) : QString();
}

std::optional<qint64> integerOf(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = servicejson::find(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->as_int64();
    if (value->is_uint64()) {
        // An unsigned value above the qint64 maximum is capped there, since it has no qint64 of
        // the same value.
        const std::uint64_t n = value->as_uint64();
        return n > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(n);
    }
    if (value->is_double()) {
        const double d = value->as_double();
        if (!std::isfinite(d))
            return std::nullopt;
        // Converting a double outside the qint64 range is undefined in C++, so the value is first
        // held within 9.2e18, just inside the limit of about 9.223e18. 1e30 gives
        // 9200000000000000000; 5.9 gives 5 and -5.9 gives -5.
        constexpr double limit = 9.2e18;
        return qint64(std::trunc(std::clamp(d, -limit, limit)));
    }
    return std::nullopt;
}

bool isTrue(const boost::json::object& object, std::string_view key) { return servicejson::isTrue(object, key); }

QString encodeState(const boost::json::object& catalog, const boost::json::object& active,
                    const std::vector<boost::json::object>& pending,
                    const std::vector<boost::json::object>& localRecords) {
    // Serialised part by part: the record lists are never copied into one document. A
    // non-finite number would make a file the next start refuses, so it fails the write.
    jsonfield::requireFinite(catalog, "catalog");
    jsonfield::requireFinite(active, "active");
    std::string out;
    // Each record is checked just before it is serialised. A failure part-way leaves only the
    // local `out` behind, so the caller never receives a truncated text. An empty list gives [].
    const auto appendList = [&out](const std::vector<boost::json::object>& records) {
        out += '[';
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i > 0)
                out += ',';
            jsonfield::requireFinite(records[i], "records");
            out += boost::json::serialize(records[i]);
        }
        out += ']';
    };
    out += "{\"catalog\":";
    out += boost::json::serialize(catalog);
    out += ",\"active\":";
    out += boost::json::serialize(active);
    out += ",\"pending\":";
    appendList(pending);
    out += ",\"local_records\":";
    appendList(localRecords);
    out += '}';
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

std::optional<StudyState> decodeState(const QString& text) {
    const std::optional<boost::json::object> root = servicejson::parseObject(text);
    if (!root)
        return std::nullopt;
    StudyState state;
    // The four parts are all read before the state is filled, so one part of the wrong type
    // discards the others too and no half-read state gets out.
    std::optional<boost::json::object> catalog = objectPart(*root, "catalog");
    std::optional<boost::json::object> active = objectPart(*root, "active");
    std::optional<std::vector<boost::json::object>> pending = objectList(*root, "pending");
    std::optional<std::vector<boost::json::object>> local = objectList(*root, "local_records");
    if (!catalog || !active || !pending || !local)
        return std::nullopt;
    state.catalog = std::move(*catalog);
    state.active = std::move(*active);
    state.pending = std::move(*pending);
    state.localRecords = std::move(*local);
    return state;
}

QString encodeUnfinishedOwner(const std::optional<QString>& owner) {
    boost::json::object root;
    root["owner"] = servicejson::textOrNull(owner);
    return servicejson::encodeText(root);
}

// The outer optional tells whether the text could be parsed, the inner one whether it names an
// owner; callers have to test them separately.
std::optional<std::optional<QString>> decodeUnfinishedOwner(const QString& text) {
    const std::optional<boost::json::object> root = servicejson::parseObject(text);
    if (!root)
        return std::nullopt;
    return servicejson::textMember(*root, "owner");
}

}  // namespace notes::study_records
