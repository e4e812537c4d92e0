/*
 * Checks how pictures stored as base64 in comments are read and cached. The text is first decoded
 * strictly to bytes; the cache then turns it into a small image in the background, and callers ask
 * again until the entry is no longer pending. An entry ends as ready or broken.
 */
#include "editor/CommentImages.h"

#include "support/FlatPng.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace notes;

namespace {

QString pngBase64(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

}  // namespace

TEST(CommentImages, Base64IsReadStrictly) {
    EXPECT_EQ(commentImageBytes("aW1n"), QByteArray("img"));
    EXPECT_EQ(commentImageBytes("aW1nYQ=="), QByteArray("imga"));
    for (const char* bad : {"", "aW1n!", "aW 1n", "aW1nYQ=", "a"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(commentImageBytes(QString::fromLatin1(bad)));
    }
    // Kept out of the list above because that list goes through Latin-1, which has no such
    // character.
    EXPECT_FALSE(commentImageBytes(QStringLiteral("aW1nあ")));
}

TEST(CommentImages, DecodesBoundedAndMarksBrokenPictures) {
    CommentImageCache cache;
    const QString wide = pngBase64(QSize(1200, 60));
    const QString huge = QString::fromLatin1(testing_support::flatPng(20000, 20000, 8, 0).toBase64());
    // The PNG signature and header chunk take the first 33 bytes, so the size can still be read
    // but the pixel data is cut short.
    const QString truncated = QString::fromLatin1(testing_support::flatPng(300, 300, 8, 0).left(60).toBase64());
    EXPECT_EQ(cache.image("not base64!").state, CommentImageCache::State::broken);
    // Decoded off the caller's thread: pending at first, unless the decode was done by then.
    EXPECT_NE(cache.image(wide).state, CommentImageCache::State::broken);
    cache.image(huge);
    cache.image(truncated);
    // Asking again is how progress is seen; the long limit leaves room for the huge picture.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        return cache.image(wide).state != CommentImageCache::State::pending &&
               cache.image(huge).state != CommentImageCache::State::pending &&
               cache.image(truncated).state != CommentImageCache::State::pending;
    }, 60000));
    const CommentImageCache::Entry decoded = cache.image(wide);
    ASSERT_EQ(decoded.state, CommentImageCache::State::ready);
    // Scaled down by 5 to a width of 240, with the proportions kept: 60 / 5 = 12.
    EXPECT_EQ(decoded.image.width(), 240);
    EXPECT_EQ(decoded.image.height(), 12);
    const CommentImageCache::Entry big = cache.image(huge);
    // The huge picture may also be refused; what matters is that it never comes back at full size.
    if (big.state == CommentImageCache::State::ready) {
        EXPECT_LE(big.image.width(), 240);
    }
    EXPECT_EQ(cache.image(truncated).state, CommentImageCache::State::broken);
    cache.keepOnly({wide});
    EXPECT_EQ(cache.size(), 1);
}
