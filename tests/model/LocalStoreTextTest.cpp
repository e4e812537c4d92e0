/*
 * Checks the text rules under the file store without running a store: which bytes count as UTF-8,
 * how revision tokens are formed and found in a notebook's text, and how a stored page gets its
 * images back. The cases are independent and work on values in memory only.
 */
#include "model/LocalStoreFiles.h"
#include "model/PageUpdateFolder.h"
#include "model/RevisionToken.h"

#include "LocalStoreTestData.h"

#include <gtest/gtest.h>

using namespace store_testing;
namespace token = notes::revision_token;

TEST(LocalStoreText, Utf8IsCheckedStrictly) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool valid;
    };
    // The rejected cases sit at the edges of the encoding. Both overlong forms would decode to
    // "/", ED A0 80 to the surrogate U+D800, and F4 90 80 80 to U+110000, one past the highest
    // code point. A byte-order mark is accepted.
    const Case cases[] = {
        {"ascii", "{\"a\":1}", true},
        {"japanese", "ノート", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"highest", "\xF4\x8F\xBF\xBF", true},
        {"byte-order mark", "\xEF\xBB\xBF{}", true},
        {"lone continuation", "\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "\xE3\x83", false},
        {"ff", "\xFF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notes::store_files::isValidUtf8(c.bytes), c.valid) << c.name;
}

TEST(LocalStoreText, TokensAreDigitsHyphenDigits) {
    EXPECT_EQ(token::make(1700000000000001, 0), QStringLiteral("1700000000000001-0"));
    for (const char* good : {"0-0", "12-345"})
        EXPECT_TRUE(token::isSafe(QString::fromLatin1(good))) << good;
    // The last entry starts with a full-width digit, so only ASCII digits may pass.
    for (const char* bad : {"", "-", "1-", "-1", "1-2-3", "a-1", "1-2 ", "../1-2", "１-2"})
        EXPECT_FALSE(token::isSafe(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(token::prefixNotebookText(QStringLiteral("5-1"), "{\"schema\":1}"),
              QByteArray("{\"_localRevision\":\"5-1\",\"schema\":1}"));
    EXPECT_EQ(token::ofNotebookText("{\"_localRevision\":\"5-1\",\"schema\":1}"), QStringLiteral("5-1"));
    // The closing quote is missing, so the token is not taken and the "legacy" fallback is
    // returned.
    EXPECT_EQ(token::ofNotebookText("{\"_localRevision\":\"5-1"), QStringLiteral("legacy"));
}

TEST(LocalStoreText, StoredImagesComeFromTheAssetsThenTheBasePage) {
    json::object base = pageMap("p", {"kept", "replaced"});
    base["image"] = "QkFTRQ==";
    json::array& baseTexts = base["texts"].as_array();
    baseTexts[0].as_object()["photo"] = "T0xE";
    baseTexts[1].as_object()["photo"] = "T0xEMg==";
    json::object stored = pageMap("p", {"kept", "replaced", "added"});

    // The image was removed since the base; the second photo was replaced.
    const json::object assets{{"image", nullptr}, {"text:p-t1", "TkVX"}};
    // An entry in the assets wins even when it is null, so the base image does not come back. Text
    // photos are keyed "text:" plus the text's id.
    const json::object merged = notes::mergeStoredPage(base, stored, assets);
    EXPECT_TRUE(merged.at("image").is_null());
    const json::array& texts = merged.at("texts").as_array();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].at("photo").as_string(), "T0xE");
    EXPECT_EQ(texts[1].at("photo").as_string(), "TkVX");
    EXPECT_TRUE(texts[2].at("photo").is_null());
    EXPECT_EQ(texts[2].at("text").as_string(), "added");

    // With no asset entry at all, the base page's image is kept.
    const json::object unchanged = notes::mergeStoredPage(base, stored, json::object());
    EXPECT_EQ(unchanged.at("image").as_string(), "QkFTRQ==");
}
