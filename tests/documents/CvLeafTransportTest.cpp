// The one-file ZIP wrapper: wrap, unwrap and the name rule.

#include "DocumentTestSupport.h"
#include "ZipCraft.h"

#include "documents/CvLeafCodec.h"
#include "documents/CvLeafTransport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <zip.h>

using doctest::formatErrorOf;
using notes::CvLeafTransport;
using zipcraft::Archive;

namespace {

// Unwrapping refuses with two messages: this one when the archive or its entry does not have the
// accepted form, the next when the form is right but the content's length or CRC is not.
const QString kOneNote = QStringLiteral("ZIPにはQuillvaneファイルを1冊入れてください。");
const QString kBroken = QStringLiteral("ZIPファイルが破損しています。");

// Encoded on the first call and shared afterwards, so every comparison in these tests is against
// the same bytes and does not rely on two encodings being identical.
QByteArray cvleafFile() {
    static const QByteArray file = notes::CvLeafCodec::encode(doctest::smallNotebook(), doctest::pngThumbnail(),
                                                              std::nullopt, QStringLiteral("icon"));
    return file;
}

// A file that cannot be opened gives an empty array, so a test that relies on its content must
// check for that itself.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A one-entry archive of `inner` deflated under `name`, with a data descriptor.
Archive deflatedWithDescriptor(const QByteArray& name, const QByteArray& inner, bool descriptorSignature) {
    zipcraft::Entry e = zipcraft::entry(name, zipcraft::rawDeflate(inner));
    // Method 8 is deflate.
    e.method = 8;
    // Bit 3 (0x0008) announces a data descriptor and bit 11 (0x0800) a UTF-8 name.
    e.flags = 0x0808;
    const uint32_t crc = zipcraft::crc(inner);
    e.crc = crc;
    e.uncompressedSize = uint32_t(inner.size());
    // A writer that streams does not know these values when it writes the local header, so they
    // are zero there. The true ones stand in the central directory and in the descriptor after the
    // data.
    e.localCrc = 0;
    e.localCompressedSize = 0;
    e.localUncompressedSize = 0;
    // The ZIP format makes the signature optional, so a descriptor is 16 bytes with it and 12
    // without. Without it the CRC is at offset 0, the compressed size at 4 and the full size at 8;
    // tests below edit the descriptor by these offsets.
    if (descriptorSignature)
        zipcraft::put32(e.afterData, 0x08074b50);
    zipcraft::put32(e.afterData, crc);
    zipcraft::put32(e.afterData, uint32_t(e.data.size()));
    zipcraft::put32(e.afterData, uint32_t(inner.size()));
    Archive a;
    a.entries = {e};
    return a;
}

}  // namespace

TEST(CvLeafTransport, NameRule) {
    struct Case {
        QString name;
        bool ok;
    };
    const Case cases[] = {
        {QStringLiteral("Quillvane-1.cvleaf"), true},
        {QStringLiteral("数学ノート.CVLEAF"), true},
        {QStringLiteral("a.cvleaf"), true},
        {QStringLiteral(".cvleaf"), false},
        {QStringLiteral("note.cvleaf.pdf"), false},
        {QStringLiteral("dir/note.cvleaf"), false},
        {QStringLiteral("dir\\note.cvleaf"), false},
        {QStringLiteral("C:note.cvleaf"), false},
        {QStringLiteral("no\ttab.cvleaf"), false},
        {QStringLiteral("document.pdf"), false},
    };
    // The cases together ask for some text before the extension, the extension at the very end in
    // either letter case, and no slash, backslash, colon or control character.
    for (const Case& c : cases)
        EXPECT_EQ(CvLeafTransport::noteName(c.name), c.ok) << c.name.toStdString();
}

TEST(CvLeafTransport, WrapAndUnwrapRoundTrip) {
    const QByteArray wrapped = CvLeafTransport::wrap(QStringLiteral("Quillvane-3.cvleaf"), cvleafFile());
    EXPECT_EQ(CvLeafTransport::unwrap(wrapped), cvleafFile());
    // The asynchronous form must give the same bytes as the direct call.
    EXPECT_EQ(testing_support::waitFor(notes::unwrapCvLeafTransport(wrapped)), cvleafFile());

    // libzip reads the wrapper as an ordinary archive.
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: `wrapped` keeps ownership and has to outlive the
    // archive.
    zip_source_t* source = zip_source_buffer_create(wrapped.constData(), zip_uint64_t(wrapped.size()), 0, &error);
    ASSERT_NE(source, nullptr);
    // ZIP_CHECKCONS makes libzip compare the local header with the central directory, which a
    // plain open does not do so strictly. Once the open succeeds the archive owns `source`, and
    // zip_close releases both.
    zip_t* archive = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zip_get_num_entries(archive, 0), 1);
    EXPECT_STREQ(zip_get_name(archive, 0, ZIP_FL_ENC_STRICT), "Quillvane-3.cvleaf");
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(archive, 0, 0, &stat), 0);
    // The inner file is stored, not compressed, so its size in the archive equals the size of the
    // cvleaf file.
    EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
    EXPECT_EQ(qsizetype(stat.size), cvleafFile().size());
    zip_close(archive);
}

