#pragma once

// Reading and writing the study timer's records: the study file of an owner, the
// unfinished-owner record, and the fields of session records and service timer maps.
// A field of another type than the one expected counts as absent.

#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <vector>

namespace notes::study_records {

// The state kept in an owner's study file.
struct StudyState {
    boost::json::object catalog;
    boost::json::object active;
    std::vector<boost::json::object> pending;
    std::vector<boost::json::object> localRecords;
};

// The value as text, as ids are compared: a string as it is, numbers and booleans
// written out (a whole double as "5.0"); null and containers give an empty text.
QString asText(const boost::json::value& value);
// The member as text (see asText); empty when absent.
QString textOf(const boost::json::object& object, std::string_view key);
// The member when it is a number (integers and finite doubles, truncated).
std::optional<qint64> integerOf(const boost::json::object& object, std::string_view key);
// True only when the member is the JSON value true.
bool isTrue(const boost::json::object& object, std::string_view key);

// The study file's text: {"catalog", "active", "pending", "local_records"} in this order.
// A non-finite number anywhere fails with a FormatError (the reader turns those into null).
QString encodeState(const boost::json::object& catalog, const boost::json::object& active,
                    const std::vector<boost::json::object>& pending,
                    const std::vector<boost::json::object>& localRecords);
// Reads a study file's text; none when it is not a JSON object or its parts have the
// wrong type (a list entry that is not an object included). Absent or null parts are
// empty.
std::optional<StudyState> decodeState(const QString& text);

// The unfinished-owner record: {"owner": owner or null}.
QString encodeUnfinishedOwner(const std::optional<QString>& owner);
// The owner it names; none for a record without one. Fails (nullopt outer) when the
// text is not a JSON object.
std::optional<std::optional<QString>> decodeUnfinishedOwner(const QString& text);

}  // namespace notes::study_records
