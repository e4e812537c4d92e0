#include "model/JsonRead.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace notes::jsonfield {

namespace json = boost::json;

namespace {

QString whatText(std::string_view what) {
    return QString::fromUtf8(what.data(), qsizetype(what.size()));
}

// The parser's nesting limit: far deeper than any record, shallow enough that nothing
// built from the text can exhaust the stack.
constexpr std::size_t kMaxDepth = 64;

}  // namespace

void failType(std::string_view what, const char* expected) {
    throw FormatError(QStringLiteral("Expected %1 at \"%2\"")
                          .arg(QString::fromLatin1(expected), whatText(what)));
}

json::value parseText(QByteArrayView text) {
    json::parse_options options;
    options.max_depth = kMaxDepth;
    json::error_code error;
    json::value value = json::parse(json::string_view(text.data(), std::size_t(text.size())),
                                    error, json::storage_ptr(), options);
    if (error)
        throw FormatError(QStringLiteral("Invalid JSON text: %1")
                              .arg(QString::fromStdString(error.message())));
    return value;
}

json::object parseObject(QByteArrayView text) {
    json::value value = parseText(text);
    if (!value.is_object())
        failType("top level", "an object");
    return std::move(value.as_object());
}

const json::value* find(const json::object& object, std::string_view key) {
    return object.if_contains(json::string_view(key.data(), key.size()));
}

bool present(const json::value* value) {
    return value != nullptr && !value->is_null();
}

QString fromJsonString(const json::string& string) {
    return QString::fromUtf8(string.data(), qsizetype(string.size()));
}

QString toText(const json::value& value, std::string_view what) {
    if (const json::string* string = value.if_string())
        return fromJsonString(*string);
    failType(what, "a text");
}

qint64 toInteger(const json::value& value, std::string_view what) {
    // Integers that fit 64 bits signed are parsed as int64; a uint64 value lies beyond.
    if (const std::int64_t* integer = value.if_int64())
        return *integer;
    failType(what, "an integer");
}

double toNumber(const json::value& value, std::string_view what) {
    switch (value.kind()) {
    case json::kind::int64:
        return double(value.get_int64());
    case json::kind::uint64:
        return double(value.get_uint64());
    case json::kind::double_: {
        const double number = value.get_double();
        if (!std::isfinite(number))
            failType(what, "a finite number");
        return number;
    }
    default:
        failType(what, "a number");
    }
}

quint32 toColor(const json::value& value, std::string_view what) {
    return quint32(quint64(toInteger(value, what)) & 0xFFFFFFFFu);
}

const json::object& toObject(const json::value& value, std::string_view what) {
    if (const json::object* object = value.if_object())
        return *object;
    failType(what, "an object");
}

const json::array& toArray(const json::value& value, std::string_view what) {
    if (const json::array* array = value.if_array())
        return *array;
    failType(what, "an array");
}

QPointF toPoint(const json::value& value, std::string_view what) {
    const json::array& array = toArray(value, what);
    if (array.size() < 2)
        failType(what, "a point [x, y]");
    return QPointF(toNumber(array[0], what), toNumber(array[1], what));
}

QString requireText(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (value == nullptr)
        failType(key, "a text");
    return toText(*value, key);
}

qint64 requireInteger(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (value == nullptr)
        failType(key, "an integer");
    return toInteger(*value, key);
}

double requireNumber(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (value == nullptr)
        failType(key, "a number");
    return toNumber(*value, key);
}

quint32 requireColor(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (value == nullptr)
        failType(key, "an integer");
    return toColor(*value, key);
}

const json::array& requireArray(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (value == nullptr)
        failType(key, "an array");
    return toArray(*value, key);
}

const json::object& requireObject(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (value == nullptr)
        failType(key, "an object");
    return toObject(*value, key);
}

std::optional<QString> optionalText(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (!present(value))
        return std::nullopt;
    return toText(*value, key);
}

std::optional<qint64> optionalInteger(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (!present(value))
        return std::nullopt;
    return toInteger(*value, key);
}

