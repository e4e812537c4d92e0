/*
 * Turns Boost.JSON values, or pieces handed over one at a time, into compact JSON text in one
 * growing byte buffer. writeText and TextWriter share the same helpers, so text written piece by
 * piece matches text written from a tree. writeValue walks a tree recursively and leaves strings
 * to writeString and floating-point numbers to writeDouble. TextWriter keeps no record of nesting:
 * the caller pairs begins with ends, places the commas and calls take() last. The functions at the
 * end build Boost.JSON strings and arrays from Qt types inside a given storage.
 */
#include "model/JsonWrite.h"

#include "model/FormatError.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace notes::jsonfield {

namespace json = boost::json;

// Appends to a byte array that grows by doubling; the array is cut to the written
// length at the end.
class TextWriter::Output {
public:
    Output() { bytes_.resize(4096); }

    void put(char c) {
        reserve(1);
        bytes_.data()[length_++] = c;
    }
    void put(const char* data, std::size_t size) {
        reserve(size);
        std::memcpy(bytes_.data() + length_, data, size);
        length_ += qsizetype(size);
    }
    // Makes room for `size` more bytes and returns the place to write them. The length stays as it
    // is until advance() is told how many were really written. The pointer holds only until the
    // next reserve or put, which may move the array.
    char* reserve(std::size_t size) {
        if (length_ + qsizetype(size) > bytes_.size())
            bytes_.resize(std::max(bytes_.size() * 2, length_ + qsizetype(size)));
        return bytes_.data() + length_;
    }
    void advance(std::size_t size) { length_ += qsizetype(size); }
    // Hands the bytes over by move, without a copy, so it ends the use of this buffer.
    QByteArray take() {
        bytes_.truncate(length_);
        return std::move(bytes_);
    }

private:
    QByteArray bytes_;
    qsizetype length_ = 0;
};

namespace {

using Output = TextWriter::Output;

// Copies stretches of ordinary bytes in one go and stops only at bytes that need an escape. For
// a"b it writes the run a, then \", then the run b. Bytes from 0x80 up pass unchanged, so UTF-8
// text stays UTF-8.
void writeString(Output& out, json::string_view string) {
    static const char* const hex = "0123456789abcdef";
    out.put('"');
    const char* data = string.data();
    const std::size_t size = string.size();
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Unsigned, because a plain char may be negative for UTF-8 bytes and would then pass for a
        // control character below 0x20.
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.put(data + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"': out.put("\\\"", 2); break;
        case '\\': out.put("\\\\", 2); break;
        case '\b': out.put("\\b", 2); break;
        case '\f': out.put("\\f", 2); break;
        case '\n': out.put("\\n", 2); break;
        case '\r': out.put("\\r", 2); break;
        case '\t': out.put("\\t", 2); break;
        default: {
            const char escaped[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.put(escaped, 6);
        }
        }
    }
    out.put(data + runStart, size - runStart);
    out.put('"');
}

void writeDouble(Output& out, double number) {
    if (!std::isfinite(number))
        throw FormatError(QStringLiteral("Cannot write a non-finite number"));
    // The conversion may use 30 of the 32 bytes; the last two are kept for the ".0" added below.
    // The longest shortest-form double takes 24 characters, so the conversion cannot run out of
    // room.
    char* start = out.reserve(32);
    const auto result = std::to_chars(start, start + 30, number);
    std::size_t size = std::size_t(result.ptr - start);
    // Shortest forms of whole numbers have no point ("800"); add one so that the text
    // reads back as floating point. The forms are short: one look over the digits.
    bool plain = true;
    // An exponent counts as well as a point: "1e+300" already reads back as floating point, and
    // "1e+300.0" would not be valid JSON.
    for (std::size_t i = 0; i < size; ++i)
        if (start[i] == '.' || start[i] == 'e') {
            plain = false;
            break;
        }
    if (plain) {
        start[size++] = '.';
        start[size++] = '0';
    }
    out.advance(size);
}

// Calls itself for elements and members, so the stack depth follows the nesting of the value.
// Commas go before every element but the first, which leaves empty containers as [] and {}.
void writeValue(Output& out, const json::value& value) {
    switch (value.kind()) {
    case json::kind::null:
        out.put("null", 4);
        break;
    case json::kind::bool_:
        if (value.get_bool())
            out.put("true", 4);
        else
            out.put("false", 5);
        break;
    case json::kind::int64: {
        // 64-bit integers need at most 20 characters, sign included, so 24 always suffice and the
        // error code need not be looked at.
        char* start = out.reserve(24);
        out.advance(std::size_t(std::to_chars(start, start + 24, value.get_int64()).ptr - start));
        break;
    }
    case json::kind::uint64: {
        char* start = out.reserve(24);
        out.advance(std::size_t(std::to_chars(start, start + 24, value.get_uint64()).ptr - start));
        break;
    }
    case json::kind::double_:
        writeDouble(out, value.get_double());
        break;
    case json::kind::string:
        writeString(out, value.get_string());
        break;
    case json::kind::array: {
        out.put('[');
        bool first = true;
        for (const json::value& element : value.get_array()) {
            if (!first)
                out.put(',');
            first = false;
            writeValue(out, element);
        }
        out.put(']');
        break;
    }
    case json::kind::object: {
        out.put('{');
        bool first = true;
        for (const json::key_value_pair& member : value.get_object()) {
            if (!first)
                out.put(',');
            first = false;
            writeString(out, member.key());
            out.put(':');
            writeValue(out, member.value());
        }
        out.put('}');
        break;
    }
    }
}

}  // namespace

