// The cvleaf container: round trips, password protection and the strict ZIP reader.

#include "DocumentTestSupport.h"
#include "ZipCraft.h"

#include "documents/CvLeafCodec.h"
#include "documents/CvLeafJobs.h"
#include "documents/DocumentJson.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <bit>
#include <cstdint>

using doctest::formatErrorOf;
using notes::CvLeafCodec;
using zipcraft::Archive;
using zipcraft::Entry;

namespace {

// A wrong password and a changed file share this sentence, because a failed authentication tag
// does not tell which of the two it was.
const QString kWrongPassword =
    QStringLiteral("パスワードが違うか、ファイルが破損・変更されています。");

// A password of std::nullopt is what makes the file unprotected; an empty string would count as a
// password.
QByteArray encodePlain(const boost::json::object& note = doctest::smallNotebook()) {
    return CvLeafCodec::encode(note, doctest::pngThumbnail(), std::nullopt, QStringLiteral("firstPage"));
}

// The extra text goes in unchanged before the closing brace, so it has to begin with a comma.
QByteArray headerText(bool encrypted = false, const char* extra = "") {
    return QByteArray(R"({"format":"corvelle.notes.document","formatVersion":1,"encrypted":)") +
           (encrypted ? "true" : "false") + R"(,"thumbnail":"icon")" + extra + "}";
}

// Serialises the same notebook that the decoding tests compare with, so a round trip through
// handmade archives can be checked by equality.
QByteArray bodyText() {
    return QByteArray::fromStdString(boost::json::serialize(doctest::smallNotebook()));
}

// The three entries of a valid unprotected file, in writing order.
QList<Entry> validEntries(QByteArray header = headerText()) {
    return {zipcraft::entry("header.json", std::move(header)),
            zipcraft::entry("thumbnail.png", doctest::pngThumbnail()),
            zipcraft::entry("payload.bin", bodyText())};
}

// Rebuilds a written file with some entries' data changed; CRC-32s follow the data.
QByteArray rebuild(const QByteArray& file, std::function<void(QByteArray& header, QByteArray& thumbnail)> change) {
    // The parts are copied into arrays of their own, so the change can edit them freely while the
    // payload stays byte for byte the same.
    const notes::CvLeafEntries parts = CvLeafCodec::entries(file);
    QByteArray header = parts.header.toByteArray();
    QByteArray thumbnail = parts.thumbnail.toByteArray();
    change(header, thumbnail);
    Archive a;
    a.entries = {zipcraft::entry("header.json", header),
                 zipcraft::entry("thumbnail.png", thumbnail),
                 zipcraft::entry("payload.bin", parts.payload.toByteArray())};
    return zipcraft::build(a);
}

}  // namespace

TEST(CvLeafContainer, RoundTripWithoutPassword) {
    const boost::json::object note = doctest::smallNotebook();
    const QByteArray file = encodePlain(note);
    const notes::CvLeafEntries parts = CvLeafCodec::entries(file);
    EXPECT_EQ(parts.thumbnail, doctest::pngThumbnail());
    // Compares the raw bytes, which fixes the key order and the absence of spaces as well as the
    // values.
    EXPECT_EQ(parts.header, QByteArrayView(R"({"format":"corvelle.notes.document","formatVersion":1,)"
                                           R"("encrypted":false,"thumbnail":"firstPage"})"));
    EXPECT_EQ(parts.payload, QByteArray::fromStdString(boost::json::serialize(note)));
    const boost::json::object head = CvLeafCodec::header(parts);
    EXPECT_EQ(head.at("thumbnail"), "firstPage");
    EXPECT_EQ(CvLeafCodec::decode(file, std::nullopt), note);
    // A password given for an unprotected file is ignored.
    EXPECT_EQ(CvLeafCodec::decode(file, QStringLiteral("unused")), note);
}

TEST(CvLeafContainer, RoundTripWithPasswordAndFreshSaltAndNonce) {
    const boost::json::object note = doctest::smallNotebook();
    const QString password = QStringLiteral("秘密のパスワード");
    const QByteArray a = CvLeafCodec::encode(note, doctest::pngThumbnail(), password, QStringLiteral("icon"));
    const QByteArray b = CvLeafCodec::encode(note, doctest::pngThumbnail(), password, QStringLiteral("icon"));
    // Equal input must still give different files, because the salt is drawn anew for each one.
    EXPECT_NE(a, b);
    const boost::json::object head = CvLeafCodec::header(CvLeafCodec::entries(a));
    EXPECT_EQ(head.at("encrypted"), true);
    EXPECT_EQ(head.at("cipher"), "AES-256-GCM");
    EXPECT_EQ(head.at("memoryKiB"), 19456);
    EXPECT_NE(head.at("salt"), CvLeafCodec::header(CvLeafCodec::entries(b)).at("salt"));
    // The sealed payload is the body's length plus the tag; the body is not in clear.
    const QByteArray body = QByteArray::fromStdString(boost::json::serialize(note));
    // AES-GCM keeps the length of its input, so the 16 bytes more are the authentication tag.
    EXPECT_EQ(CvLeafCodec::entries(a).payload.size(), body.size() + 16);
    EXPECT_FALSE(a.contains("こんにちは"));
    EXPECT_EQ(CvLeafCodec::decode(a, password), note);
    EXPECT_EQ(CvLeafCodec::decode(b, password), note);
}