TEST(CvLeafTransport, WrapRefusesBadNamesAndSizes) {
    const QString message = QStringLiteral("Quillvaneファイルの名前かサイズが不正です。");
    // 248 bytes of "あ" (3 bytes each, 83 of them = 249) + ".cvleaf" (7) = 256 bytes.
    const QString longName = QString(83, QChar(0x3042)) + QStringLiteral(".cvleaf");
    ASSERT_EQ(longName.toUtf8().size(), 256);
    EXPECT_EQ(formatErrorOf([&] { CvLeafTransport::wrap(longName, cvleafFile()); }), message);
    // 82 × 3 = 246 bytes, plus "xx" and the extension (9) = 255, the longest name accepted. The
    // limit counts UTF-8 bytes and not characters: this name has only 91.
    const QString fits = QString(82, QChar(0x3042)) + QStringLiteral("xx.cvleaf");
    ASSERT_EQ(fits.toUtf8().size(), 255);
    EXPECT_NO_THROW(CvLeafTransport::wrap(fits, cvleafFile()));
    EXPECT_EQ(formatErrorOf([&] { CvLeafTransport::wrap(QStringLiteral("a/b.cvleaf"), cvleafFile()); }), message);
    // The name is valid here, so the size is the reason. 21 bytes is one less than the shortest
    // possible ZIP, a bare end record of 22.
    EXPECT_EQ(formatErrorOf([&] { CvLeafTransport::wrap(QStringLiteral("n.cvleaf"), QByteArray(21, 'x')); }), message);
    EXPECT_EQ(formatErrorOf([&] {
                  // One byte over 64 MiB, again with a valid name.
                  CvLeafTransport::wrap(QStringLiteral("n.cvleaf"), QByteArray(64 * 1024 * 1024 + 1, 'x'));
              }),
              message);
}

TEST(CvLeafTransport, PassesThroughWhatIsNotAOneEntryZip) {
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";
    // A cvleaf file is a ZIP itself, so being a ZIP is not enough to be taken for a wrapper; the
    // number of entries tells them apart.
    EXPECT_EQ(CvLeafTransport::unwrap(cvleafFile()), cvleafFile());  // three entries
    EXPECT_EQ(CvLeafTransport::unwrap(pdf), pdf);
    // An end record whose comment length does not reach exactly to the end.
    Archive a;
    a.entries = {zipcraft::entry("n.cvleaf", cvleafFile())};
    a.comment = QByteArray(100, 'c');
    // 100 comment bytes follow but 99 are declared, so the record ends one byte before the file
    // does and is not taken as the end record. The file comes back as it was, without an error.
    a.commentLength = 99;
    const QByteArray shortComment = zipcraft::build(a);
    EXPECT_EQ(CvLeafTransport::unwrap(shortComment), shortComment);
    // Two entries.
    a = Archive{};
    a.entries = {zipcraft::entry("a.cvleaf", cvleafFile()), zipcraft::entry("b.cvleaf", cvleafFile())};
    const QByteArray two = zipcraft::build(a);
    EXPECT_EQ(CvLeafTransport::unwrap(two), two);
    // An end record more than 65,535 bytes before the end (comment too long to search).
    QByteArray far = CvLeafTransport::wrap(QStringLiteral("n.cvleaf"), cvleafFile());
    far += QByteArray(70000, 'z');
    EXPECT_EQ(CvLeafTransport::unwrap(far), far);
}

