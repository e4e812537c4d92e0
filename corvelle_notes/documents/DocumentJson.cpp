#include "documents/DocumentJson.h"

#include "documents/DocumentErrors.h"

namespace notes::documentjson {

QByteArray decodeBase64(const boost::json::string& text) {
    auto result = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(text.data(), qsizetype(text.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        failFormat("Base64として読めません。");
    return std::move(result.decoded);
}

qsizetype utf16Length(const boost::json::string& text) {
    // Parsed JSON strings are valid UTF-8: every byte but a continuation byte starts a
    // code point, and 4-byte sequences take two UTF-16 units.
    qsizetype units = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace notes::documentjson
