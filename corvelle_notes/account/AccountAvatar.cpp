#include "account/AccountAvatar.h"

#include "account/AsyncTask.h"

#include <openssl/evp.h>

namespace notes {

AccountAvatar::AccountAvatar(QObject* parent) : QObject(parent) {}

std::optional<QString> AccountAvatar::cacheKey(const std::optional<QString>& publicId,
                                               const std::optional<QString>& token) {
    if (!token)
        return std::nullopt;
    const QByteArray source = (publicId ? *publicId : *token).toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(source.constData(), size_t(source.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QFuture<void> AccountAvatar::load(const std::optional<QString>& publicId, const std::optional<QString>& token) {
    const std::optional<QString> key = cacheKey(publicId, token);
    if (key == key_ && token == token_)
        return readyFuture();
    clear();
    key_ = key;
    token_ = token;
    return readyFuture();
}

QFuture<void> AccountAvatar::refresh(const std::optional<QString>& publicId, const std::optional<QString>& token) {
    return load(publicId, token);
}

void AccountAvatar::clear() {
    ++generation_;
    token_.reset();
    key_.reset();
    bytes_.reset();
    Q_EMIT changed();
}

}  // namespace notes
