#pragma once

// JSON of the service's requests and replies and of the account's secure-storage values.

#include <QByteArray>
#include <QString>
#include <boost/json.hpp>

#include <optional>
#include <string_view>

namespace notes::servicejson {

// The bytes as UTF-8 JSON whose top level is an object; none when the bytes are not
// UTF-8, not JSON, or not an object. A number too large for a double (1e400) reads as
// null: kept, it could not be written back as JSON.
std::optional<boost::json::object> parseObject(const QByteArray& utf8);
std::optional<boost::json::object> parseObject(const QString& text);

// The body of a reply read with the character set of its content type: UTF-8, Latin-1,
// otherwise ASCII; none when the bytes do not fit that set or are not a JSON object.
std::optional<boost::json::object> parseReply(const QByteArray& body, const QByteArray& contentType);

// Compact JSON text. A value holding a non-finite number fails with a FormatError
// instead of giving text that is not JSON.
QByteArray encode(const boost::json::value& value);
QString encodeText(const boost::json::value& value);

boost::json::string string(const QString& text);
QString text(const boost::json::string& string);

// The member's value, or nullptr when the key is absent.
const boost::json::value* find(const boost::json::object& object, std::string_view key);
// The member when it is a JSON string; none otherwise.
std::optional<QString> textMember(const boost::json::object& object, std::string_view key);
// The member when it is an object; nullptr otherwise.
const boost::json::object* objectMember(const boost::json::object& object, std::string_view key);
// The member converted to text: a string as it is, numbers and booleans written out,
// lists and objects as JSON text; none when the member is absent or null.
std::optional<QString> memberAsText(const boost::json::object& object, std::string_view key);
// True only for the JSON literal true.
bool isTrue(const boost::json::object& object, std::string_view key);

// A text or null.
boost::json::value textOrNull(const std::optional<QString>& text);

}  // namespace notes::servicejson