TEST(CvLeafContainer, HeaderKeysInWrittenOrder) {
    const QByteArray file = CvLeafCodec::encode(doctest::smallNotebook(), doctest::pngThumbnail(),
                                                QStringLiteral("pw"), QStringLiteral("firstPage"));
    const boost::json::object head = CvLeafCodec::header(CvLeafCodec::entries(file));
    std::vector<std::string> keys;
    // The object iterates in the order its keys were inserted, so this list is the order in the
    // file.
    for (const auto& member : head)
        keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "formatVersion", "encrypted", "thumbnail", "cipher",
                                              "kdf", "argonVersion", "memoryKiB", "iterations", "parallelism",
                                              "passwordEncoding", "salt", "nonce"}));
    // The texts are Base64, so the sizes are checked after decoding: 16 bytes of salt and 12 of
    // nonce.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(std::string(head.at("salt").as_string()))).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(std::string(head.at("nonce").as_string()))).size(), 12);
}

TEST(CvLeafContainer, ProtectedFileRefusesWrongOrMissingPasswordAndChangedParts) {
    const QString password = QStringLiteral("correct horse");
    const QByteArray file = CvLeafCodec::encode(doctest::smallNotebook(), doctest::pngThumbnail(), password,
                                                QStringLiteral("firstPage"));
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::decode(file, QStringLiteral("wrong horse")); }), kWrongPassword);
    // A missing password has its own message, which lets a caller ask for one instead of reporting
    // damage.
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::decode(file, std::nullopt); }),
              QStringLiteral("パスワードが必要です。"));

    // One changed byte in the header (still a valid header) or in the thumbnail.
    const QByteArray headerChanged = rebuild(file, [](QByteArray& header, QByteArray&) {
        // Turns "thumbnail":"firstPage" into "thumbnail":"icon","x":"", which is valid JSON with
        // an allowed kind and an unknown key.
        header.replace("firstPage", "icon\",\"x\":\"");
    });
    // Makes sure that the header still passes its own rules, so the refusal below can only come
    // from the authentication.
    ASSERT_NO_THROW(CvLeafCodec::header(CvLeafCodec::entries(headerChanged)));
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::decode(headerChanged, password); }), kWrongPassword);
    const QByteArray thumbnailChanged = rebuild(file, [](QByteArray&, QByteArray& thumbnail) {
        // Flips one bit near the end. The rebuilt archive gets a matching CRC-32, so the ZIP
        // checks pass and the thumbnail's share in the authenticated data is what gets tested.
        thumbnail[thumbnail.size() - 20] = char(thumbnail[thumbnail.size() - 20] ^ 1);
    });
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::decode(thumbnailChanged, password); }), kWrongPassword);
}

TEST(CvLeafContainer, UnprotectedFileAcceptsChangedHeaderThatKeepsItsRules) {
    // Nothing authenticates an unprotected file, so a header edited to another allowed kind still
    // opens.
    const QByteArray changed = rebuild(encodePlain(), [](QByteArray& header, QByteArray&) {
        header.replace("firstPage", "cover");
    });
    EXPECT_EQ(CvLeafCodec::decode(changed, std::nullopt), doctest::smallNotebook());
}

TEST(CvLeafContainer, PasswordLengthInUtf8Bytes) {
    const QByteArray salt(16, 'x');
    // The longest accepted password: 1024 letters of one byte each. The derived key has the 32
    // bytes that AES-256 needs.
    EXPECT_EQ(CvLeafCodec::key(QString(1024, u'a'), salt).size(), 32);
    const QString message = QStringLiteral("パスワードはUTF-8で1〜1024バイトにしてください。");
    // This character takes three bytes in UTF-8, so 342 of them make 1026 bytes although the text
    // has far fewer than 1024 characters. With 341 it would be 1023.
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::key(QString(342, QChar(0x3042)), salt); }), message);
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::key(QString(), salt); }), message);
    // An empty password given to the writer is a password, and refused as one.
    EXPECT_EQ(formatErrorOf([&] {
                  // A null QString still makes the optional hold a value, so it reaches the length
                  // check instead of meaning no protection.
                  CvLeafCodec::encode(doctest::smallNotebook(), doctest::pngThumbnail(), QString(), "icon");
              }),
              message);
}

