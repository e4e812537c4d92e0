/*
 * Keeps the signed-in account's picture from two sources: a cached copy in the local store, shown
 * first, and the service, asked afterwards. load names the account and starts the cache read;
 * refresh waits for that read before it starts or joins a fetch, so within one generation a cached
 * picture cannot replace a fetched one. The coroutines carry the generation they were started with
 * and compare it before they touch the picture, so clear need not stop them: outdated work runs on
 * and its result is dropped.
 */
#include "account/AccountAvatar.h"

#include "engine/AsyncTask.h"
#include "account/SavedAccountAvatar.h"
#include "account/ServiceAddress.h"
#include "account/ServiceHttpClient.h"
#include "account/ServiceJson.h"
#include "ink/PictureAllocation.h"
#include "model/FormatError.h"
#include "model/LocalStore.h"

#include <QCryptographicHash>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPointer>


#include <cmath>

namespace notes {

namespace {

// The reader's allocation limit in bytes (Qt's default of 256 MiB when it is switched off).
qint64 decodeLimitBytes() {
    const int megabytes = QImageReader::allocationLimit();
    // The cast comes before the multiplication: 2048 megabytes are 2,147,483,648 bytes, one more
    // than an int holds.
    return qint64(megabytes > 0 ? megabytes : 256) * 1024 * 1024;
}

}  // namespace

// The asynchronous steps; each belongs to the avatar (it stops where it waits when the
// avatar is gone).
struct AvatarSteps {
    static AsyncTask<void> readCache(AccountAvatar* self, QString key, int generation) {
        std::optional<QString> text;
        try {
            const QFuture<std::optional<QString>> reading = self->store_->readAccountAvatar(key);
            text = co_await reading;
        } catch (...) {
            co_return;
        }
        // No entry, broken JSON, a missing image, bad base64 and a picture that fails validation
        // all end the read quietly, with bytes_ unchanged and no signal sent. An image of null is
        // a valid entry: the account has no picture.
        if (!text)
            co_return;
        const std::optional<boost::json::object> cache = servicejson::parseObject(*text);
        if (!cache)
            co_return;
        const boost::json::value* image = servicejson::find(*cache, "image");
        if (!image || !(image->is_null() || image->is_string()))
            co_return;
        std::optional<QByteArray> bytes;
        if (image->is_string()) {
            const QByteArray base64 = servicejson::text(image->as_string()).toLatin1();
            const QByteArray::FromBase64Result decoded =
                QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                co_return;
            try {
                AccountAvatar::validate(*decoded);
            } catch (...) {
                co_return;
            }
            bytes = *decoded;
        }
        if (self->generation_ != generation)
            co_return;
        self->bytes_ = std::move(bytes);
        Q_EMIT self->changed();
    }

    static AsyncTask<void> fetch(AccountAvatar* self, QString token, QString key, int generation) {
        const auto client = std::make_unique<ServiceHttpClient>();
        try {
            const HttpHeaders headers{{"Authorization", "Bearer " + token.toUtf8()},
                                      {"Content-Type", "application/json"},
                                      {"Accept", "application/json"}};
            boost::json::object body;
            body["action"] = "get";
            const QFuture<HttpReply> posting = client->post(ServiceAddress::endpoint(QStringLiteral("profile.php")),
                                                            headers, servicejson::encode(body),
                                                            AccountAvatar::kTimeoutMs);
            const HttpReply answer = co_await posting;
            if (answer.status != 200)
                co_return;
            const std::optional<boost::json::object> reply = servicejson::parseObject(answer.body);
            const boost::json::object* profile = reply ? servicejson::objectMember(*reply, "profile") : nullptr;
            const boost::json::value* avatarUrl = profile ? servicejson::find(*profile, "avatar_url") : nullptr;
            // A profile without avatar_url tells nothing, so the old picture stays. Null or a
            // blank string means there is no picture, which is cached as a null image and empties
            // bytes_.
            if (!avatarUrl || !(avatarUrl->is_null() || avatarUrl->is_string()))
                co_return;
            const QString url = avatarUrl->is_string() ? servicejson::text(avatarUrl->as_string()).trimmed() : QString();

            std::optional<QByteArray> picture;
            if (!url.isEmpty()) {
                const std::optional<QUrl> address = SavedAccountAvatar::resolvePictureAddress(url);
                if (!address)
                    co_return;
                const QFuture<HttpReply> downloading =
                    client->get(*address, {{"Cache-Control", "no-cache"}}, AccountAvatar::kTimeoutMs,
                                AccountAvatar::kMaxBytes);
                const HttpReply download = co_await downloading;
                if (download.status != 200)
                    co_return;
                // An empty, oversized or undecodable download throws here, before the cache or
                // bytes_ is touched.
                AccountAvatar::validate(download.body);
                picture = download.body;
            }
            // Checked before the write, so that a replaced account's picture is not stored, and
            // again after it, since the account may change during that wait. The file then
            // remains, but under its own account's key.
            if (self->generation_ != generation)
                co_return;
            boost::json::object cache;
            cache["image"] = picture ? boost::json::value(servicejson::string(QString::fromLatin1(picture->toBase64())))
                                     : boost::json::value(nullptr);
            const QFuture<void> writing = self->store_->writeAccountAvatar(key, servicejson::encodeText(cache));
            co_await writing;
            if (self->generation_ != generation)
                co_return;
            self->bytes_ = std::move(picture);
            Q_EMIT self->changed();
        } catch (...) {
            // The picture and the cache stay as they were.
        }
    }

