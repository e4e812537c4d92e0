/*
 * Turns JSON text into Boost.JSON values and converts their members into Qt and C++ types,
 * throwing a FormatError through failType when the text or a type does not fit. parseText drives a
 * push parser whose handler assembles the tree on a value stack and converts fractions again with
 * exact rounding. The member readers share one path: find looks the key up, present decides
 * whether a default applies, and a to* function checks and converts the value. Walks over whole
 * trees use an explicit list of pending values instead of recursion, so depth costs heap and not
 * stack.
 */
#include "model/JsonRead.h"

#include <boost/json/basic_parser_impl.hpp>

#include <array>
#include <charconv>
#include <string>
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

// Never returns, which is why the converters below can end in a call to it without a return value.
// Both texts go into one arg call, so a "%1" inside a member name is not replaced in turn. A text
// at "z" where a whole number is needed gives: Expected an integer at "z".
void failType(std::string_view what, const char* expected) {
    throw FormatError(QStringLiteral("Expected %1 at \"%2\"")
                          .arg(QString::fromLatin1(expected), whatText(what)));
}

json::value parseText(QByteArrayView text) {
    return parseText(text, json::storage_ptr());
}

namespace {

// Builds values like Boost.JSON's own parser, except that floating-point literals are
// converted with correct rounding (std::from_chars): the parser of this Boost version
// may be one unit in the last place off, so that a value read, written in its shortest
// form and read again could come back as a different value.
struct PreciseHandler {
    // basic_parser requires these four limits of its handler and reports an error when a text
    // exceeds one of them.
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    // Finished values wait here until the array or object around them closes and gathers them into
    // one value.
    json::value_stack st;
    std::string numberText;  // a number literal split over several parts

    explicit PreciseHandler(const json::storage_ptr& storage) : st(storage) {}

    // Returning true from a callback tells the parser to go on. The begin callbacks have nothing
    // to store, because the end callbacks receive the number of elements.
    bool on_document_begin(json::error_code&) { return true; }
    bool on_document_end(json::error_code&) { return true; }
    bool on_object_begin(json::error_code&) { return true; }
    // n counts members, each lying on the stack as a key followed by its value. For {"a":1,"b":2}
    // the calls are push_key, push_int64, push_key, push_int64, then push_object(2).
    bool on_object_end(std::size_t n, json::error_code&) {
        st.push_object(n);
        return true;
    }
    bool on_array_begin(json::error_code&) { return true; }
    bool on_array_end(std::size_t n, json::error_code&) {
        st.push_array(n);
        return true;
    }
    // A key may arrive in pieces, for example around an escape. push_chars gathers them, and the
    // push_key in on_key adds the last piece and completes the key; strings work the same way.
    bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
        st.push_chars(s);
        return true;
    }
    bool on_key(json::string_view s, std::size_t, json::error_code&) {
        st.push_key(s);
        return true;
    }
    bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
        st.push_chars(s);
        return true;
    }
    bool on_string(json::string_view s, std::size_t, json::error_code&) {
        st.push_string(s);
        return true;
    }
    // Kept because std::from_chars needs the whole literal in one contiguous range.
    bool on_number_part(json::string_view s, json::error_code&) {
        numberText.append(s.data(), s.size());
        return true;
    }
    // The parser's integer is exact, so the collected text is not needed. It must still be
    // cleared: a leftover "12" would turn a following 0.5 into "120.5".
    bool on_int64(std::int64_t i, json::string_view, json::error_code&) {
        numberText.clear();
        st.push_int64(i);
        return true;
    }
    // Reached for integers above the int64 range; toInteger refuses this kind, while toNumber
    // accepts it.
    bool on_uint64(std::uint64_t u, json::string_view, json::error_code&) {
        numberText.clear();
        st.push_uint64(u);
        return true;
    }
    // s is only the last part of the literal when earlier parts went to on_number_part, and the
    // whole literal otherwise.
    bool on_double(double d, json::string_view s, json::error_code&) {
        const char* begin = s.data();
        const char* end = s.data() + s.size();
        if (!numberText.empty()) {
            numberText.append(s.data(), s.size());
            begin = numberText.data();
            end = numberText.data() + numberText.size();
        }
        // Starts from the parser's own result, which stays in use if the exact conversion does not
        // succeed.
        double precise = d;
        const auto result = std::from_chars(begin, end, precise);
        // Out of range (an overflow or underflow): keep the parser's infinity or zero.
        if (result.ec != std::errc() || result.ptr != end)
            precise = d;
        // Only now may the buffer be emptied, since begin and end can point into it during the
        // conversion.
        numberText.clear();
        st.push_double(precise);
        return true;
    }
    bool on_bool(bool b, json::error_code&) {
        st.push_bool(b);
        return true;
    }
    bool on_null(json::error_code&) {
        st.push_null();
        return true;
    }
    // The handler interface asks for the comment callbacks, but the default parse options do not
    // allow comments, so a text containing one is an error.
    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }
};

}  // namespace

