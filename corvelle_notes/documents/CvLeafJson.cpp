// The bounded JSON reader and the header rules of the cvleaf file.

#include "documents/CvLeafCodec.h"
#include "documents/DocumentErrors.h"
#include "documents/DocumentJson.h"
#include "model/StrictUtf8.h"
#include "model/JsonRead.h"

namespace notes {

boost::json::value CvLeafCodec::boundedJson(QByteArrayView utf8, const boost::json::storage_ptr& storage) {
    // One pass over the raw bytes before any parsing, so that a deeply nested document
    // is refused without recursion.
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype n = utf8.size();
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the next byte is plain
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                failFormat("JSONの階層が深すぎます。");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    if (depth != 0 || inString)
        failFormat("JSONが不完全です。");
    if (!isStrictUtf8(utf8))
        failFormat("UTF-8として読めない文字があります。");

    // The record layer's parser reads numbers correctly rounded, so that every number
    // written comes back as the same value. Its refusal carries an English diagnosis;
    // the reader shows its own sentence instead.
    try {
        return jsonfield::parseText(utf8, storage);
    } catch (const FormatError&) {
        failFormat("JSONとして読めません。");
    }
}

namespace {

bool equalsNumber(const boost::json::value* v, int64_t expected) {
    if (!v)
        return false;
    if (v->is_int64())
        return v->get_int64() == expected;
    if (v->is_uint64())
        return v->get_uint64() == uint64_t(expected);
    if (v->is_double())
        return v->get_double() == double(expected);
    return false;
}

bool equalsText(const boost::json::value* v, std::string_view expected) {
    return v && v->is_string() && std::string_view(v->get_string()) == expected;
}

// Base64 text of exactly `bytes` bytes. Text that is not base64 fails with the
// decoder's error; a value that is not text is a type mismatch.
bool base64OfLength(const boost::json::value* v, qsizetype bytes) {
    if (!v || !v->is_string())
        failType("salt and nonce must be text");
    return documentjson::decodeBase64(v->get_string()).size() == bytes;
}

}  // namespace

boost::json::object CvLeafCodec::header(const CvLeafEntries& entries) {
    boost::json::value value = boundedJson(entries.header);
    boost::json::object* map = value.if_object();
    if (!map || !equalsText(map->if_contains("format"), "corvelle.notes.document") ||
        !equalsNumber(map->if_contains("formatVersion"), 1))
        failFormat("未対応のQuillvane形式またはバージョンです。");

    const boost::json::value* encrypted = map->if_contains("encrypted");
    const boost::json::value* thumbnail = map->if_contains("thumbnail");
    if (!encrypted || !encrypted->is_bool() ||
        !(equalsText(thumbnail, "cover") || equalsText(thumbnail, "firstPage") ||
          equalsText(thumbnail, "icon")))
        failFormat("ヘッダーが不正です。");

    if (encrypted->get_bool()) {
        const bool settings = equalsText(map->if_contains("cipher"), "AES-256-GCM") &&
                              equalsText(map->if_contains("kdf"), "Argon2id") &&
                              equalsNumber(map->if_contains("argonVersion"), 19) &&
                              equalsNumber(map->if_contains("memoryKiB"), 19456) &&
                              equalsNumber(map->if_contains("iterations"), 2) &&
                              equalsNumber(map->if_contains("parallelism"), 1) &&
                              equalsText(map->if_contains("passwordEncoding"), "UTF-8-exact");
        if (!settings || !base64OfLength(map->if_contains("salt"), kSaltBytes) ||
            !base64OfLength(map->if_contains("nonce"), kNonceBytes))
            failFormat("未対応の暗号設定です。");
    }
    return std::move(*map);
}

}  // namespace notes