TEST(CvLeafTransport, SizeLimitsOfReceivedFiles) {
    const QString message = QStringLiteral("ノートファイルのサイズが範囲外です。");
    EXPECT_EQ(formatErrorOf([] { CvLeafTransport::unwrap(QByteArray(21, 'x')); }), message);
    // Received files may be 4,096 bytes larger than the 64 MiB allowed inside, which leaves room
    // for the ZIP headers. The limit is 67,108,864 + 4,096 = 67,112,960 bytes, and this is one
    // more.
    EXPECT_EQ(formatErrorOf([] { CvLeafTransport::unwrap(QByteArray(64 * 1024 * 1024 + 4096 + 1, 'x')); }), message);
    // Exactly at the limit. The content is no ZIP, so once the size is accepted it passes through
    // unchanged.
    const QByteArray largest(64 * 1024 * 1024 + 4096, 'x');
    EXPECT_EQ(CvLeafTransport::unwrap(largest), largest);
}

TEST(CvLeafTransport, UnwrapsCommentsDeflateAndDataDescriptors) {
    Archive a;
    a.entries = {zipcraft::entry("Quillvane-1.cvleaf", cvleafFile())};
    // With a comment the end record no longer sits in the last 22 bytes, so it has to be searched
    // for backwards.
    a.comment = QByteArray(100, '#');
    EXPECT_EQ(CvLeafTransport::unwrap(zipcraft::build(a)), cvleafFile());

    EXPECT_EQ(CvLeafTransport::unwrap(zipcraft::build(deflatedWithDescriptor("n.cvleaf", cvleafFile(), true))),
              cvleafFile());
    EXPECT_EQ(CvLeafTransport::unwrap(zipcraft::build(deflatedWithDescriptor("n.cvleaf", cvleafFile(), false))),
              cvleafFile());
}

