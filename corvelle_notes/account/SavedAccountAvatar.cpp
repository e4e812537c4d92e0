/*
 * Decides which picture stands for a saved account: pictureAddress reads the address from the
 * profile and passes it through resolvePictureAddress, while showsSessionPicture tells whether the
 * session's own picture applies.
 */
#include "account/SavedAccountAvatar.h"

#include "account/AccountAvatar.h"
#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account/ServiceJson.h"

namespace notes {

std::optional<QUrl> SavedAccountAvatar::resolvePictureAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl relative(trimmed, QUrl::StrictMode);
    if (!relative.isValid() || !relative.userInfo().isEmpty())
        return std::nullopt;
    // A text that names its own host replaces the service's, so the checks are repeated on the
    // result.
    const QUrl resolved = ServiceAddress::base().resolved(relative);
    // isAllowed asks for https with a host and no user information (http only on a
    // loopback host while a test plays the service).
    if (!resolved.isValid() || !resolved.userInfo().isEmpty() || !ServiceAddress::isAllowed(resolved))
        return std::nullopt;
    return resolved;
}

std::optional<QUrl> SavedAccountAvatar::pictureAddress(const boost::json::object& account) {
    const std::optional<QString> text = servicejson::memberAsText(account, "avatar_url");
    return text ? resolvePictureAddress(*text) : std::nullopt;
}

bool SavedAccountAvatar::showsSessionPicture(const boost::json::object& account) {
    const std::optional<QString> id = servicejson::memberAsText(account, "public_id");
    // The id must be present first; otherwise two missing ids would compare equal while signed
    // out.
    return id && id == NotesAccount::publicId() && NotesAccount::avatar().bytes().has_value();
}

}  // namespace notes
