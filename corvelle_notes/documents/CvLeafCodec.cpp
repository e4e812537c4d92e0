// The cvleaf container: its strict ZIP reader, the writer and the body codec.

#include "documents/CvLeafCodec.h"

#include "documents/CvLeafCipher.h"
#include "documents/DocumentErrors.h"
#include "documents/DocumentJson.h"
#include "documents/ZipFields.h"

#include <memory>

namespace notes {

namespace {

using namespace zipfields;

constexpr char kHeaderName[] = "header.json";
constexpr char kThumbnailName[] = "thumbnail.png";
constexpr char kPayloadName[] = "payload.bin";

// Fixed label at the start of the authenticated data: 12 ASCII characters and a zero.
constexpr char kAadLabel[13] = {'c', 'v', 'l', 'e', 'a', 'f', '-', 'a', 'a', 'd', '-', '1', '\0'};

// Wipes a buffer when it goes out of scope, on success and failure alike.
class ScopedWipe {
public:
    ScopedWipe(char* data, size_t size) : data_(data), size_(size) {}
    ~ScopedWipe() { cvleafcipher::wipe(data_, size_); }
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;

private:
    char* data_;
    size_t size_;
};

}  // namespace

QByteArrayView CvLeafEntries::operator[](QStringView name) const {
    if (name == QLatin1StringView(kHeaderName))
        return header;
    if (name == QLatin1StringView(kThumbnailName))
        return thumbnail;
    if (name == QLatin1StringView(kPayloadName))
        return payload;
    return {};
}

CvLeafEntries CvLeafCodec::entries(QByteArrayView file) {
    // Offsets and sizes are read as 32-bit values and added in 64-bit arithmetic, so no
    // crafted value can wrap around a bounds test.
    const int64_t length = file.size();
    if (length < kMinFileBytes || length > kMaxFileBytes)
        failFormat("ファイルサイズが範囲外です（最大64MB）。");

    // The ZIP end record's fixed part is 22 bytes, the least length accepted above, so end is not
    // negative. The record must close the file: its comment length, at offset 20, has to be zero
    // and both entry counts three.
    const int64_t end = length - kEndFixed;
    if (u32(file, end) != kEndSignature || u16(file, end + 4) != 0 || u16(file, end + 6) != 0 ||
        u16(file, end + 8) != 3 || u16(file, end + 10) != 3 || u16(file, end + 20) != 0)
        failFormat("対応していないアーカイブ構造です。");

    const int64_t centralSize = u32(file, end + 12);
    const int64_t centralOffset = u32(file, end + 16);
    // The directory must run exactly up to the end record. That also bounds centralOffset, which
    // could otherwise be anything a 32-bit field holds, before it is used for reading.
    if (centralOffset + centralSize != end)
        failFormat("破損したアーカイブです。");

    CvLeafEntries result;
    bool seen[3] = {false, false, false};
    int64_t at = centralOffset;
    // Where the next local header must begin. With the ZIP format's 30-byte local header, a
    // header.json of 200 bytes takes 30 + 11 + 200 bytes from offset 0, so the second entry must
    // start at 241. Gaps, overlaps and an order other than the directory's fail this test.
    int64_t expectedLocal = 0;
    for (int i = 0; i < 3; ++i) {
        if (at + kCentralFixed > end || u32(file, at) != kCentralSignature)
            failFormat("破損したZIPです。");

        const uint16_t flags = u16(file, at + 8);
        const uint16_t method = u16(file, at + 10);
        const uint32_t crc = u32(file, at + 16);
        const int64_t compressed = u32(file, at + 20);
        const int64_t size = u32(file, at + 24);
        const int64_t nameLength = u16(file, at + 28);
        const int64_t local = u32(file, at + 42);
        // Only stored entries pass: method 0 with equal sizes, no extra field, comment or disk
        // number, and no flag but the UTF-8 name bit. The last three tests must come before the
        // name and the local header are read, because they keep those reads inside the file.
        if ((flags & ~kUtf8NameFlag) != 0 || method != 0 || compressed != size ||
            size > kMaxEntryBytes || u16(file, at + 30) != 0 || u16(file, at + 32) != 0 ||
            u16(file, at + 34) != 0 || isSymlink(u32(file, at + 38)) ||
            at + kCentralFixed + nameLength > end || local != expectedLocal ||
            local + kLocalFixed > centralOffset)
            failFormat("安全に読み込めないZIPです。");

        // The only names allowed are ASCII, so a byte comparison is a strict decode.
        const QByteArrayView name = file.sliced(at + kCentralFixed, nameLength);
        int slot = -1;
        if (name == QByteArrayView(kHeaderName))
            slot = 0;
        else if (name == QByteArrayView(kThumbnailName))
            slot = 1;
        else if (name == QByteArrayView(kPayloadName))
            slot = 2;
        // Three entries with no unknown name and no repeat mean that each name is present once, so
        // a missing entry needs no test of its own.
        if (slot < 0 || seen[slot])
            failFormat("ファイル構造が一致しません。");
        seen[slot] = true;

        if (u32(file, local) != kLocalSignature || u16(file, local + 6) != flags ||
            u16(file, local + 8) != 0 || u32(file, local + 14) != crc ||
            u32(file, local + 18) != size || u32(file, local + 22) != size ||
            u16(file, local + 26) != nameLength || u16(file, local + 28) != 0)
            failFormat("ファイル構造が一致しません。");

        const int64_t dataStart = local + kLocalFixed + nameLength;
        const int64_t dataEnd = dataStart + size;
        // The bound on dataEnd has to come first: the name comparison slices the file and relies
        // on it.
        if (dataEnd > centralOffset || file.sliced(local + kLocalFixed, nameLength) != name ||
            (slot == 0 && size > kMaxHeaderBytes) || (slot == 1 && size > kMaxThumbnailBytes))
            failFormat("ファイル構造またはサイズが不正です。");

        const QByteArrayView data = file.sliced(dataStart, size);
        if (crc32(data) != crc)
            failFormat("ファイルが破損しています。");

        (slot == 0 ? result.header : slot == 1 ? result.thumbnail : result.payload) = data;
        at += kCentralFixed + nameLength;
        expectedLocal = dataEnd;
    }
    if (at != end || expectedLocal != centralOffset)
        failFormat("余分なZIPデータがあります。");
    return result;
}

QByteArray CvLeafCodec::aad(QByteArrayView headerBytes, QByteArrayView thumbnailBytes) {
    QByteArray out;
    out.reserve(qsizetype(sizeof kAadLabel) + 4 + headerBytes.size() + thumbnailBytes.size());
    out.append(kAadLabel, qsizetype(sizeof kAadLabel));
    // The header's length goes in with the most significant byte first: 300 bytes give 00 00 01
    // 2C. Without it, bytes moved from the end of the header to the start of the thumbnail would
    // give the same authenticated data.
    const auto n = uint32_t(headerBytes.size());
    const char length[4] = {char(n >> 24), char((n >> 16) & 0xff), char((n >> 8) & 0xff),
                            char(n & 0xff)};
    out.append(length, 4);
    out.append(headerBytes);
    out.append(thumbnailBytes);
    return out;
}

QByteArray CvLeafCodec::encode(const boost::json::object& note, QByteArrayView thumbnail,
                               const std::optional<QString>& password,
                               const QString& thumbnailKind) {
    validate(note);
    checkImage(thumbnail, true);

    // The body goes into a buffer of its own that holds at most the limit and one byte
    // more; the serialiser stops there, so an oversized notebook is never written out
    // whole. The pages of the buffer are touched only as far as the body reaches.
    const size_t capacity = size_t(kMaxBodyToWrite) + 1;
    std::unique_ptr<char[]> body(new char[capacity]);
    size_t bodyLength = 0;
    // Refers to bodyLength instead of copying it, so the wipe covers whatever has been written
    // when the scope ends, also after a refusal halfway. Being declared after body, it runs before
    // the buffer is freed.
    struct BodyWipe {
        char* data;
        const size_t& length;
        ~BodyWipe() { cvleafcipher::wipe(data, length); }
    } bodyWipe{body.get(), bodyLength};
    {
        boost::json::serializer serializer;
        serializer.reset(&note);
        // Ends when the map is written out or the buffer is full. A body of exactly 62,914,544
        // bytes leaves one byte free and passes; one byte more fills the buffer and is refused.
        // The limit lies 16 bytes below that of an entry, which leaves room for the tag.
        while (!serializer.done() && bodyLength < capacity)
            bodyLength += serializer.read(body.get() + bodyLength, capacity - bodyLength).size();
        if (!serializer.done() || bodyLength > size_t(kMaxBodyToWrite))
            failFormat("本文は60MBまでです。");
    }
    const QByteArrayView bodyView(body.get(), qsizetype(bodyLength));

    boost::json::object header;
    header["format"] = "corvelle.notes.document";
    header["formatVersion"] = 1;
    header["encrypted"] = password.has_value();
    header["thumbnail"] = thumbnailKind.toStdString();
    // Drawn anew for each file: a GCM nonce must not be used twice with the same key, and a fresh
    // salt also changes the key of a repeated password.
    const QByteArray salt = randomBytes(kSaltBytes);
    const QByteArray nonce = randomBytes(kNonceBytes);
    if (password) {
        header["cipher"] = "AES-256-GCM";
        header["kdf"] = "Argon2id";
        header["argonVersion"] = 19;
        header["memoryKiB"] = 19456;
        header["iterations"] = 2;
        header["parallelism"] = 1;
        header["passwordEncoding"] = "UTF-8-exact";
        header["salt"] = salt.toBase64().toStdString();
        header["nonce"] = nonce.toBase64().toStdString();
    }
    const std::string headerText = boost::json::serialize(header);
    // These exact bytes are both authenticated and stored. Serialising the header again after
    // sealing, with any difference, would make the file impossible to open.
    const QByteArrayView headerBytes(headerText.data(), qsizetype(headerText.size()));

    QByteArray sealed;
    if (password) {
        QByteArray aesKey = key(*password, salt);
        ScopedWipe keyWipe(aesKey.data(), size_t(aesKey.size()));
        sealed = cvleafcipher::seal(aesKey, nonce, aad(headerBytes, thumbnail), bodyView);
    }
    const QByteArrayView payload = password ? QByteArrayView(sealed) : bodyView;

    QByteArray file = writeStoredZip({{kHeaderName, headerBytes},
                                      {kThumbnailName, thumbnail},
                                      {kPayloadName, payload}});
    // Runs the finished file through the strict reader and drops the views; only its refusals
    // matter. A header grown past 4096 bytes by a long thumbnailKind, for example, fails here and
    // not when the file is opened.
    entries(file);
    return file;
}

boost::json::object CvLeafCodec::decode(QByteArrayView file,
                                        const std::optional<QString>& password) {
    const CvLeafEntries parts = entries(file);
    const boost::json::object head = header(parts);

    QByteArrayView body = parts.payload;
    std::unique_ptr<char[]> plaintext;
    size_t plaintextLength = 0;
    // Both members are references because the buffer and its length are set later. The length is
    // set first; should the allocation then throw, the pointer is still null, which wipe ignores.
    struct PlaintextWipe {
        std::unique_ptr<char[]>& data;
        const size_t& length;
        ~PlaintextWipe() { cvleafcipher::wipe(data.get(), length); }
    } plaintextWipe{plaintext, plaintextLength};

    if (head.at("encrypted").get_bool()) {
        if (!password)
            failFormat("パスワードが必要です。");
        if (parts.payload.size() < kTagBytes)
            failFormat("保護されたファイルが破損しています。");
        const QByteArray salt = documentjson::decodeBase64(head.at("salt").get_string());
        const QByteArray nonce = documentjson::decodeBase64(head.at("nonce").get_string());
        QByteArray aesKey = key(*password, salt);
        ScopedWipe keyWipe(aesKey.data(), size_t(aesKey.size()));

        plaintextLength = size_t(parts.payload.size() - kTagBytes);
        plaintext.reset(new char[std::max<size_t>(plaintextLength, 1)]);
        // Authenticates the header and thumbnail as they stand in the file, not rebuilt from the
        // parsed map. On failure the buffer may hold decrypted but unverified bytes, which
        // plaintextWipe clears as the error leaves the function.
        if (!cvleafcipher::open(aesKey, nonce, aad(parts.header, parts.thumbnail), parts.payload,
                                plaintext.get()))
            failFormat("パスワードが違うか、ファイルが破損・変更されています。");
        body = QByteArrayView(plaintext.get(), qsizetype(plaintextLength));
    }
    if (body.size() > kMaxBodyRead)
        failFormat("本文サイズが範囲外です。");

    // One arena for the whole body, released with the map: a body of many small records
    // (transcript segments, points) would otherwise cost a heap block per key and record,
    // many times the size of its text.
    // Its first block fits the records of a body of small records, so that it seldom
    // grows.
    const std::size_t firstBlock = std::size_t(body.size()) * 6 + 4096;
    boost::json::value value =
        boundedJson(body, boost::json::make_shared_resource<boost::json::monotonic_resource>(firstBlock));
    boost::json::object* note = value.if_object();
    if (!note)
        failType("the notebook body is not a JSON object");
    validate(*note);
    checkImage(parts.thumbnail, true);
    // The moved map keeps a share in the arena and owns its strings, so it stays valid after the
    // plaintext is wiped and the caller's file bytes are gone.
    return std::move(*note);
}

}  // namespace notes