// The result keeps using the given memory resource, so a resource passed by plain pointer has to
// outlive the returned value.
json::value parseText(QByteArrayView text, const json::storage_ptr& storage) {
    json::parse_options options;
    options.max_depth = kMaxDepth;
    json::basic_parser<PreciseHandler> parser(options, storage);
    // The resource given to the stack's constructor serves its working memory; the one given to
    // reset is where the finished value is allocated. reset must come before the first push.
    parser.handler().st.reset(storage);
    json::error_code error;
    const std::size_t size = std::size_t(text.size());
    // The false says that no more text follows, so a text that breaks off is reported as an error
    // instead of waiting for another part.
    const std::size_t consumed = parser.write_some(false, text.data(), size, error);
    // The parser stops after one complete value. In "{} x" it stops before the x, so fewer
    // characters are consumed than given, and that counts as an error.
    if (!error && consumed < size)
        error = json::error::extra_data;
    if (!error && !parser.done())
        error = json::error::incomplete;
    if (error)
        throw FormatError(QStringLiteral("Invalid JSON text: %1").arg(QString::fromStdString(error.message())));
    // Valid only because the checks above have passed: the stack then holds exactly one finished
    // value.
    return parser.handler().st.release();
}

namespace {

// The values waiting with their depth (the number of arrays and objects around them).
bool nestsWithinLimit(std::vector<std::pair<const json::value*, std::size_t>> pending) {
    // Iterative, like every walk over a value read from a file.
    while (!pending.empty()) {
        // Taken by value, because pop_back and the emplace_back calls below would invalidate a
        // reference into the vector.
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (const json::array* array = current->if_array()) {
            // A container adds one level to those around it. The innermost of 64 nested arrays has
            // depth 63 and passes with 64; a 65th has depth 64 and fails with 65. A plain value at
            // depth 64 is still allowed.
            if (depth + 1 > kMaxDepth)
                return false;
            for (const json::value& element : *array)
                pending.emplace_back(&element, depth + 1);
        } else if (const json::object* object = current->if_object()) {
            if (depth + 1 > kMaxDepth)
                return false;
            for (const json::key_value_pair& member : *object)
                pending.emplace_back(&member.value(), depth + 1);
        }
    }
    return true;
}

}  // namespace

// The value itself has nothing around it, hence depth 0.
bool withinNestingLimit(const json::value& value) {
    std::vector<std::pair<const json::value*, std::size_t>> pending;
    pending.emplace_back(&value, 0);
    return nestsWithinLimit(std::move(pending));
}

// Members start at depth 1 because the object itself is the first level. This gives the same
// answer as the value overload without copying the object into a value.
bool withinNestingLimit(const json::object& object) {
    std::vector<std::pair<const json::value*, std::size_t>> pending;
    pending.reserve(object.size());
    for (const json::key_value_pair& member : object)
        pending.emplace_back(&member.value(), 1);
    return nestsWithinLimit(std::move(pending));
}

json::object parseObject(QByteArrayView text) {
    json::value value = parseText(text);
    if (!value.is_object())
        failType("top level", "an object");
    // Moves the object out of the local value, so the members are not copied.
    return std::move(value.as_object());
}

// The pointer leads into the object and becomes invalid when that member is removed or the
// object's storage is reallocated.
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

// The JSON kind decides, not the numeric value: 3.0 is parsed as a double and fails here although
// it is whole.
qint64 toInteger(const json::value& value, std::string_view what) {
    // Integers that fit 64 bits signed are parsed as int64; a uint64 value lies beyond.
    if (const std::int64_t* integer = value.if_int64())
        return *integer;
    failType(what, "an integer");
}

// Integers beyond 53 bits may be rounded to a nearby double. The finite check is needed because
// the parser keeps an infinity for a literal such as 1e400.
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

// Masking accepts colours stored as signed numbers too: -16777216 has the low 32 bits 0xFF000000,
// opaque black. Higher bits are dropped without an error.
quint32 toColor(const json::value& value, std::string_view what) {
    return quint32(quint64(toInteger(value, what)) & 0xFFFFFFFFu);
}

// The reference leads into the value, so the value must outlive its use; toArray follows the same
// rule.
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
    // Has to come before the indexing below, which does no range check of its own. [1.5, 2, 0.7]
    // gives the point (1.5, 2).
    if (array.size() < 2)
        failType(what, "a point [x, y]");
    return QPointF(toNumber(array[0], what), toNumber(array[1], what));
}

// The require functions test only for an absent key. A null goes on to the converter, which
// refuses it as a wrong type with the same message.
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

// A null is treated like a missing key, but a present value of another type still throws, so
// broken data is not mistaken for an absent member.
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

// Returns a pointer into the object instead of a copy; nullptr stands for absent or null.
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

// The converter runs only for a present value, so the fallback never hides a wrong type. The other
// *Or functions work alike.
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

