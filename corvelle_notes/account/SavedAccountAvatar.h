#pragma once

#include <QString>
#include <QUrl>
#include <boost/json/object.hpp>

#include <optional>

namespace notes {

// The small round picture of one saved account (the account switcher, the logout card):
// the signed-in account's own picture when it has one, else the saved profile's
// "avatar_url", else a placeholder.
class SavedAccountAvatar {
public:
    // Where a picture address of the service leads: the text trimmed and resolved against
    // the service's base address (a relative address stays on the service's host). None
    // for an empty text and for a result the service clients may not request: anything
    // but https with a host, or an address with user information.
    static std::optional<QUrl> resolvePictureAddress(const QString& text);

    // The address to load for a saved account (one entry of NotesAccount::savedAccounts),
    // from its "avatar_url" converted to text; none when there is nothing usable.
    static std::optional<QUrl> pictureAddress(const boost::json::object& account);

    // True when the circle shows the session's own picture instead: the account is the
    // signed-in one and its picture is held.
    static bool showsSessionPicture(const boost::json::object& account);
};

}  // namespace notes
