#pragma once

// Typed reading of stored JSON records. Every record reader of the application reads its
// members through these helpers, so that the rules are the same everywhere:
// - "absent or null" members take the caller's default (the optional* and *Or forms);
// - a present value of the wrong JSON type fails with a FormatError;
// - integers must be JSON integers within 64 bits (a number with a fraction or an integer
//   beyond 64 bits is a type error);
// - numbers read as floating point accept integers and fractions alike, but never a
//   non-finite value (an overflowing literal such as 1e400 fails);
// - booleans are tested for the JSON literals themselves (isTrue, isNotFalse).
// Include this only in source files: it brings in Boost.JSON.

#include "model/FormatError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointF>
#include <QString>
#include <boost/json.hpp>
#include <optional>
#include <string_view>

namespace notes::jsonfield {

// Parses JSON text into a value. Text that is not JSON (truncated, invalid UTF-8,
// nested deeper than 64 levels) fails with a FormatError.
boost::json::value parseText(QByteArrayView text);
// The same with the values allocated from the given memory resource (for example one
// arena for a whole file that is converted into records and then dropped).
boost::json::value parseText(QByteArrayView text, const boost::json::storage_ptr& storage);
// The same for text whose top level must be an object.
boost::json::object parseObject(QByteArrayView text);
// True when the value nests no deeper than parseText allows, so that its text would be
// read back (for a value put together from several parsed texts).
bool withinNestingLimit(const boost::json::value& value);
bool withinNestingLimit(const boost::json::object& object);

// The member's value, or nullptr when the key is absent.
const boost::json::value* find(const boost::json::object& object, std::string_view key);
// True when the member exists and is not null.
bool present(const boost::json::value* value);

// Conversions of one value; `what` names the member in the error message.
QString toText(const boost::json::value& value, std::string_view what);
qint64 toInteger(const boost::json::value& value, std::string_view what);
double toNumber(const boost::json::value& value, std::string_view what);
// A colour: an integer whose low 32 bits are the ARGB value.
quint32 toColor(const boost::json::value& value, std::string_view what);
const boost::json::object& toObject(const boost::json::value& value, std::string_view what);
const boost::json::array& toArray(const boost::json::value& value, std::string_view what);
// A point [x, y]: an array whose entries 0 and 1 are numbers; further entries are ignored.
QPointF toPoint(const boost::json::value& value, std::string_view what);
// A JSON string as text (UTF-8 to UTF-16).
QString fromJsonString(const boost::json::string& string);

// Required members: missing, null or of the wrong type fails.
QString requireText(const boost::json::object& object, std::string_view key);
qint64 requireInteger(const boost::json::object& object, std::string_view key);
double requireNumber(const boost::json::object& object, std::string_view key);
quint32 requireColor(const boost::json::object& object, std::string_view key);
const boost::json::array& requireArray(const boost::json::object& object, std::string_view key);
const boost::json::object& requireObject(const boost::json::object& object, std::string_view key);

// Optional members: absent or null gives none (or the fallback); the wrong type fails.
std::optional<QString> optionalText(const boost::json::object& object, std::string_view key);
std::optional<qint64> optionalInteger(const boost::json::object& object, std::string_view key);
std::optional<double> optionalNumber(const boost::json::object& object, std::string_view key);
const boost::json::array* optionalArray(const boost::json::object& object, std::string_view key);
const boost::json::object* optionalObject(const boost::json::object& object, std::string_view key);
QString textOr(const boost::json::object& object, std::string_view key, const QString& fallback);
qint64 integerOr(const boost::json::object& object, std::string_view key, qint64 fallback);
double numberOr(const boost::json::object& object, std::string_view key, double fallback);
quint32 colorOr(const boost::json::object& object, std::string_view key, quint32 fallback);

// Lenient reading, for members whose wrong type is not an error: the value as a finite
// number, or none when it is absent (nullptr), not a number, or not finite.
std::optional<double> finiteNumberOrNone(const boost::json::value* value);

// True only for the JSON literal true; false only for the literal false.
bool isTrue(const boost::json::object& object, std::string_view key);
bool isNotFalse(const boost::json::object& object, std::string_view key);

// Base64 text (standard alphabet; the padding may be missing) decoded to bytes; any
// other character fails.
QByteArray decodeBase64(const boost::json::string& text, std::string_view what);
// An optional base64 member: absent or null gives none; a non-text or broken text fails.
std::optional<QByteArray> optionalBase64(const boost::json::object& object, std::string_view key);

// Checks a value kept as it was read (chart data, recordings, style maps): a non-finite
// number anywhere inside (an overflowing literal such as 1e400) fails, because such a
// value could not be written back.
void requireFinite(const boost::json::value& value, std::string_view what);
void requireFinite(const boost::json::object& object, std::string_view what);
// Whether a non-finite number lies anywhere inside a value.
bool holdsNonFinite(const boost::json::value& value);
// For values kept as read where a lost number is better than a lost file (study records,
// site lists): every non-finite number inside becomes null, which readers take as absent
// and which writes back as JSON. Gives how many were replaced.
std::size_t dropNonFinite(boost::json::value& value);

// Fails with a FormatError naming the member and the expected kind.
[[noreturn]] void failType(std::string_view what, const char* expected);

}  // namespace notes::jsonfield
