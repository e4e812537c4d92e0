#pragma once

// Device-login tickets: the request id and scan token that a device-login link names.
//
// Three forms of link carry one: an https link on the service host under
// "/device-login/notes/" or "/device-login/" with the ticket in the fragment read as a
// query string ("id", "ticket"; the second form also names its "client"), and a
// "corvellenotes" or "corvelle" link to the host "device-login" whose one path segment
// is the request id and whose query parameter "ticket" is the scan token.

#include <QString>
#include <QUrl>

#include <optional>

namespace notes {

struct SeriesDeviceLoginTicket {
    QString requestId;
    QString scanToken;

    bool operator==(const SeriesDeviceLoginTicket&) const = default;

    // Both values are exactly 43 characters of the URL-safe base64 alphabet.
    static bool isTicketValue(const QString& value);

    // The ticket a link names, or nothing (never fails). Links with user information or
    // an explicit port other than 443 are refused. `serviceHost` is the host of the
    // service's base address; empty takes the build setting.
    static std::optional<SeriesDeviceLoginTicket> parse(const QString& link, const QString& serviceHost = {});
};

// The application's filter over parse: only links meant for this application are
// accepted: https "/device-login/notes/", https "/device-login/" whose fragment says
// client=notes, and "corvellenotes://device-login/<id>?ticket=...".
std::optional<SeriesDeviceLoginTicket> notesDeviceLoginTicket(const QString& link, const QString& serviceHost = {});

}  // namespace notes
