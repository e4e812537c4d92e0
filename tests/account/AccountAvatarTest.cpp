/*
 * Checks how the signed-in account's picture is fetched, validated, cached, kept or removed, with
 * a local HTTP server as the service and a real store that counts its calls. The fixture serves a
 * valid picture at /pic.png; a test then routes the profile answer that points to it, refreshes,
 * and compares the bytes shown with the cache file. Most of the failure cases start from a picture
 * already shown, so that keeping it can be told from having none. The last test covers a separate
 * piece, the addresses accepted for saved accounts' pictures.
 */
#include "AccountFixture.h"

#include "account/AccountAvatar.h"
#include "account/SavedAccountAvatar.h"
#include "model/LocalStore.h"
#include "support/FlatPng.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>

using namespace account_testing;
using notes::AccountAvatar;
using notes::SavedAccountAvatar;

namespace {

QByteArray pngPicture(int width = 300, int height = 200) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A decodable picture of exactly `size` bytes: a PNG followed by padding the reader
// skips.
QByteArray pictureOfSize(qint64 size) {
    // `size` has to be at least the length of this PNG: a smaller one gives a negative padding
    // count, which appends nothing and leaves the PNG whole.
    QByteArray bytes = pngPicture();
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// The application-support store, counting what the avatar reads and writes.
class CountingStore : public notes::LocalStore {
public:
    // Counts the call and then lets the real store do the work, so tests can check the file as
    // well as the number of accesses.
    QFuture<std::optional<QString>> readAccountAvatar(const QString& key) override {
        ++reads;
        return LocalStore::readAccountAvatar(key);
    }
    QFuture<void> writeAccountAvatar(const QString& key, const QString& text) override {
        ++writes;
        return LocalStore::writeAccountAvatar(key, text);
    }
    int reads = 0;
    int writes = 0;
};

// Takes any JSON value, so a case can send a number or null where the service would send a string.
QByteArray profileReply(const boost::json::value& avatarUrl) {
    boost::json::object profile = profileOf("u1", "Aki");
    profile["avatar_url"] = avatarUrl;
    return json(boost::json::object{{"profile", profile}});
}

}  // namespace

class Avatar : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The avatar owns the store; the plain pointer kept here is valid just as long as the
        // avatar lives.
        auto owned = std::make_unique<CountingStore>();
        store = owned.get();
        avatar = std::make_unique<AccountAvatar>(std::move(owned));
        key = *AccountAvatar::cacheKey(QStringLiteral("u1"), QStringLiteral("t1"));
        server.route(QStringLiteral("/pic.png"), HttpResponse::text(200, picture, "image/png"));
    }
    void TearDown() override {
        // The avatar goes before the base class settles the service and resets the account state.
        // `store` dangles from here on.
        avatar.reset();
        AccountTest::TearDown();
    }

    QString cachePath() const {
        return store->supportFolder() + QLatin1Char('/') + notes::LocalStore::accountAvatarFileName(key);
    }
    // A missing cache file reads as empty text, which is how a test sees that nothing was written.
    QByteArray cacheText() const {
        QFile file(cachePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Goes through the counting store, so it raises `writes` too.
    void writeCache(const QByteArray& text) {
        resultOf(store->writeAccountAvatar(key, QString::fromUtf8(text)));
    }
    void refresh() { resultOf(avatar->refresh(QStringLiteral("u1"), QStringLiteral("t1"))); }
    // Shows `picture` through a fetch, as the starting state of a case.
    void fetchPicture() {
        server.route(QStringLiteral("/api/profile.php"), HttpResponse::json(200, profileReply("/pic.png")));
        refresh();
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_EQ(avatar->bytes(), picture);
    }

    QByteArray picture = pngPicture();
    CountingStore* store = nullptr;
    std::unique_ptr<AccountAvatar> avatar;
    QString key;
};

TEST_F(Avatar, SignedOutThereIsNoKeyNoReadAndNoFetch) {
    // A missing token stands for being signed out, even though an account id is given.
    resultOf(avatar->refresh(QStringLiteral("u1"), std::nullopt));
    EXPECT_FALSE(avatar->key());
    EXPECT_EQ(store->reads, 0);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(Avatar, FetchesValidatesCachesAndShowsThePicture) {
    fetchPicture();
    const auto requests = server.requests(QStringLiteral("/api/profile.php"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer t1");
    EXPECT_EQ(parse(requests[0].body), (boost::json::object{{"action", "get"}}));
    ASSERT_EQ(server.requestCount(QStringLiteral("/pic.png")), 1);
    // Asks caches on the way to check with the server before they answer with a stored copy.
    EXPECT_EQ(server.requests(QStringLiteral("/pic.png"))[0].header("Cache-Control"), "no-cache");
    EXPECT_EQ(parse(cacheText()).at("image").as_string(), picture.toBase64().toStdString());

    // A new instance shows the cached copy before any fetch.
    server.clearRequests();
    // A plain store in the same support folder finds the file written above, while the new avatar
    // itself has nothing in memory. With the request log cleared, the zero below shows that the
    // picture came from disk.
    AccountAvatar later(std::make_unique<notes::LocalStore>());
    resultOf(later.load(QStringLiteral("u1"), QStringLiteral("t1")));
    EXPECT_EQ(later.bytes(), picture);
    EXPECT_EQ(server.requestCount(), 0);
}

// An answer that is broken, has no picture field or gives an address that is refused leaves the
// picture alone; null or blank text says there is none and removes it.
TEST_F(Avatar, WhatTheProfileSaysAboutThePicture) {
    const struct {
        const char* name;
        HttpResponse reply;
        bool kept;  // otherwise removed and cached as {"image": null}
    } cases[] = {
        {"no avatar_url", HttpResponse::json(200, json(boost::json::object{{"profile", profileOf("u1", "Aki")}})), true},
        {"not JSON", HttpResponse::text(200, "<html>"), true},
        {"no profile", HttpResponse::json(200, "{\"ok\":true}"), true},
        {"number", HttpResponse::json(200, profileReply(12)), true},
        {"status 500", HttpResponse::json(500, profileReply(nullptr)), true},
        {"http elsewhere", HttpResponse::json(200, profileReply("http://example.com/pic.png")), true},
        {"user information", HttpResponse::json(200, profileReply(boost::json::string(
                                                         server.baseUrl().toString().replace("://", "://me:pw@").toStdString() + "/pic.png"))), true},
        {"null", HttpResponse::json(200, profileReply(nullptr)), false},
        {"blank", HttpResponse::json(200, profileReply("   ")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores a shown and cached picture, since a preceding case may have removed it.
        fetchPicture();
        const QByteArray cached = cacheText();
        // Forgets the picture request made by fetchPicture(), so the count below covers this
        // case's refresh alone.
        server.clearRequests();
        server.route(QStringLiteral("/api/profile.php"), c.reply);
        refresh();
        if (c.kept) {
            EXPECT_EQ(avatar->bytes(), picture);
            EXPECT_EQ(cacheText(), cached);
            EXPECT_EQ(server.requestCount(QStringLiteral("/pic.png")), 0);
        } else {
            EXPECT_FALSE(avatar->bytes());
            // The removal is itself cached, as an explicit null in place of the old image.
            EXPECT_EQ(parse(cacheText()), (boost::json::object{{"image", nullptr}}));
        }
    }
}

TEST_F(Avatar, APictureMayHoldUpToEightMebibytes) {
    // The limit is inclusive: kMaxBytes passes, and kMaxBytes + 1 is refused below along with
    // empty and undecodable data.
    EXPECT_NO_THROW(AccountAvatar::validate(pictureOfSize(AccountAvatar::kMaxBytes)));
    for (const QByteArray& refused : {QByteArray(), pictureOfSize(AccountAvatar::kMaxBytes + 1), QByteArray("not a picture")}) {
        EXPECT_THROW(AccountAvatar::validate(refused), notes::FormatError);
    }

    // Through the fetch: the largest is shown, one byte more leaves everything as it was.
    const QByteArray largest = pictureOfSize(AccountAvatar::kMaxBytes);
    server.route(QStringLiteral("/big.png"), HttpResponse::text(200, largest, "image/png"));
    server.route(QStringLiteral("/api/profile.php"), HttpResponse::json(200, profileReply("/big.png")));
    refresh();
    EXPECT_EQ(avatar->bytes(), largest);

    for (const QByteArray& body : {pictureOfSize(AccountAvatar::kMaxBytes + 1), QByteArray()}) {
        SCOPED_TRACE(body.size());
        // Taken before the refresh, because the successful fetch above has already written to the
        // store.
        const int writes = store->writes;
        server.route(QStringLiteral("/big.png"), HttpResponse::text(200, body, "image/png"));
        refresh();
        EXPECT_EQ(avatar->bytes(), largest);
        EXPECT_EQ(store->writes, writes);
    }
}

// A 16-bit picture whose full frame (8 bytes a pixel) is over the image readers' own
// default allocation limit is read like any other: the decoder reads it whole before it
// scales it down.
TEST(AvatarPicture, ADeepPictureLargerThanTheReadersDefaultLimitIsShown) {
    // 4200 x 4100 pixels at 8 bytes each make 137,760,000 bytes, about 131 MiB, once decoded.
    const QByteArray deep = testing_support::flatPng(4200, 4100, 16, 6);
    // The compressed file has to stay within the byte limit, or validate() could refuse it for its
    // size and the test would say nothing about decoding.
    ASSERT_LE(deep.size(), AccountAvatar::kMaxBytes);
    EXPECT_NO_THROW(AccountAvatar::validate(deep));
}

TEST_F(Avatar, ABrokenCacheFileIsIgnored) {
    // Three depths of damage: text that is no JSON, JSON whose image is no base64, and valid
    // base64 of bytes that are no picture.
    for (const QByteArray& text : {QByteArray("{nope"), QByteArray("{\"image\":\"@@not base64@@\"}"),
                                   QByteArray("{\"image\":\"") + QByteArray("garbage").toBase64() + "\"}"}) {
        SCOPED_TRACE(text.constData());
        writeCache(text);
        AccountAvatar fresh(std::make_unique<notes::LocalStore>());
        resultOf(fresh.load(QStringLiteral("u1"), QStringLiteral("t1")));
        EXPECT_FALSE(fresh.bytes());
        // The key is set although the cache was unusable, so the instance still belongs to this
        // account.
        EXPECT_EQ(fresh.key(), key);
    }
}

TEST_F(Avatar, LoggingOutDuringAFetchShowsAndWritesNothing) {
    HttpResponse held = HttpResponse::text(200, picture, "image/png");
    // The server holds this answer back until releaseHeld(), which keeps the fetch open while the
    // test logs out.
    held.hold = true;
    server.route(QStringLiteral("/pic.png"), held);
    server.route(QStringLiteral("/api/profile.php"), HttpResponse::json(200, profileReply("/pic.png")));
    QFuture<void> refreshing = avatar->refresh(QStringLiteral("u1"), QStringLiteral("t1"));
    // One held answer means that the profile has been read and the picture request is waiting, so
    // clear() falls in the middle of the fetch.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    // A second refresh for the same token joins the running fetch.
    QFuture<void> joining = avatar->refresh(QStringLiteral("u1"), QStringLiteral("t1"));
    const int generation = avatar->generation();
    avatar->clear();
    server.releaseHeld();
    resultOf(refreshing);
    resultOf(joining);
    // Runs whatever the released answer may still have queued, so a late show or write would be
    // seen by the checks below.
    testing_support::drainPostedEvents();
    // One step comes from clear(); the late answer must not add another.
    EXPECT_EQ(avatar->generation(), generation + 1);
    EXPECT_FALSE(avatar->bytes());
    EXPECT_EQ(store->writes, 0);
    EXPECT_TRUE(cacheText().isEmpty());
    // A single profile request shows that the second refresh started no fetch of its own.
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/profile.php")), 1);
}

TEST_F(Avatar, SavedAccountPictureAddresses) {
    const QString base = server.baseUrl().toString();
    const struct {
        boost::json::value url;
        const char* expected;  // nullptr: the placeholder
    } cases[] = {
        {"/avatars/a.png", "/avatars/a.png"},
        {"  https://cdn.example/a.png  ", "https://cdn.example/a.png"},
        {"https://me@cdn.example/a.png", nullptr},
        {"https://me:pw@cdn.example/a.png", nullptr},
        {"http://example.com/a.png", nullptr},
        {"ftp://cdn.example/a.png", nullptr},
        {"   ", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(boost::json::serialize(c.url));
        boost::json::object account{{"public_id", "u2"}, {"avatar_url", c.url}};
        // Blanks around an address are trimmed, and user information, plain http to another host
        // and other schemes give no address.
        const std::optional<QUrl> address = SavedAccountAvatar::pictureAddress(account);
        if (!c.expected) {
            EXPECT_FALSE(address);
            continue;
        }
        ASSERT_TRUE(address);
        const QString expected = QString::fromUtf8(c.expected);
        // A path is expected on the service's base address, so "/avatars/a.png" becomes base +
        // "/avatars/a.png"; a full https address is expected as it stands.
        EXPECT_EQ(address->toString(), expected.startsWith(QLatin1Char('/')) ? base + expected : expected);
    }
}
