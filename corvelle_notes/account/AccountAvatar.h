#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "engine/Futures.h"

namespace notes {

class LocalStore;

// The picture of the signed-in account (one instance, NotesAccount::avatar()).
//
// It shows the cached copy of the account's picture at once ("notes_avatar_<key>.json",
// {"image": base64 or null}), fetches the current picture from the profile's
// "avatar_url" in the background, validates every picture before it is shown or stored,
// and drops whatever a load or fetch brings once the account was replaced meanwhile:
// every clear raises the generation, and work started under an older one is neither
// shown nor written.
class AccountAvatar : public QObject {
    Q_OBJECT
public:
    // The largest picture kept, in bytes (8 MiB).
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    // The width the validation decodes to.
    static constexpr int kValidationWidth = 128;
    // The time-out of the profile request and of the picture download.
    static constexpr qint64 kTimeoutMs = 15'000;

    explicit AccountAvatar(QObject* parent = nullptr);
    // With a store of the caller's (tests count its reads and writes).
    explicit AccountAvatar(std::unique_ptr<LocalStore> store, QObject* parent = nullptr);
    ~AccountAvatar() override;

    // Shows the cached picture of this account.
    QFuture<void> load(const std::optional<QString>& publicId, const std::optional<QString>& token);
    // load, then fetches the current picture from the service; a second call for the same
    // token joins the fetch under way. Never fails.
    QFuture<void> refresh(const std::optional<QString>& publicId, const std::optional<QString>& token);
    // Forgets the picture at once.
    void clear();

    const std::optional<QByteArray>& bytes() const { return bytes_; }
    const std::optional<QString>& key() const { return key_; }
    const std::optional<QString>& token() const { return token_; }
    int generation() const { return generation_; }
    bool isFetching() const;
    // A refresh is under way (its cache read or its fetch).
    bool isRefreshing() const { return refreshing_ > 0; }

    // The lower-case hexadecimal SHA-256 of the public id, or of the token when there is
    // no public id; none while signed out.
    static std::optional<QString> cacheKey(const std::optional<QString>& publicId, const std::optional<QString>& token);

    // A picture may be shown: 1 to kMaxBytes bytes whose first frame decodes at a width
    // of kValidationWidth pixels within the image reader's allocation limit. Fails with a
    // FormatError ("Invalid avatar size", "Invalid avatar image") otherwise.
    static void validate(const QByteArray& bytes);

Q_SIGNALS:
    void changed();

private:
    friend struct AvatarSteps;
    QFuture<void> startCacheRead(const QString& key);

    std::unique_ptr<LocalStore> store_;
    std::optional<QByteArray> bytes_;
    std::optional<QString> key_;
    std::optional<QString> token_;
    int generation_ = 0;
    int refreshing_ = 0;
    std::unique_ptr<engine::SharedWait<void>> fetching_;
    std::unique_ptr<engine::SharedWait<void>> cacheLoad_;
};

}  // namespace notes