TEST(CvLeafContainer, KeyIsArgon2idWithTheFileParameters) {
    // Known answers of Argon2id v1.3, m=19456 KiB, t=2, p=1, 32 bytes (computed with an
    // independent implementation); the password counts as its exact UTF-8 bytes.
    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    // Changing the memory, the passes, the lanes or the text encoding changes these values, and
    // files protected earlier could no longer be opened.
    EXPECT_EQ(CvLeafCodec::key(QStringLiteral("password"), salt).toHex(),
              QByteArray("39903a34cd393876436e671cd690dfe8ab9ce7b13459a7e04ec0e4f0694ddb0d"));
    EXPECT_EQ(CvLeafCodec::key(QStringLiteral("パスワード"), salt).toHex(),
              QByteArray("f9e419407ff3f580e2ffa0a4c7f36213a9d39c3879f980070adf69b839f6f113"));
}

TEST(CvLeafContainer, AuthenticatedDataLayout) {
    const QByteArray aad = CvLeafCodec::aad("{}", "PNG");
    // A prefix of 13 bytes that ends in a zero byte, the header's length in four bytes, then the
    // header and the thumbnail: 13 + 4 + 2 + 3 = 22.
    ASSERT_EQ(aad.size(), 13 + 4 + 2 + 3);
    EXPECT_EQ(aad[12], '\0');
    // The length is big-endian. It fixes where the header ends; without it, bytes could move
    // between header and thumbnail and leave the authenticated data the same.
    EXPECT_EQ(aad.mid(13, 4), QByteArray::fromHex("00000002"));
    EXPECT_EQ(aad.mid(17), QByteArray("{}PNG"));
}

TEST(CvLeafContainer, EntriesInAnyOrderWhenHeadersAgree) {
    QList<Entry> entries = validEntries();
    Archive a;
    // The payload comes first here. Entries are found by name, so their position must not matter.
    a.entries = {entries[2], entries[0], entries[1]};
    const QByteArray file = zipcraft::build(a);
    EXPECT_EQ(CvLeafCodec::decode(file, std::nullopt), doctest::smallNotebook());
}

TEST(CvLeafContainer, HeaderAndThumbnailSizeBoundaries) {
    auto headerOfSize = [](qsizetype size) {
        QByteArray h = headerText(false, R"(,"pad":")");
        // The 2 leaves room for the closing quote and brace, so the result has exactly the
        // requested size. The size must not be smaller than the opening text plus these two.
        h += QByteArray(size - h.size() - 2, 'x') + "\"}";
        return h;
    };
    Archive a;
    // 4096 bytes is the last accepted header size, and one byte more is refused while the entries
    // are read, before the JSON is looked at.
    a.entries = validEntries(headerOfSize(4096));
    ASSERT_EQ(a.entries[0].data.size(), 4096);
    EXPECT_EQ(CvLeafCodec::decode(zipcraft::build(a), std::nullopt), doctest::smallNotebook());
    a.entries = validEntries(headerOfSize(4097));
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::entries(zipcraft::build(a)); }),
              QStringLiteral("ファイル構造またはサイズが不正です。"));

    a.entries = validEntries();
    a.entries[1].data = QByteArray(1048576, 'p');
    // These bytes are no PNG image. Reading the entries checks only the thumbnail's size, with 1
    // MiB = 1048576 as the last accepted value.
    EXPECT_NO_THROW(CvLeafCodec::entries(zipcraft::build(a)));
    a.entries[1].data = QByteArray(1048577, 'p');
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::entries(zipcraft::build(a)); }),
              QStringLiteral("ファイル構造またはサイズが不正です。"));
}

TEST(CvLeafContainer, JsonDepthIsBoundedBeforeParsing) {
    auto nested = [](int levels) {  // levels of brackets counting the top-level object
        // The object itself is the first level, so 24 levels take 23 square brackets inside it.
        return QByteArray(R"({"a":)") + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']') + "}";
    };
    EXPECT_NO_THROW(CvLeafCodec::boundedJson(nested(24)));
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::boundedJson(nested(25)); }),
              QStringLiteral("JSONの階層が深すぎます。"));
    // Brackets in strings and escaped quotes do not count.
    EXPECT_NO_THROW(CvLeafCodec::boundedJson(QByteArray(R"({"a":")") + QByteArray(100, '[') + R"(\"{{{{"})"));
    // Three ways to end too early: a bracket left open, a string without its closing quote, and a
    // string whose only later quote is escaped.
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::boundedJson(R"({"a":[1})"); }), QStringLiteral("JSONが不完全です。"));
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::boundedJson(R"({"a":"x})"); }), QStringLiteral("JSONが不完全です。"));
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::boundedJson(R"({"a":"\"})"); }), QStringLiteral("JSONが不完全です。"));
    // Not UTF-8 and not JSON fail with the decoders' own errors.
    EXPECT_NE(formatErrorOf([&] { CvLeafCodec::boundedJson("{\"a\":\"\xC0\xAF\"}"); }), QStringLiteral("<no error>"));
    // The brackets balance, so the scan lets this pass and the parser itself has to refuse it.
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::boundedJson("{\"a\":}"); }), QStringLiteral("JSONとして読めません。"));
}

