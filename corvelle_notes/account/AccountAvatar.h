#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace notes {

// The picture of the signed-in account (one instance, NotesAccount::avatar()).
//
// So far it follows the session's account and its generation (every clear drops what was
// under way) and holds no picture: the cache file and the fetch from the profile's
// "avatar_url" come with the account pictures.
class AccountAvatar : public QObject {
    Q_OBJECT
public:
    explicit AccountAvatar(QObject* parent = nullptr);

    // Shows the cached picture of this account.
    QFuture<void> load(const std::optional<QString>& publicId, const std::optional<QString>& token);
    // load, then fetches the current picture from the service.
    QFuture<void> refresh(const std::optional<QString>& publicId, const std::optional<QString>& token);
    // Forgets the picture at once.
    void clear();

    const std::optional<QByteArray>& bytes() const { return bytes_; }
    const std::optional<QString>& key() const { return key_; }
    const std::optional<QString>& token() const { return token_; }
    int generation() const { return generation_; }

    // The lower-case hexadecimal SHA-256 of the public id, or of the token when there is
    // no public id; none while signed out.
    static std::optional<QString> cacheKey(const std::optional<QString>& publicId, const std::optional<QString>& token);

Q_SIGNALS:
    void changed();

private:
    std::optional<QByteArray> bytes_;
    std::optional<QString> key_;
    std::optional<QString> token_;
    int generation_ = 0;
};

}  // namespace notes
