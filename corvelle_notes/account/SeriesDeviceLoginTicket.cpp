/*
 * Turns a device-login link into a request id and scan token, or into nothing. Both public
 * functions go through parseLink, which checks the address, reads the two values from the place
 * its form of link keeps them, and notes whether the link is meant for this application. parse
 * ignores that mark, and notesDeviceLoginTicket requires it.
 */
#include "account/SeriesDeviceLoginTicket.h"

#include "account/ServiceAddress.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace notes {

namespace {

const QString kNotesPath = QStringLiteral("/device-login/notes/");
const QString kSharedPath = QStringLiteral("/device-login/");

QString hostOfService(const QString& serviceHost) {
    return serviceHost.isEmpty() ? ServiceAddress::base().host() : serviceHost;
}

bool isServiceHttps(const QUrl& url, const QString& serviceHost) {
    return url.scheme() == QLatin1String("https") &&
           url.host().compare(hostOfService(serviceHost), Qt::CaseInsensitive) == 0;
}

// The fragment read as a query string, percent-escapes decoded.
QUrlQuery fragmentQuery(const QUrl& url) { return QUrlQuery(url.fragment(QUrl::FullyEncoded)); }

QString queryValue(const QUrlQuery& query, const QString& key) {
    // Decoding comes after the query is split, so an escaped "&" (%26) stays inside its value. A
    // missing key gives an empty text.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

}  // namespace

bool SeriesDeviceLoginTicket::isTicketValue(const QString& value) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return pattern.match(value).hasMatch();
}

namespace {

// A ticket and whether its link is meant for this application (see notesDeviceLoginTicket).
struct ParsedLink {
    SeriesDeviceLoginTicket ticket;
    bool forNotes = false;
};

std::optional<ParsedLink> parseLink(const QString& link, const QString& serviceHost) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    if (!url.userInfo().isEmpty())
        return std::nullopt;
    // QUrl gives -1 when the link names no port. This holds for the application schemes too, so a
    // link with port 8443 is refused in every form.
    if (url.port() != -1 && url.port() != 443)
        return std::nullopt;

    QString id;
    QString ticket;
    bool forNotes = false;
    const QString path = url.path(QUrl::FullyDecoded);
    // The whole path must match, with its trailing slash: "/device-login" falls through to the
    // refusal below.
    if (isServiceHttps(url, serviceHost) && (path == kSharedPath || path == kNotesPath)) {
        const QUrlQuery fragment = fragmentQuery(url);
        id = queryValue(fragment, QStringLiteral("id"));
        ticket = queryValue(fragment, QStringLiteral("ticket"));
        // The notes path is enough by itself; the shared path needs client=notes in the fragment.
        forNotes = path == kNotesPath || queryValue(fragment, QStringLiteral("client")) == QLatin1String("notes");
    } else if ((url.scheme() == QLatin1String("corvelle") || url.scheme() == QLatin1String("corvellenotes")) &&
               url.host() == QLatin1String("device-login")) {
        // Every segment counts, an empty one after a trailing slash too.
        const QString segmentPath = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
        // "/abc" gives one segment, "/abc/" gives "abc" and an empty one and is refused, and an
        // empty path gives none and is refused too.
        const QStringList segments = segmentPath.isEmpty() ? QStringList() : segmentPath.split(QLatin1Char('/'));
        if (segments.size() != 1)
            return std::nullopt;
        id = segments.first();
        ticket = queryValue(QUrlQuery(url), QStringLiteral("ticket"));
        forNotes = url.scheme() == QLatin1String("corvellenotes");
    } else {
        return std::nullopt;
    }
    // Both forms meet here, so an absent id or ticket, read as empty text, is refused in the same
    // way.
    if (!SeriesDeviceLoginTicket::isTicketValue(id) || !SeriesDeviceLoginTicket::isTicketValue(ticket))
        return std::nullopt;
    return ParsedLink{SeriesDeviceLoginTicket{id, ticket}, forNotes};
}

}  // namespace

std::optional<SeriesDeviceLoginTicket> SeriesDeviceLoginTicket::parse(const QString& link,
                                                                      const QString& serviceHost) {
    auto parsed = parseLink(link, serviceHost);
    if (!parsed)
        return std::nullopt;
    return std::move(parsed->ticket);
}

std::optional<SeriesDeviceLoginTicket> notesDeviceLoginTicket(const QString& link, const QString& serviceHost) {
    auto parsed = parseLink(link, serviceHost);
    // A "corvelle" link can hold a valid ticket and still give nothing here, since only parse
    // accepts it.
    if (!parsed || !parsed->forNotes)
        return std::nullopt;
    return std::move(parsed->ticket);
}

}  // namespace notes