// Numbers come back as the very values that were written: the shortest form of a
// double, read again, gives the same bits (the parser rounds correctly).
TEST(CvLeafContainer, NumbersReadBackExactly) {
    // Covers the edges of the range: 5e-324 is the smallest positive double,
    // 2.2250738585072014e-308 the smallest normal one and 1.7976931348623157e308 the largest.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so 9007199254740992 is what gets
    // stored.
    const double values[] = {1.5707963248967966, 0.1, 1.0 / 3.0, 2.2250738585072014e-308, 123456.789012345678, 9007199254740993.0,
                             5e-324, 1.7976931348623157e308, 0.30000000000000004, 8.41e21, 100.25};
    for (double v : values) {
        boost::json::object map;
        map["v"] = v;
        const std::string text = boost::json::serialize(map);
        const boost::json::value back = CvLeafCodec::boundedJson(QByteArrayView(text.data(), qsizetype(text.size())));
        // Whole values in the list must come back as doubles too, not as integers, or get_double()
        // on the next line would fail.
        ASSERT_TRUE(back.at("v").is_double()) << text;
        // Compares the bit patterns, so no rounding difference can hide behind a tolerance.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.at("v").get_double()), std::bit_cast<std::uint64_t>(v)) << text;
    }
}

// Base64 in documents is read by the record layer's decoder and refused with the
// document's sentence.
TEST(CvLeafContainer, Base64TextsDecodeOrFailWithTheSentence) {
    struct Case {
        const char* text;
        const char* bytes;  // nullptr: refused
    };
    // Padding may be left out, as in QUI, but it may not stand in the middle or exceed what the
    // group needs. A lone Q carries only six bits, too few for a byte, and foreign characters or
    // spaces are refused, not skipped.
    const Case cases[] = {{"", ""},        {"QUJD", "ABC"},  {"QUI=", "AB"}, {"QUI", "AB"}, {"QQ==", "A"},
                          {"QU=I", nullptr}, {"QUJD!", nullptr}, {"Q", nullptr}, {"QQ===", nullptr},
                          {"QU JD", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const boost::json::string text(c.text);
        if (c.bytes) {
            EXPECT_EQ(notes::documentjson::decodeBase64(text), QByteArray(c.bytes));
        } else {
            EXPECT_EQ(formatErrorOf([&] { notes::documentjson::decodeBase64(text); }),
                      QStringLiteral("Base64として読めません。"));
        }
    }
}

TEST(CvLeafContainer, BodyLimitWhenWriting) {
    // A body one byte over the limit is refused before anything else is written.
    boost::json::object note = doctest::smallNotebook();
    const qsizetype base = qsizetype(boost::json::serialize(note).size());
    // The bytes that the new member adds besides its value: comma, key, colon and two quotes, 13
    // in all.
    const qsizetype overhead = qsizetype(std::string(R"(,"padding":"")").size());
    // An x needs no escaping, so each one adds exactly one byte and the body lands on the limit
    // itself.
    note["padding"] = std::string(size_t(CvLeafCodec::kMaxBodyToWrite - base - overhead), 'x');
    EXPECT_EQ(qsizetype(boost::json::serialize(note).size()), CvLeafCodec::kMaxBodyToWrite);
    const QByteArray file = encodePlain(note);
    // The limit is inclusive: a body of exactly this size is written in full.
    EXPECT_EQ(CvLeafCodec::entries(file).payload.size(), CvLeafCodec::kMaxBodyToWrite);
    // A single byte more must tip the balance.
    note["padding"].as_string().push_back('x');
    EXPECT_EQ(formatErrorOf([&] { encodePlain(note); }), QStringLiteral("本文は60MBまでです。"));
}

TEST(CvLeafContainer, BackgroundJobsCarryResultsAndErrors) {
    const boost::json::object note = doctest::smallNotebook();
    const QByteArray file = testing_support::waitFor(notes::encodeCvLeafJob(
        {.note = note, .thumbnail = doctest::pngThumbnail(), .password = QStringLiteral("pw"), .mode = "icon"}));
    EXPECT_EQ(testing_support::waitFor(notes::decodeCvLeafJob({.bytes = file, .password = QStringLiteral("pw")})),
              note);
    // Starting the job does not throw. The error travels in the future and comes out when the
    // result is waited for.
    QFuture<boost::json::object> failing = notes::decodeCvLeafJob({.bytes = file, .password = std::nullopt});
    EXPECT_EQ(formatErrorOf([&] { testing_support::waitFor(failing); }), QStringLiteral("パスワードが必要です。"));
}

TEST(CvLeafContainer, CommonZipToolListsTheEntries) {
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    ASSERT_FALSE(unzip.isEmpty()) << "unzip is installed by scripts/install-deps";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.cvleaf"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(CvLeafCodec::encode(doctest::smallNotebook(), doctest::pngThumbnail(), QStringLiteral("pw"),
                                  QStringLiteral("icon")));
    // Closing flushes the written bytes, so the other process sees the whole file.
    out.close();
    QProcess process;
    // The protection lies inside the payload and does not use ZIP encryption, so the tool needs no
    // password.
    process.start(unzip, {QStringLiteral("-l"), path});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString listing = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(listing.contains(QStringLiteral("header.json")));
    EXPECT_TRUE(listing.contains(QStringLiteral("thumbnail.png")));
    EXPECT_TRUE(listing.contains(QStringLiteral("payload.bin")));
    EXPECT_TRUE(listing.contains(QStringLiteral("3 files")));
    // This run reads the data of the entries and checks their CRC-32s, while the listing above
    // relies on the directory alone.
    process.start(unzip, {QStringLiteral("-tq"), path});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
}

