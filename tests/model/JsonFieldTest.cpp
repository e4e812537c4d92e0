/*
 * Tests the JSON layer used for reading and writing the model: parsing and writing text, typed
 * field access, Base64, and the JsonMap value type. Parsing and writing are tested as a pair,
 * because what was read must come out in a form that reads back as the same kind of value. Errors
 * are reported as FormatError, while the getters with a default accept a missing or null key.
 */
#include "model/JsonMap.h"

#include "ModelTestSupport.h"

#include <charconv>
#include <cstring>
#include <random>

using namespace notes;
using namespace notes::jsonfield;
using namespace model_test;

TEST(JsonText, ParseFailuresAreFormatErrors) {
    // Nesting depth is limited: 65 levels are refused, and 60 must still parse.
    std::string deep(65, '[');
    deep += std::string(65, ']');
    std::string shallow(60, '[');
    shallow += std::string(60, ']');
    // Besides truncated text, the list holds number words JSON lacks, single quotes, half of a
    // surrogate pair, a byte that is not valid UTF-8, and text after the end of the value.
    for (const std::string& bad : {std::string("{\"a\":"), std::string("{\"a\":1"), std::string(""),
                                   std::string("[NaN]"), std::string("[Infinity]"), std::string("{'a':1}"),
                                   std::string("[\"\\ud800\"]"), std::string("[\"\xff\"]"),
                                   std::string("[1] x"), deep}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseText(QByteArrayView(bad.data(), qsizetype(bad.size()))), FormatError);
    }
    EXPECT_NO_THROW(parseText(QByteArrayView(shallow.data(), qsizetype(shallow.size()))));
    // Valid JSON, but parseObject requires an object at the top.
    EXPECT_THROW(parseObject("[1]"), FormatError);
}

TEST(JsonText, WritesNumbersThatReadBackAsTheSameKind) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A floating value keeps a fraction or an exponent, so 8E2 is written as 800.0 and does not
    // turn into an integer on the next read. Integers keep all their digits up to the unsigned
    // 64-bit limit. Control characters are escaped, while é is written as plain UTF-8, and keys
    // stay in the order read.
    for (const Case& c : {Case{"[800.0]", "[800.0]"}, Case{"[8E2]", "[800.0]"}, Case{"[800]", "[800]"},
                          Case{"[0.1]", "[0.1]"}, Case{"[-0.0]", "[-0.0]"}, Case{"[1e300]", "[1e+300]"},
                          Case{"[1e-7]", "[1e-07]"}, Case{"[123456789012345678]", "[123456789012345678]"},
                          Case{"[18446744073709551615]", "[18446744073709551615]"},
                          Case{"[-9223372036854775808]", "[-9223372036854775808]"},
                          Case{R"(["a\"b\\c\n\u0001\u00e9"])", R"(["a\"b\\c\n\u0001é"])"},
                          Case{R"({"b":1,"a":[true,false,null,{}]})", R"({"b":1,"a":[true,false,null,{}]})"}}) {
        SCOPED_TRACE(c.in);
        const std::string written = text(parseText(c.in));
        EXPECT_EQ(written, c.out);
        // Writing the result again must change nothing.
        EXPECT_EQ(text(parseText(QByteArrayView(written.data(), qsizetype(written.size())))), written);
    }
}

TEST(JsonText, ReadsFloatingPointWithCorrectRounding) {
    // Shortest texts of random doubles read back to the very same value, so that writing
    // what was read is stable.
    std::mt19937_64 random(3);
    std::string text = "[1.5707963248967966,0.30000000000000004,5e-324,1.7976931348623157e308";
    for (int i = 0; i < 20000; ++i) {
        double value;
        // Random bits, not random values, spread the doubles over the whole range of exponents.
        // The fixed seed makes a failure repeatable.
        const std::uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
        // Infinity and NaN have no JSON text, so those bit patterns are skipped.
        if (!std::isfinite(value))
            continue;
        char buffer[40];
        text += ',';
        // Without a precision, to_chars gives the shortest text that reads back to the same
        // double, which fits easily into 40 characters.
        text.append(buffer, std::size_t(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer));
    }
    text += ']';
    // The local string hides the helper of the same name, hence the qualified call.
    const std::string written = model_test::text(parseText(QByteArrayView(text.data(), qsizetype(text.size()))));
    // The first text may spell numbers differently from the writer, so the comparison is between
    // two written texts.
    EXPECT_EQ(model_test::text(parseText(QByteArrayView(written.data(), qsizetype(written.size())))), written);
    EXPECT_EQ(parseText("[1.5707963248967966]").as_array()[0].as_double(), 1.5707963248967966);
}

TEST(JsonText, RefusesToWriteNonFiniteNumbers) {
    // Infinity is tested inside an array and NaN as a bare value, so the check has to reach nested
    // numbers.
    boost::json::array values{1.0, std::numeric_limits<double>::infinity()};
    EXPECT_THROW(writeText(values), FormatError);
    EXPECT_THROW(writeText(boost::json::value(std::nan(""))), FormatError);
}