std::optional<double> optionalNumber(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (!present(value))
        return std::nullopt;
    return toNumber(*value, key);
}

const json::array* optionalArray(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (!present(value))
        return nullptr;
    return &toArray(*value, key);
}

const json::object* optionalObject(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (!present(value))
        return nullptr;
    return &toObject(*value, key);
}

QString textOr(const json::object& object, std::string_view key, const QString& fallback) {
    const json::value* value = find(object, key);
    return present(value) ? toText(*value, key) : fallback;
}

qint64 integerOr(const json::object& object, std::string_view key, qint64 fallback) {
    const json::value* value = find(object, key);
    return present(value) ? toInteger(*value, key) : fallback;
}

double numberOr(const json::object& object, std::string_view key, double fallback) {
    const json::value* value = find(object, key);
    return present(value) ? toNumber(*value, key) : fallback;
}

quint32 colorOr(const json::object& object, std::string_view key, quint32 fallback) {
    const json::value* value = find(object, key);
    return present(value) ? toColor(*value, key) : fallback;
}

bool isTrue(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    return value != nullptr && value->is_bool() && value->get_bool();
}

bool isNotFalse(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    return !(value != nullptr && value->is_bool() && !value->get_bool());
}

namespace {

// Value of one base64 character (both the standard and the URL-safe alphabet), or -1.
constexpr std::array<signed char, 256> makeBase64Table() {
    std::array<signed char, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 26; ++i) {
        table[std::size_t('A' + i)] = static_cast<signed char>(i);
        table[std::size_t('a' + i)] = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        table[std::size_t('0' + i)] = static_cast<signed char>(52 + i);
    table[std::size_t('+')] = 62;
    table[std::size_t('/')] = 63;
    table[std::size_t('-')] = 62;
    table[std::size_t('_')] = 63;
    return table;
}

constexpr std::array<signed char, 256> kBase64 = makeBase64Table();

}  // namespace

QByteArray decodeBase64(const json::string& text, std::string_view what) {
    std::size_t length = text.size();
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    // Padding: at most two "=" at the end, and then the text fills whole groups of four.
    std::size_t padding = 0;
    while (padding < 2 && length > 0 && data[length - 1] == '=') {
        --length;
        ++padding;
    }
    if (padding > 0 && (length + padding) % 4 != 0)
        failType(what, "base64 text");
    if (length % 4 == 1)
        failType(what, "base64 text");

    QByteArray bytes;
    bytes.resize(qsizetype(length / 4 * 3 + (length % 4 == 0 ? 0 : length % 4 - 1)));
    char* out = bytes.data();
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int sextet = kBase64[data[i]];
        if (sextet < 0)
            failType(what, "base64 text");
        accumulator = (accumulator << 6) | std::uint32_t(sextet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *out++ = char((accumulator >> bits) & 0xFF);
        }
    }
    return bytes;
}

std::optional<QByteArray> optionalBase64(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    if (!present(value))
        return std::nullopt;
    const json::string* string = value->if_string();
    if (string == nullptr)
        failType(key, "base64 text");
    return decodeBase64(*string, key);
}

void requireFinite(const json::object& object, std::string_view what) {
    for (const json::key_value_pair& member : object)
        requireFinite(member.value(), what);
}

void requireFinite(const json::value& value, std::string_view what) {
    // Iterative, so that no input can exhaust the stack.
    std::vector<const json::value*> pending{&value};
    while (!pending.empty()) {
        const json::value* current = pending.back();
        pending.pop_back();
        switch (current->kind()) {
        case json::kind::double_:
            if (!std::isfinite(current->get_double()))
                failType(what, "finite numbers");
            break;
        case json::kind::array:
            for (const json::value& element : current->get_array())
                pending.push_back(&element);
            break;
        case json::kind::object:
            for (const json::key_value_pair& member : current->get_object())
                pending.push_back(&member.value());
            break;
        default:
            break;
        }
    }
}

}  // namespace notes::jsonfield