// --- Malformed archives: one row per refusal, each with its exact message. ---

struct MalformedCase {
    const char* name;
    // A function rather than ready bytes, so that a file, one of them above 64 MiB, is built only
    // when its case runs.
    std::function<QByteArray()> make;
    const char* message;
};

// Holds no state: each parameter builds its own file.
class MalformedContainer : public ::testing::TestWithParam<MalformedCase> {};

namespace {

// Starts from a valid archive and applies one change before the bytes are written, so a refusal
// can be traced to that change.
QByteArray with(std::function<void(Archive&)> change) {
    Archive a;
    a.entries = validEntries();
    change(a);
    return zipcraft::build(a);
}

// The sentences tell how far the reader got: this one is for the end record, kUnsafe for
// properties in a central entry, kMismatch for names and for local headers that disagree with the
// directory, kSize for data outside its limits.
const char* const kNotSupported = "対応していないアーカイブ構造です。";
const char* const kUnsafe = "安全に読み込めないZIPです。";
const char* const kMismatch = "ファイル構造が一致しません。";
const char* const kSize = "ファイル構造またはサイズが不正です。";

// The rows go roughly along the file's structure: overall size, end record, central directory,
// local headers, entry data, then stray bytes. The expected sentence matters as much as the
// refusal, because a row stopped by an earlier check would no longer test its own.
const MalformedCase kMalformed[] = {
    {"TooShort", [] { return QByteArray(21, 'P'); }, "ファイルサイズが範囲外です（最大64MB）。"},
    {"TooLong", [] { return QByteArray(64 * 1024 * 1024 + 1, '\0'); }, "ファイルサイズが範囲外です（最大64MB）。"},
    {"NotZip", [] { return QByteArray("%PDF-1.7 this is no archive at all"); }, kNotSupported},
    {"ArchiveComment", [] { return with([](Archive& a) { a.comment = "hello"; }); }, kNotSupported},
    {"FourthEntry",
     [] { return with([](Archive& a) { a.entries.append(zipcraft::entry("extra.txt", "x")); }); },
     kNotSupported},
    {"TwoEntries", [] { return with([](Archive& a) { a.entries.removeLast(); }); }, kNotSupported},
    {"MultiDisk", [] { return with([](Archive& a) { a.disk = 1; }); }, kNotSupported},
    {"TrailingBytesAfterEndRecord", [] { return with([](Archive& a) { a.trailing = "junk"; }); }, kNotSupported},
    {"DirectoryNotEndingAtEndRecord", [] { return with([](Archive& a) { a.centralSize = 0; }); },
     "破損したアーカイブです。"},
    {"DirectoryOffsetWrapsIn32Bits",
     [] {
         // Offset + size reach the end record only when the sum wraps around 2^32.
         return with([](Archive& a) {
             // The end record takes the last 22 bytes, so this is where the directory has to end.
             const uint32_t end = uint32_t(zipcraft::build(a).size() - 22);
             a.centralOffset = 0xFFFFFF00u;
             // 0xFFFFFF00 + end + 0x100 is 2^32 + end, which a 32-bit sum would cut down to
             // exactly end. The check therefore has to add in a wider type.
             a.centralSize = end + 0x100u;
         });
     },
     "破損したアーカイブです。"},
    {"CentralSignatureMissing", [] { return with([](Archive& a) { a.entries[1].centralSignature = 0x12345678; }); },
     "破損したZIPです。"},
    {"DirectoryTooShortForThreeEntries",
     [] {
         // Two entries while the end record counts three: the third central entry
         // would begin at the end record.
         return with([](Archive& a) {
             // The counts below are set by hand, as the archive now really holds two entries.
             a.entries.removeLast();
             a.entriesOnDisk = 3;
             a.totalEntries = 3;
         });
     },
     "破損したZIPです。"},
    {"DeflatedEntry",
     [] {
         return with([](Archive& a) {
             Entry& e = a.entries[2];
             // Size and CRC-32 are taken before the data is replaced, because a deflated entry
             // states them for the unpacked bytes. The entry is thus correct in itself and is
             // refused only for being compressed.
             const uint32_t size = uint32_t(e.data.size());
             const uint32_t c = zipcraft::crc(e.data);
             e.data = zipcraft::rawDeflate(e.data);
             e.method = 8;
             e.crc = c;
             e.uncompressedSize = size;
         });
     },
     kUnsafe},
    {"DeflateMethodWithEqualSizes", [] { return with([](Archive& a) { a.entries[0].method = 8; }); }, kUnsafe},
    {"DataDescriptorFlag", [] { return with([](Archive& a) { a.entries[1].flags = 0x0808; }); }, kUnsafe},
    {"EncryptedFlag", [] { return with([](Archive& a) { a.entries[1].flags = 0x0801; }); }, kUnsafe},
    {"SymbolicLink", [] { return with([](Archive& a) { a.entries[2].externalAttributes = 0120777u << 16; }); },
     kUnsafe},
    {"CentralExtraField", [] { return with([](Archive& a) { a.entries[0].centralExtra = QByteArray(4, '\0'); }); },
     kUnsafe},
    {"EntryComment", [] { return with([](Archive& a) { a.entries[0].centralComment = "c"; }); }, kUnsafe},
    {"OtherDisk", [] { return with([](Archive& a) { a.entries[0].diskStart = 1; }); }, kUnsafe},
    {"SizesDiffer", [] { return with([](Archive& a) { a.entries[2].compressedSize = uint32_t(a.entries[2].data.size() + 1); }); },
     kUnsafe},
    {"EntryAbove60MiB",
     [] {
         return with([](Archive& a) {
             // Only the stated sizes are large, the data stays small. One byte above 60 MiB is
             // refused on the figure alone.
             a.entries[2].compressedSize = 60 * 1024 * 1024 + 1;
             a.entries[2].uncompressedSize = 60 * 1024 * 1024 + 1;
         });
     },
     kUnsafe},
    {"GapBetweenEntries", [] { return with([](Archive& a) { a.entries[0].afterData = "gap"; }); }, kUnsafe},
    {"OverlappingEntries", [] { return with([](Archive& a) { a.entries[1].localOffset = 0; }); }, kUnsafe},
    {"LocalOffsetNear4GiB", [] { return with([](Archive& a) { a.entries[0].localOffset = 0xFFFFFFF0u; }); },
     kUnsafe},
    {"UnexpectedName", [] { return with([](Archive& a) { a.entries[1].name = "thumbnail.jpg"; }); }, kMismatch},
    {"NonUtf8Name", [] { return with([](Archive& a) { a.entries[1].name = "thumb\xFFnail.png"; }); }, kMismatch},
    {"RepeatedName", [] { return with([](Archive& a) { a.entries[2].name = "header.json"; }); }, kMismatch},
    {"LocalSignatureMissing",
     [] {
         QByteArray file = with([](Archive&) {});
         // The first byte belongs to the signature of the first local header. The directory stays
         // intact, so the fault shows only when the reader follows the entry's offset.
         file[0] = 'Q';
         return file;
     },
     kMismatch},
    {"LocalFlagsDiffer", [] { return with([](Archive& a) { a.entries[0].localFlags = 0; }); }, kMismatch},
    {"LocalMethodDiffers", [] { return with([](Archive& a) { a.entries[0].localMethod = 8; }); }, kMismatch},
    {"LocalCrcDiffers", [] { return with([](Archive& a) { a.entries[1].localCrc = 1; }); }, kMismatch},
    {"LocalSizeDiffers", [] { return with([](Archive& a) { a.entries[1].localUncompressedSize = 5; }); }, kMismatch},
    {"LocalNameLengthDiffers", [] { return with([](Archive& a) { a.entries[1].localNameLength = 12; }); },
     kMismatch},
    {"LocalExtraField", [] { return with([](Archive& a) { a.entries[2].localExtra = QByteArray(4, '\0'); }); },
     kMismatch},
    {"LocalNameDiffers", [] { return with([](Archive& a) { a.entries[0].localName = "header.jsoN"; }); }, kSize},
    {"EntrySizesPastTheEnd",
     [] {
         return with([](Archive& a) {
             // Below the 60 MiB limit, so the size passes that check, but the data would run past
             // the end of this small file.
             a.entries[2].compressedSize = 5'000'000;
             a.entries[2].uncompressedSize = 5'000'000;
         });
     },
     kSize},
    {"HeaderOf4097Bytes",
     [] { return with([](Archive& a) { a.entries[0].data = headerText(false, (",\"p\":\"" + std::string(4097 - headerText().size() - 7, 'x') + "\"").c_str()); }); },
     kSize},
    {"ThumbnailAbove1MiB", [] { return with([](Archive& a) { a.entries[1].data = QByteArray(1048577, 'p'); }); },
     kSize},
    {"CrcMismatch", [] { return with([](Archive& a) { a.entries[2].crc = zipcraft::crc(a.entries[2].data) ^ 1; }); },
     "ファイルが破損しています。"},
    {"BytesBeforeDirectory", [] { return with([](Archive& a) { a.beforeCentral = "stray"; }); },
     "余分なZIPデータがあります。"},
    {"BytesAfterDirectory", [] { return with([](Archive& a) { a.afterCentral = "stray"; }); },
     "余分なZIPデータがあります。"},
    {"TruncatedFile",
     [] {
         const QByteArray file = with([](Archive&) {});
         // Cuts into the 22-byte end record, of which 15 bytes remain, so no complete one can be
         // found.
         return file.left(file.size() - 7);
     },
     kNotSupported},
};

}  // namespace