    // Counts a refresh as running from its start to its end.
    struct RefreshMark {
        // A count and not a flag, because refreshes overlap: one fetches while others have joined
        // it.
        explicit RefreshMark(AccountAvatar* avatar) : avatar(avatar) { ++avatar->refreshing_; }
        ~RefreshMark() {
            if (avatar)
                --avatar->refreshing_;
        }
        // The mark lives in the coroutine's frame; should the avatar be destroyed first, this
        // pointer is null and there is no count left to lower.
        QPointer<AccountAvatar> avatar;
    };

    static AsyncTask<void> refresh(AccountAvatar* self, std::optional<QString> publicId, std::optional<QString> token) {
        const RefreshMark mark(self);
        const QFuture<void> loading = self->load(publicId, token);
        co_await loading;
        // The account may have been cleared or replaced during the wait, and token_ then differs.
        // From here to the start of the fetch nothing waits, so the generation read below belongs
        // to this token.
        if (!token || token != self->token_ || !self->key_)
            co_return;
        // A later refresh waits for the download under way and leaves the reset of fetching_ to
        // the refresh that started it.
        if (self->fetching_) {
            const QFuture<void> joining = self->fetching_->subscribe();
            co_await joining;
            co_return;
        }
        const int generation = self->generation_;
        self->fetching_ = std::make_unique<SharedWait<void>>(fetch(self, *token, *self->key_, generation).future());
        const QFuture<void> fetching = self->fetching_->subscribe();
        try {
            co_await fetching;
        } catch (...) {
        }
        // After a clear, fetching_ is empty or already holds a newer account's fetch; resetting
        // that one would let a second download start beside it.
        if (self->generation_ == generation)
            self->fetching_.reset();
    }
};

AccountAvatar::AccountAvatar(QObject* parent) : AccountAvatar(std::make_unique<LocalStore>(), parent) {}

AccountAvatar::AccountAvatar(std::unique_ptr<LocalStore> store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {}

// Defined here because the header only declares LocalStore, and the unique_ptr needs the complete
// type to delete it.
AccountAvatar::~AccountAvatar() = default;

// True until the refresh that began the fetch resumes. clear makes it false at once, even while
// the outdated fetch still runs.
bool AccountAvatar::isFetching() const { return fetching_ != nullptr; }

// With a public id the key survives a change of token, so the cached picture is found again;
// without one, each token has a cache entry of its own.
std::optional<QString> AccountAvatar::cacheKey(const std::optional<QString>& publicId,
                                               const std::optional<QString>& token) {
    if (!token)
        return std::nullopt;
    const QByteArray source = (publicId ? *publicId : *token).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Sha256).toHex());
}

void AccountAvatar::validate(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        throw FormatError(QStringLiteral("Invalid avatar size"));
    allowPicturesWithinTheBound();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked for before any pixels are decoded, so the bounds below can refuse a huge
    // picture cheaply. A format that cannot tell its size is refused as well.
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        throw FormatError(QStringLiteral("Invalid avatar image"));
    // Keeps the proportions: 4000 by 3000 becomes 128 by 96. For 4000 by 10 the height rounds to 0
    // and is raised to 1, since an empty size could not be decoded to.
    const int height = std::max(1, int(std::lround(double(full.height()) * kValidationWidth / full.width())));
    // Only a decoder that scales while it decodes (JPEG) stays below the full size; any
    // other first decodes the whole frame, which must then fit the allocation limit too.
    const qint64 limit = decodeLimitBytes();
    const bool scalesWhileDecoding = reader.format() == "jpeg";
    // Counts four bytes a pixel. Under a limit of 256 MiB (268,435,456 bytes) a 10000 by 8000 PNG
    // needs 320,000,000 and is refused, while a JPEG of that size needs 128 * 102 * 4 = 52,224 and
    // passes. The first test stops narrow, tall pictures: 10 by 50000 would scale up to 128 by
    // 640000.
    if (qint64(kValidationWidth) * height * 4 > limit ||
        (!scalesWhileDecoding && qint64(full.width()) * full.height() * 4 > limit))
        throw FormatError(QStringLiteral("Invalid avatar image"));
    reader.setScaledSize(QSize(kValidationWidth, height));
    if (reader.read().isNull())
        throw FormatError(QStringLiteral("Invalid avatar image"));
}

QFuture<void> AccountAvatar::startCacheRead(const QString& key) {
    cacheLoad_ = std::make_unique<SharedWait<void>>(AvatarSteps::readCache(this, key, generation_).future());
    return cacheLoad_->subscribe();
}

QFuture<void> AccountAvatar::load(const std::optional<QString>& publicId, const std::optional<QString>& token) {
    const std::optional<QString> key = cacheKey(publicId, token);
    // The same account is not read twice: cacheLoad_ stays after the read has finished, so a later
    // caller gets its outcome. Signed out, there is no read to join. A new token counts as a
    // change even when the key is the same.
    if (key == key_ && token == token_)
        return cacheLoad_ ? cacheLoad_->subscribe() : readyFuture();
    // Has to come first: it empties key_ and token_ and raises the generation that the new read is
    // started with.
    clear();
    key_ = key;
    token_ = token;
    if (!key)
        return readyFuture();
    return startCacheRead(*key);
}

QFuture<void> AccountAvatar::refresh(const std::optional<QString>& publicId, const std::optional<QString>& token) {
    return AvatarSteps::refresh(this, publicId, token);
}

// Dropping the two waits does not strand their callers: the continuation watching each source
// shares the SharedWait's state, so futures already handed out still finish.
void AccountAvatar::clear() {
    ++generation_;
    token_.reset();
    key_.reset();
    fetching_.reset();
    cacheLoad_.reset();
    bytes_.reset();
    Q_EMIT changed();
}

}  // namespace notes