TEST(CvLeafTransport, UnwrapsArchiveMadeByZipTool) {
    // Kept from `zip -q - Note-1.cvleaf | cat` (deflate, extra fields, a data
    // descriptor with signature), holding the file beside it.
    const QByteArray inner = readFile(QStringLiteral(QV_TEST_DATA_DIR "/zip-tool/Note-1.cvleaf"));
    // readFile gives an empty array for an absent file; stopping here names the test data as the
    // cause.
    ASSERT_FALSE(inner.isEmpty());
    EXPECT_EQ(CvLeafTransport::unwrap(readFile(QStringLiteral(QV_TEST_DATA_DIR "/zip-tool/streamed.zip"))), inner);

    // And the tool itself, run now, when present.
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    ASSERT_FALSE(zip.isEmpty()) << "zip is installed by scripts/install-deps";
    QTemporaryDir dir;
    QFile note(dir.filePath(QStringLiteral("ノート.cvleaf")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write(cvleafFile());
    note.close();
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // "-" sends the archive to standard output, and -q keeps messages out of it. Running inside
    // the directory lets the entry be named without a folder, which the name rule would refuse.
    process.start(zip, {QStringLiteral("-q"), QStringLiteral("-"), QStringLiteral("ノート.cvleaf")});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QByteArray streamed = process.readAllStandardOutput();
    ASSERT_GT(streamed.size(), 100);
    // Byte 6 is the low byte of the local header's flags, after the 4-byte signature and the
    // 2-byte version.
    EXPECT_EQ(streamed[6] & 0x08, 0x08) << "streamed output carries a data descriptor";
    EXPECT_EQ(CvLeafTransport::unwrap(streamed), cvleafFile());
}

// One row of the table of refusals. `make` is a function so that an archive is built when its test
// runs and not while the program's static objects are set up. `name` becomes part of the test's
// name, so it must be unique and hold only letters, digits or underscores.
struct RefusedWrapper {
    const char* name;
    std::function<QByteArray()> make;
    bool broken;  // true: the inner file's length or CRC differs
};

class RefusedWrappers : public ::testing::TestWithParam<RefusedWrapper> {};

namespace {

// Starts from an archive that would unwrap and lets the row spoil it, so the refusal can be traced
// to that change.
QByteArray stored(std::function<void(Archive&)> change) {
    Archive a;
    a.entries = {zipcraft::entry("Quillvane-1.cvleaf", cvleafFile())};
    change(a);
    return zipcraft::build(a);
}

// Some values in the one-line rows: 0120777 << 16 puts a Unix mode in the upper half of the
// attributes, where 0120000 marks a symbolic link; 0x0801 adds the encryption bit to the UTF-8
// name bit; 12 is bzip2, while stored and deflated entries are the ones that unwrap. Names are
// changed in both headers, except in the row about differing names.
const RefusedWrapper kRefused[] = {
    {"HoldsPdf", [] { return stored([](Archive& a) { a.entries[0].name = a.entries[0].localName = "doc.pdf"; }); }, false},
    {"FolderInName",
     [] { return stored([](Archive& a) { a.entries[0].name = a.entries[0].localName = "notes/n.cvleaf"; }); }, false},
    {"OnlyExtension", [] { return stored([](Archive& a) { a.entries[0].name = a.entries[0].localName = ".cvleaf"; }); },
     false},
    {"NameNotUtf8",
     [] { return stored([](Archive& a) { a.entries[0].name = a.entries[0].localName = "n\xFF.cvleaf"; }); }, false},
    {"LocalNameDiffers", [] { return stored([](Archive& a) { a.entries[0].localName = "Quillvane-2.cvleaf"; }); }, false},
    {"MultiDisk", [] { return stored([](Archive& a) { a.disk = 1; }); }, false},
    {"EntriesOnDisk", [] { return stored([](Archive& a) { a.entriesOnDisk = 2; }); }, false},
    {"SymbolicLink", [] { return stored([](Archive& a) { a.entries[0].externalAttributes = 0120777u << 16; }); }, false},
    {"LocalHeaderNotAtZero", [] { return stored([](Archive& a) { a.entries[0].localOffset = 4; }); }, false},
    {"OtherDiskStart", [] { return stored([](Archive& a) { a.entries[0].diskStart = 1; }); }, false},
    {"DirectoryLongerThanEntry", [] { return stored([](Archive& a) { a.afterCentral = "xx"; }); }, false},
    {"EncryptedFlag", [] { return stored([](Archive& a) { a.entries[0].flags = 0x0801; }); }, false},
    {"OtherMethod", [] { return stored([](Archive& a) { a.entries[0].method = 12; }); }, false},
    {"InnerTooSmall",
     [] {
         return stored([](Archive& a) {
             // Four bytes cannot be a cvleaf file, however well the wrapper around them is formed.
             a.entries[0].data = "tiny";
         });
     },
     false},
    {"LocalFlagsDiffer", [] { return stored([](Archive& a) { a.entries[0].localFlags = 0; }); }, false},
    {"LocalSizeDiffers", [] { return stored([](Archive& a) { a.entries[0].localCompressedSize = 3; }); }, false},
    {"DataIntoDirectory",
     [] {
         return stored([](Archive& a) {
             // Ten bytes more than there are, so the data would run into the central directory.
             // The local header gets the same number, otherwise the row would be refused for sizes
             // that differ.
             a.entries[0].compressedSize = uint32_t(a.entries[0].data.size() + 10);
             a.entries[0].localCompressedSize = a.entries[0].compressedSize;
         });
     },
     false},
    {"SizesNear4GiB",
     [] {
         return stored([](Archive& a) {
             // 0xFFFFFFF0 is 16 below 2^32. Adding the 30 bytes of the local header in 32 bits
             // would wrap to 14 and look like a position inside the file, so the sum needs a wider
             // type.
             a.entries[0].compressedSize = 0xFFFFFFF0u;
             a.entries[0].localCompressedSize = 0xFFFFFFF0u;
         });
     },
     false},
    {"DirectoryOffsetWraps",
     [] {
         return stored([](Archive& a) {
             // The position of the end record: it is 22 bytes long and no comment follows it.
             const uint32_t end = uint32_t(zipcraft::build(a).size() - 22);
             a.centralOffset = 0xFFFFFF00u;
             // 0xFFFFFF00 + 0x100 is 2^32, so offset plus size wraps to exactly `end` in 32 bits.
             // A check done in that width would find the directory ending where it should.
             a.centralSize = end + 0x100u;
         });
     },
     false},
    {"GapWithoutDescriptor", [] { return stored([](Archive& a) { a.entries[0].afterData = "gap!"; }); }, false},
    {"DescriptorOfWrongLength",
     [] {
         Archive a = deflatedWithDescriptor("n.cvleaf", cvleafFile(), true);
         // 16 + 4 = 20 bytes, which is neither of the two lengths a descriptor can have.
         a.entries[0].afterData.append("1234");
         return zipcraft::build(a);
     },
     false},
    {"DescriptorDisagrees",
     [] {
         Archive a = deflatedWithDescriptor("n.cvleaf", cvleafFile(), false);
         // Without a signature the descriptor starts with the CRC, so this flips one bit of it
         // while the central directory keeps the true value.
         a.entries[0].afterData[0] = char(a.entries[0].afterData[0] ^ 1);
         return zipcraft::build(a);
     },
     false},
    {"InflatesPastDeclaredSize",
     [] {
         // The stream holds the whole file but the entry declares 100 bytes fewer.
         Archive a = deflatedWithDescriptor("n.cvleaf", cvleafFile(), false);
         const uint32_t declared = uint32_t(cvleafFile().size() - 100);
         // emplace returns the new value, so one statement clears the descriptor bit in both
         // headers and they stay equal.
         a.entries[0].flags = a.entries[0].localFlags.emplace(0x0800);
         a.entries[0].uncompressedSize = declared;
         // The CRC of exactly the declared bytes. A reader that stopped at the declared size would
         // find everything in order; it has to notice that the stream goes on.
         a.entries[0].crc = zipcraft::crc(cvleafFile().left(declared));
         a.entries[0].localCrc = a.entries[0].crc;
         a.entries[0].localCompressedSize = uint32_t(a.entries[0].data.size());
         a.entries[0].localUncompressedSize = declared;
         // Bytes left after the data without the descriptor bit would be refused as a gap, as in
         // "GapWithoutDescriptor", before the stream is looked at.
         a.entries[0].afterData.clear();
         return zipcraft::build(a);
     },
     false},
    {"NotDeflateData",
     [] {
         Archive a = deflatedWithDescriptor("n.cvleaf", cvleafFile(), false);
         // The length is kept, so sizes and descriptor still agree. The low three bits of 0xff
         // announce a last block of type 3, which deflate reserves, so inflating fails at the
         // first byte.
         a.entries[0].data = QByteArray(a.entries[0].data.size(), '\xff');
         return zipcraft::build(a);
     },
     false},
    {"TruncatedDeflate",
     [] {
         Archive a = deflatedWithDescriptor("n.cvleaf", cvleafFile(), false);
         a.entries[0].data.chop(40);
         // Keeps the CRC and writes both sizes again after it. With the shortened length in the
         // descriptor and in the directory, the stream that lacks its end is what remains wrong.
         a.entries[0].afterData = a.entries[0].afterData.left(4);
         zipcraft::put32(a.entries[0].afterData, uint32_t(a.entries[0].data.size()));
         zipcraft::put32(a.entries[0].afterData, uint32_t(cvleafFile().size()));
         a.entries[0].compressedSize = uint32_t(a.entries[0].data.size());
         return zipcraft::build(a);
     },
     false},
    {"StoredWithWrongCrc",
     [] {
         return stored([](Archive& a) {
             // The entry's form is in order and the content is complete; only the checksum is off,
             // which calls for the message about a damaged file.
             a.entries[0].crc = zipcraft::crc(a.entries[0].data) ^ 0x10;
         });
     },
     true},
    {"DeflatedShorterThanDeclared",
     [] {
         Archive a = deflatedWithDescriptor("n.cvleaf", cvleafFile(), false);
         // The stream ends properly but yields 5 bytes fewer than declared. This counts as damage,
         // while a stream that yields too much gets the other message.
         const uint32_t declared = uint32_t(cvleafFile().size() + 5);
         a.entries[0].uncompressedSize = declared;
         // The first 8 bytes, CRC and compressed size, remain; the new full size follows, so
         // descriptor and directory agree.
         a.entries[0].afterData = a.entries[0].afterData.left(8);
         zipcraft::put32(a.entries[0].afterData, declared);
         return zipcraft::build(a);
     },
     true},
};

}  // namespace

TEST_P(RefusedWrappers, RefusedWithItsMessage) {
    const QByteArray received = GetParam().make();
    // An archive that is accepted also fails here, because the text for "no error" matches neither
    // message.
    EXPECT_EQ(formatErrorOf([&] { CvLeafTransport::unwrap(received); }), GetParam().broken ? kBroken : kOneNote);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedWrappers, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CvLeafTransport, DeflatedEntryWithoutDescriptorUnwrapsWhenSizesAgree) {
    // The control of "InflatesPastDeclaredSize": the same layout with the true size.
    Archive a = deflatedWithDescriptor("n.cvleaf", cvleafFile(), false);
    // The descriptor bit goes from both headers, so the local header must now carry the real CRC
    // and sizes, and the descriptor's bytes must go too. Leaving out one of these steps would make
    // the archive inconsistent and the control meaningless.
    a.entries[0].flags = a.entries[0].localFlags.emplace(0x0800);
    a.entries[0].localCrc = a.entries[0].crc;
    a.entries[0].localCompressedSize = uint32_t(a.entries[0].data.size());
    a.entries[0].localUncompressedSize = a.entries[0].uncompressedSize;
    a.entries[0].afterData.clear();
    EXPECT_EQ(CvLeafTransport::unwrap(zipcraft::build(a)), cvleafFile());
}
