/*
 * Converts between Qt text and bytes and Boost.JSON values. Incoming bytes pass through the byte
 * overload of parseObject(), which parseReply() reaches once it has settled the character set, so
 * a malformed body ends as none and not as an exception. Outgoing values pass through encode(),
 * which can throw. textMember(), objectMember() and isTrue() build on find() and treat a missing
 * key like a wrong type, so callers check one result. No state is kept between calls.
 */
#include "account/ServiceJson.h"

#include "model/JsonRead.h"

#include <charconv>
#include <cmath>

namespace notes::servicejson {

std::optional<boost::json::object> parseObject(const QByteArray& utf8) {
    boost::system::error_code error;
    // The parser rejects malformed UTF-8 and any text after the value.
    boost::json::value value = boost::json::parse(std::string_view(utf8.constData(), size_t(utf8.size())), error);
    if (error || !value.is_object())
        return std::nullopt;
    jsonfield::dropNonFinite(value);
    return std::move(value.as_object());
}

std::optional<boost::json::object> parseObject(const QString& text) { return parseObject(text.toUtf8()); }

std::optional<boost::json::object> parseReply(const QByteArray& body, const QByteArray& contentType) {
    // The header `application/json; charset="UTF-8"` splits into two parts; the second is trimmed,
    // cut after its 8-character prefix, lowercased and freed of its quotes, which leaves utf-8.
    // With several charset parts the last one counts.
    QByteArray charset;
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.toLower().startsWith("charset="))
            charset = item.mid(8).trimmed().toLower();
    }
    if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
        charset = charset.mid(1, charset.size() - 2);
    if (charset == "utf-8" || charset == "utf8")
        return parseObject(body);
    // Latin-1 maps each byte to the code point of the same number, so the decoding cannot fail.
    // The text overload then encodes the result as UTF-8 for the parser: byte E9 becomes é, then
    // C3 A9.
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1" || charset == "l1")
        return parseObject(QString::fromLatin1(body));
    // A missing or different charset lands here. ASCII bytes are already valid UTF-8, so the body
    // is parsed as it is; a single byte above 7F rejects the whole reply.
    for (const char byte : body)
        if (static_cast<unsigned char>(byte) > 0x7F)
            return std::nullopt;
    return parseObject(body);
}

QByteArray encode(const boost::json::value& value) {
    jsonfield::requireFinite(value, "JSON text");
    const std::string text = boost::json::serialize(value);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString encodeText(const boost::json::value& value) { return QString::fromUtf8(encode(value)); }

boost::json::string string(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return boost::json::string(std::string_view(utf8.constData(), size_t(utf8.size())));
}

QString text(const boost::json::string& string) { return QString::fromUtf8(string.data(), qsizetype(string.size())); }

// The pointer looks into `object` and is valid only while that object lives and is not changed.
const boost::json::value* find(const boost::json::object& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &it->value();
}

std::optional<QString> textMember(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = find(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return text(value->as_string());
}

const boost::json::object* objectMember(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = find(object, key);
    return value && value->is_object() ? &value->as_object() : nullptr;
}

namespace {

QString numberText(double number) {
    if (!std::isfinite(number))
        return number != number ? QStringLiteral("NaN") : number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // A whole double keeps a mark of its type: 3.0 gives "3.0" where the integer 3 gives "3". From
    // 1e21 upward the shortest round-trip form below is used, as it is for 2.5.
    if (number == std::floor(number) && std::fabs(number) < 1e21)
        return QString::number(number, 'f', 0) + QStringLiteral(".0");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace

std::optional<QString> memberAsText(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    switch (value->kind()) {
    case boost::json::kind::string:
        return text(value->as_string());
    case boost::json::kind::int64:
        return QString::number(value->as_int64());
    case boost::json::kind::uint64:
        return QString::number(value->as_uint64());
    case boost::json::kind::double_:
        return numberText(value->as_double());
    case boost::json::kind::bool_:
        return value->as_bool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null has returned above, so only arrays and objects arrive here.
    default:
        return encodeText(*value);
    }
}

bool isTrue(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = find(object, key);
    return value && value->is_bool() && value->as_bool();
}

boost::json::value textOrNull(const std::optional<QString>& text) {
    // An empty but present text stays "" and only an absent one becomes null.
    if (!text)
        return nullptr;
    return string(*text);
}

}  // namespace notes::servicejson
