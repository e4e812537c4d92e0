#include "documents/DocumentJson.h"

#include "documents/DocumentErrors.h"
#include "model/JsonRead.h"

namespace notes::documentjson {

QByteArray decodeBase64(const boost::json::string& text) {
    // The record layer's decoder, so that what a document's check accepts the notebook
    // reader accepts too; its refusal is shown as the document's own sentence.
    try {
        return jsonfield::decodeBase64(text, "base64");
    } catch (const FormatError&) {
        failFormat("Base64として読めません。");
    }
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