TEST(JsonFields, TypedGettersFollowTheRules) {
    // Holds one value of each kind, so a getter can be tried on both its own type and a wrong one.
    const auto o = object(R"({"t":"x","i":5,"f":5.5,"big":18446744073709551615,"n":null,"b":true,"no":false,"o":{},"a":[]})");
    EXPECT_EQ(requireText(o, "t"), "x");
    EXPECT_THROW(requireText(o, "i"), FormatError);
    EXPECT_THROW(requireText(o, "missing"), FormatError);
    EXPECT_THROW(requireText(o, "n"), FormatError);
    EXPECT_EQ(optionalText(o, "n"), std::nullopt);
    EXPECT_EQ(optionalText(o, "missing"), std::nullopt);
    EXPECT_EQ(textOr(o, "missing", "d"), "d");
    EXPECT_EQ(requireInteger(o, "i"), 5);
    EXPECT_THROW(requireInteger(o, "f"), FormatError);
    // 18446744073709551615 does not fit a signed 64-bit integer and is refused, though
    // requireNumber accepts it as a double.
    EXPECT_THROW(requireInteger(o, "big"), FormatError);
    EXPECT_EQ(integerOr(o, "n", 9), 9);
    EXPECT_EQ(requireNumber(o, "i"), 5.0);
    EXPECT_EQ(requireNumber(o, "f"), 5.5);
    EXPECT_EQ(requireNumber(o, "big"), 18446744073709551615.0);
    EXPECT_THROW(requireNumber(o, "t"), FormatError);
    EXPECT_EQ(numberOr(o, "missing", 1.5), 1.5);
    EXPECT_TRUE(isTrue(o, "b"));
    EXPECT_FALSE(isTrue(o, "t"));
    // isNotFalse is for flags that default to on: only a literal false turns them off, while null
    // and a missing key leave them on.
    EXPECT_FALSE(isNotFalse(o, "no"));
    EXPECT_TRUE(isNotFalse(o, "n"));
    EXPECT_TRUE(isNotFalse(o, "missing"));
    EXPECT_NE(optionalObject(o, "o"), nullptr);
    EXPECT_EQ(optionalObject(o, "n"), nullptr);
    // Optional covers a missing or null key, not a value of the wrong type.
    EXPECT_THROW(optionalObject(o, "a"), FormatError);
    EXPECT_NE(optionalArray(o, "a"), nullptr);
    EXPECT_THROW(requireArray(o, "o"), FormatError);
    EXPECT_EQ(requireColor(object(R"({"c":-1})"), "c"), 0xFFFFFFFFu);
}

TEST(JsonFields, Base64AcceptsBothAlphabetsAndRefusesAnythingElse) {
    auto decode = [](const char* text) { return decodeBase64(boost::json::string(text), "x"); };
    EXPECT_EQ(decode(""), QByteArray());
    // The same two bytes, ff ef, in the standard alphabet with padding and in the URL alphabet
    // without it.
    EXPECT_EQ(decode("/+8="), QByteArray("\xff\xef"));
    EXPECT_EQ(decode("_-8"), QByteArray("\xff\xef"));
    EXPECT_EQ(decode("aGVsbG8="), QByteArray("hello"));
    // A single character carries only 6 bits and cannot make a byte. The others have padding in
    // the wrong place or amount, or contain white space, which is not skipped.
    for (const char* bad : {"a", "ab=c", "a===", "aGVs bG8=", "aGVsbG8=\n", "====", "ab==cd"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(decode(bad), FormatError);
    }
}

TEST(JsonFields, Base64WritesTheStandardPaddedText) {
    // Every tail length, every byte value, and a text long enough to cross any block.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // The short inputs leave tails of 0, 1 and 2 bytes after groups of three. The long one is cut
    // to 254,999 bytes, which again leaves 2. Qt's own encoder gives the expected text.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("f"), QByteArray("fo"), QByteArray("foo"),
                                    QByteArray("\xff\xef\xbe"), all, all.repeated(997).left(254'999)}) {
        SCOPED_TRACE(bytes.size());
        const boost::json::string text = base64String(bytes);
        EXPECT_EQ(QByteArray(text.data(), qsizetype(text.size())), bytes.toBase64());
        EXPECT_EQ(decodeBase64(text, "x"), bytes);
    }
}

TEST(JsonMapTest, CopiesAreIndependentAndKeepKeyOrder) {
    JsonMap a(object(R"({"z":1,"a":2})"));
    JsonMap b = a;
    // Setting an existing key keeps its place and a new key goes to the end, while the map it was
    // copied from stays as it was.
    b.set(u"z", qint64(5));
    b.set(u"m", true);
    EXPECT_EQ(a.encoded(), R"({"z":1,"a":2})");
    EXPECT_EQ(b.encoded(), R"({"z":5,"a":2,"m":true})");
    b.remove(u"z");
    EXPECT_EQ(b.encoded(), R"({"a":2,"m":true})");
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(JsonMap() == JsonMap(object("{}")));
    EXPECT_EQ(a.integerValue(u"a"), 2);
    EXPECT_EQ(a.numberValue(u"a"), 2.0);
    // A number is not taken as a flag, so 2 reads as false.
    EXPECT_FALSE(a.boolValue(u"a"));
}