// Reading the entries and decoding must refuse with the same sentence. The password given to
// decode plays no part, as the container fails before any decryption.
TEST_P(MalformedContainer, RefusedWithItsMessage) {
    const MalformedCase& c = GetParam();
    const QByteArray file = c.make();
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::entries(file); }), QString::fromUtf8(c.message));
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::decode(file, QStringLiteral("pw")); }), QString::fromUtf8(c.message));
}

// The row's name becomes part of the test's name, so names must be unique within the table and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, MalformedContainer, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Header rules. ---

struct HeaderCase {
    const char* name;
    // The complete header text; thumbnail and payload come from the valid archive.
    QByteArray header;
    const char* message;  // nullptr: accepted
};

class HeaderRules : public ::testing::TestWithParam<HeaderCase> {};

namespace {

// Gives a valid protected header with at most one text exchanged. The salt's 24 characters with
// two padding signs stand for 16 bytes, the nonce's 16 characters for 12.
QByteArray cryptoHeader(const char* changeFrom = nullptr, const char* changeTo = nullptr) {
    QByteArray h = R"({"format":"corvelle.notes.document","formatVersion":1,"encrypted":true,"thumbnail":"icon",)"
                   R"("cipher":"AES-256-GCM","kdf":"Argon2id","argonVersion":19,"memoryKiB":19456,"iterations":2,)"
                   R"("parallelism":1,"passwordEncoding":"UTF-8-exact","salt":"AAECAwQFBgcICQoLDA0ODw==",)"
                   R"("nonce":"EBESExQVFhcYGRob"})";
    // Replaces each occurrence, so rows with short values include the key: a bare 19 would also
    // hit the 19456 of the memory size. The new text must be given whenever the old one is.
    if (changeFrom)
        h.replace(changeFrom, changeTo);
    return h;
}

// Three stages of the same check: kVersion for the format and its version, kHeader for the general
// fields, kCrypto for the protection settings.
const char* const kVersion = "未対応のQuillvane形式またはバージョンです。";
const char* const kHeader = "ヘッダーが不正です。";
const char* const kCrypto = "未対応の暗号設定です。";

// The protection settings are compared with fixed values, so stronger ones such as more memory are
// refused as well. They count only when encrypted is true; a plain file may carry nonsense there.
// A version of 1.0 equals 1, while the text "1" does not.
const HeaderCase kHeaders[] = {
    {"Plain", headerText(), nullptr},
    {"CoverThumbnail", QByteArray(headerText()).replace("icon", "cover"), nullptr},
    {"VersionAsFloat", QByteArray(headerText()).replace("\"formatVersion\":1", "\"formatVersion\":1.0"), nullptr},
    {"UnknownKeysIgnored", headerText(false, R"(,"future":{"a":[1,2]})"), nullptr},
    {"CryptoKeysIgnoredWhenPlain", headerText(false, R"(,"cipher":"ROT13","salt":5)"), nullptr},
    {"Protected", cryptoHeader(), nullptr},
    {"NotAnObject", "[1,2,3]", kVersion},
    {"WrongFormat", QByteArray(headerText()).replace("corvelle.notes.document", "corvelle.notes.doc"), kVersion},
    {"Version2", QByteArray(headerText()).replace("\"formatVersion\":1", "\"formatVersion\":2"), kVersion},
    {"VersionAsText", QByteArray(headerText()).replace("\"formatVersion\":1", "\"formatVersion\":\"1\""), kVersion},
    {"EncryptedNotBoolean", QByteArray(headerText()).replace("false", "0"), kHeader},
    {"EncryptedMissing", QByteArray(headerText()).replace("\"encrypted\":false,", ""), kHeader},
    {"UnknownThumbnailKind", QByteArray(headerText()).replace("icon", "photo"), kHeader},
    {"OtherCipher", cryptoHeader("AES-256-GCM", "AES-128-GCM"), kCrypto},
    {"OtherKdf", cryptoHeader("Argon2id", "Argon2i"), kCrypto},
    {"OtherArgonVersion", cryptoHeader("\"argonVersion\":19", "\"argonVersion\":16"), kCrypto},
    {"OtherMemory", cryptoHeader("19456", "65536"), kCrypto},
    {"OtherIterations", cryptoHeader("\"iterations\":2", "\"iterations\":3"), kCrypto},
    {"OtherParallelism", cryptoHeader("\"parallelism\":1", "\"parallelism\":4"), kCrypto},
    {"OtherPasswordEncoding", cryptoHeader("UTF-8-exact", "NFC"), kCrypto},
    {"MissingCipher", cryptoHeader("\"cipher\":\"AES-256-GCM\",", ""), kCrypto},
    {"Salt15Bytes", cryptoHeader("AAECAwQFBgcICQoLDA0ODw==", "AAECAwQFBgcICQoLDA0O"), kCrypto},
    {"Nonce13Bytes", cryptoHeader("EBESExQVFhcYGRob", "EBESExQVFhcYGRobHA=="), kCrypto},
    {"Nesting25", headerText(false, (",\"x\":" + std::string(24, '[') + std::string(24, ']')).c_str()),
     "JSONの階層が深すぎます。"},
    {"Nesting24", headerText(false, (",\"x\":" + std::string(23, '[') + std::string(23, ']')).c_str()), nullptr},
    {"Unbalanced", headerText(false, ",\"x\":[["), "JSONが不完全です。"},
};

}  // namespace