// Accepts the same three number kinds as toNumber but gives none where that function throws, which
// lets JsonMap::numberValue look up members of any type.
std::optional<double> finiteNumberOrNone(const json::value* value) {
    if (value == nullptr)
        return std::nullopt;
    switch (value->kind()) {
    case json::kind::int64:
        return double(value->get_int64());
    case json::kind::uint64:
        return double(value->get_uint64());
    case json::kind::double_:
        if (std::isfinite(value->get_double()))
            return value->get_double();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Suits a flag that is off by default: absent, null, 1 and "true" all give false, and none of them
// throws.
bool isTrue(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    return value != nullptr && value->is_bool() && value->get_bool();
}

// Suits a flag that is on by default: absent, null, 0 and "false" all give true, since only the
// literal false switches it off.
bool isNotFalse(const json::object& object, std::string_view key) {
    const json::value* value = find(object, key);
    return !(value != nullptr && value->is_bool() && !value->get_bool());
}

namespace {

// Value of one base64 character (both the standard and the URL-safe alphabet), or -1.
constexpr std::array<signed char, 256> makeBase64Table() {
    std::array<signed char, 256> table{};
    // Zero is the valid value of 'A', so unused entries need a mark of their own.
    for (auto& entry : table)
        entry = -1;
    // Relies on the letters having consecutive codes, as in ASCII: 'B' becomes 1 and 'b' becomes
    // 27.
    for (int i = 0; i < 26; ++i) {
        table[std::size_t('A' + i)] = static_cast<signed char>(i);
        table[std::size_t('a' + i)] = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        table[std::size_t('0' + i)] = static_cast<signed char>(52 + i);
    // The two alphabets differ only in these characters, so both spellings share the values 62 and
    // 63 and may even be mixed in one text.
    table[std::size_t('+')] = 62;
    table[std::size_t('/')] = 63;
    table[std::size_t('-')] = 62;
    table[std::size_t('_')] = 63;
    return table;
}

// Built at compile time, with an entry for each possible byte, so indexing with an unsigned char
// cannot leave the table.
constexpr std::array<signed char, 256> kBase64 = makeBase64Table();

}  // namespace

// Decodes six bits per character. "TWE=" loses its "=", leaving 3 characters and room for 2 bytes;
// 19, 22 and 4 then give 77 and 97, the text "Ma", and the last 2 bits are dropped.
QByteArray decodeBase64(const json::string& text, std::string_view what) {
    std::size_t length = text.size();
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    // Padding: at most two "=" at the end, and then the text fills whole groups of four.
    std::size_t padding = 0;
    while (padding < 2 && length > 0 && data[length - 1] == '=') {
        --length;
        ++padding;
    }
    // Padding may be left out, but if there is any it must be complete: "TQ" and "TQ==" pass,
    // "TQ=" has 3 characters and fails.
    if (padding > 0 && (length + padding) % 4 != 0)
        failType(what, "base64 text");
    // One character left over carries only 6 bits, too few for a byte.
    if (length % 4 == 1)
        failType(what, "base64 text");

    QByteArray bytes;
    // Each full group gives 3 bytes, a rest of 2 characters gives 1 and a rest of 3 gives 2. The
    // loop writes exactly this many, so out stays inside the array.
    bytes.resize(qsizetype(length / 4 * 3 + (length % 4 == 0 ? 0 : length % 4 - 1)));
    char* out = bytes.data();
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int sextet = kBase64[data[i]];
        if (sextet < 0)
            failType(what, "base64 text");
        // Older bits are pushed out at the top of the unsigned accumulator, which does no harm: at
        // most 12 bits are pending, and only the lowest of those are read.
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
    // A present value that is not a string fails with the same message as a string that cannot be
    // decoded.
    const json::string* string = value->if_string();
    if (string == nullptr)
        failType(key, "base64 text");
    return decodeBase64(*string, key);
}

// Stops at the first infinity or NaN; the order of the visit does not affect the answer.
bool holdsNonFinite(const json::value& value) {
    // Iterative, so that no input can exhaust the stack.
    std::vector<const json::value*> pending{&value};
    while (!pending.empty()) {
        const json::value* current = pending.back();
        pending.pop_back();
        switch (current->kind()) {
        case json::kind::double_:
            if (!std::isfinite(current->get_double()))
                return true;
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
    return false;
}

// Unlike requireFinite this changes the tree and does not throw.
std::size_t dropNonFinite(json::value& value) {
    std::size_t dropped = 0;
    std::vector<json::value*> pending{&value};
    while (!pending.empty()) {
        json::value* current = pending.back();
        pending.pop_back();
        switch (current->kind()) {
        case json::kind::double_:
            // The value is overwritten in place and no array or object changes its size, so the
            // other pending pointers stay valid.
            if (!std::isfinite(current->get_double())) {
                *current = nullptr;
                ++dropped;
            }
            break;
        case json::kind::array:
            for (json::value& element : current->get_array())
                pending.push_back(&element);
            break;
        case json::kind::object:
            for (json::key_value_pair& member : current->get_object())
                pending.push_back(&member.value());
            break;
        default:
            break;
        }
    }
    return dropped;
}

// Checks member by member, which spares copying the object into a value. The message names the
// record given in what, not the inner member that failed.
void requireFinite(const json::object& object, std::string_view what) {
    for (const json::key_value_pair& member : object)
        requireFinite(member.value(), what);
}

void requireFinite(const json::value& value, std::string_view what) {
    if (holdsNonFinite(value))
        failType(what, "finite numbers");
}

}  // namespace notes::jsonfield