// When a number is not finite the exception leaves before take(), and the partial text is dropped
// with the local buffer.
QByteArray writeText(const json::value& value) {
    Output out;
    writeValue(out, value);
    return out.take();
}

TextWriter::TextWriter() : out_(std::make_unique<Output>()) {}

// Defined here because the unique_ptr needs the complete Output type to delete it, and the header
// only declares it.
TextWriter::~TextWriter() = default;

void TextWriter::value(const json::value& value) {
    writeValue(*out_, value);
}

void TextWriter::key(json::string_view key) {
    writeString(*out_, key);
    out_->put(':');
}

void TextWriter::null() {
    out_->put("null", 4);
}

void TextWriter::boolean(bool value) {
    if (value)
        out_->put("true", 4);
    else
        out_->put("false", 5);
}

void TextWriter::integer(std::int64_t value) {
    char* start = out_->reserve(24);
    out_->advance(std::size_t(std::to_chars(start, start + 24, value).ptr - start));
}

void TextWriter::number(double value) {
    writeDouble(*out_, value);
}

// The UTF-8 copy is held in a local because the string view only points into it.
void TextWriter::text(const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    writeString(*out_, json::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void TextWriter::points(const QList<QPointF>& points) {
    out_->put('[');
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0)
            out_->put(',');
        out_->put('[');
        writeDouble(*out_, points[i].x());
        out_->put(',');
        writeDouble(*out_, points[i].y());
        out_->put(']');
    }
    out_->put(']');
}

void TextWriter::numbers(const QList<double>& numbers) {
    out_->put('[');
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            out_->put(',');
        writeDouble(*out_, numbers[i]);
    }
    out_->put(']');
}

void TextWriter::beginObject() {
    out_->put('{');
}

void TextWriter::endObject() {
    out_->put('}');
}

void TextWriter::beginArray() {
    out_->put('[');
}

void TextWriter::endArray() {
    out_->put(']');
}

void TextWriter::separator() {
    out_->put(',');
}

QByteArray TextWriter::take() {
    return out_->take();
}

json::string toJsonString(const QString& text, const json::storage_ptr& storage) {
    const QByteArray utf8 = text.toUtf8();
    return json::string(json::string_view(utf8.constData(), std::size_t(utf8.size())), storage);
}

// The coordinates go in as floating point, so a whole one keeps that kind: 3 is later written as
// "3.0".
json::array pointArray(QPointF point, const json::storage_ptr& storage) {
    json::array array(storage);
    array.reserve(2);
    array.emplace_back(point.x());
    array.emplace_back(point.y());
    return array;
}

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two letters of every 12-bit half of a three-byte group, so a group is written with
// two look-ups.
struct Base64Pairs {
    char letters[4096][2];
    // Filled at compile time. Index 1 gives "AB" and index 4095 gives "//": the upper six bits
    // choose the first letter, the lower six the second.
    constexpr Base64Pairs() : letters{} {
        for (int i = 0; i < 4096; ++i) {
            letters[i][0] = kBase64Alphabet[i >> 6];
            letters[i][1] = kBase64Alphabet[i & 63];
        }
    }
};
constexpr Base64Pairs kBase64Pairs;

}  // namespace

json::string base64String(const QByteArray& bytes, const json::storage_ptr& storage) {
    // Encoded a block at a time into the string's reserved room (standard alphabet,
    // padded): a large attachment is never held a second time as an intermediate text.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::size_t size = std::size_t(bytes.size());
    json::string text(storage);
    // Four letters for every started group of three bytes: 0 bytes need 0, 1 to 3 need 4, and 4
    // need 8. With the exact room reserved, the appends below need not grow the string.
    text.reserve((size + 2) / 3 * 4);
    // A full block turns 3072 bytes into 4096 letters on the stack.
    constexpr std::size_t kBlockGroups = 1024;
    char block[kBlockGroups * 4];
    std::size_t i = 0;
    while (i + 3 <= size) {
        const std::size_t groups = std::min(kBlockGroups, (size - i) / 3);
        char* out = block;
        for (std::size_t g = 0; g < groups; ++g, i += 3, out += 4) {
            // The bytes of "Man" form 0x4d616e; its halves 0x4d6 and 0x16e look up "TW" and "Fu".
            const std::uint32_t group = std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
            std::memcpy(out, kBase64Pairs.letters[group >> 12], 2);
            std::memcpy(out + 2, kBase64Pairs.letters[group & 0xfff], 2);
        }
        text.append(json::string_view(block, groups * 4));
    }
    // One or two bytes are left over, and the missing ones count as zero bits. A single "M" (0x4d)
    // gives "TQ==", while two bytes give three letters and one "=".
    if (const std::size_t rest = size - i) {
        const std::uint32_t group = std::uint32_t(in[i]) << 16 | (rest == 2 ? std::uint32_t(in[i + 1]) << 8 : 0);
        const char tail[4] = {kBase64Alphabet[group >> 18], kBase64Alphabet[(group >> 12) & 63],
                              rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=', '='};
        text.append(json::string_view(tail, 4));
    }
    return text;
}

}  // namespace notes::jsonfield