// Only the header is judged. The payload is plain even in the protected rows, which does no harm
// because nothing here decrypts it.
TEST_P(HeaderRules, Apply) {
    const HeaderCase& c = GetParam();
    Archive a;
    a.entries = validEntries(c.header);
    const QByteArray file = zipcraft::build(a);
    // The text that stands for no error lets accepted and refused rows share one comparison.
    const QString expected = c.message ? QString::fromUtf8(c.message) : QStringLiteral("<no error>");
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::header(CvLeafCodec::entries(file)); }), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HeaderRules, ::testing::ValuesIn(kHeaders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CvLeafContainer, SaltThatIsNotTextIsATypeMismatchAndBrokenBase64AFormatError) {
    Archive a;
    // The search text includes the quotes, so the salt becomes the number 16 and not a string.
    a.entries = validEntries(cryptoHeader("\"AAECAwQFBgcICQoLDA0ODw==\"", "16"));
    const QByteArray notText = zipcraft::build(a);
    EXPECT_THROW(CvLeafCodec::header(CvLeafCodec::entries(notText)), notes::DocumentTypeError);
    // An asterisk is not in the Base64 alphabet. The text keeps its length, so the character alone
    // causes the error.
    a.entries = validEntries(cryptoHeader("AAECAwQFBgcICQoLDA0ODw==", "AAEC*wQFBgcICQoLDA0ODw=="));
    const QByteArray broken = zipcraft::build(a);
    EXPECT_THROW(CvLeafCodec::header(CvLeafCodec::entries(broken)), notes::FormatError);
}

TEST(CvLeafContainer, ShortProtectedPayloadAndNonObjectBody) {
    Archive a;
    a.entries = validEntries(cryptoHeader());
    // One byte shorter than the 16-byte tag, so there cannot be a complete tag to check, and the
    // message differs from that for a wrong password.
    a.entries[2].data = QByteArray(15, 'x');
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::decode(zipcraft::build(a), QStringLiteral("pw")); }),
              QStringLiteral("保護されたファイルが破損しています。"));
    a.entries = validEntries();
    // Complete and valid JSON whose top level is an array, so it fails by type and not by format.
    a.entries[2].data = "[1,2]";
    EXPECT_THROW(CvLeafCodec::decode(zipcraft::build(a), std::nullopt), notes::DocumentTypeError);
    // The brace is never closed, so the bounded reader refuses the body with the same sentence it
    // uses for headers.
    a.entries[2].data = "{\"schema\":1,";
    EXPECT_EQ(formatErrorOf([&] { CvLeafCodec::decode(zipcraft::build(a), std::nullopt); }),
              QStringLiteral("JSONが不完全です。"));
}
