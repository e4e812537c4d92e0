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
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

}  // namespace

bool SeriesDeviceLoginTicket::isTicketValue(const QString& value) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return pattern.match(value).hasMatch();
}

std::optional<SeriesDeviceLoginTicket> SeriesDeviceLoginTicket::parse(const QString& link,
                                                                      const QString& serviceHost) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    if (!url.userInfo().isEmpty())
        return std::nullopt;
    if (url.port() != -1 && url.port() != 443)
        return std::nullopt;

    QString id;
    QString ticket;
    const QString path = url.path(QUrl::FullyDecoded);
    if (isServiceHttps(url, serviceHost) && (path == kSharedPath || path == kNotesPath)) {
        const QUrlQuery fragment = fragmentQuery(url);
        id = queryValue(fragment, QStringLiteral("id"));
        ticket = queryValue(fragment, QStringLiteral("ticket"));
    } else if ((url.scheme() == QLatin1String("corvelle") || url.scheme() == QLatin1String("corvellenotes")) &&
               url.host() == QLatin1String("device-login")) {
        // Every segment counts, an empty one after a trailing slash too.
        const QString segmentPath = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
        const QStringList segments = segmentPath.isEmpty() ? QStringList() : segmentPath.split(QLatin1Char('/'));
        if (segments.size() != 1)
            return std::nullopt;
        id = segments.first();
        ticket = queryValue(QUrlQuery(url), QStringLiteral("ticket"));
    } else {
        return std::nullopt;
    }
    if (!isTicketValue(id) || !isTicketValue(ticket))
        return std::nullopt;
    return SeriesDeviceLoginTicket{id, ticket};
}

std::optional<SeriesDeviceLoginTicket> notesDeviceLoginTicket(const QString& link, const QString& serviceHost) {
    auto ticket = SeriesDeviceLoginTicket::parse(link, serviceHost);
    if (!ticket)
        return std::nullopt;
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (url.scheme() == QLatin1String("https")) {
        const QString path = url.path(QUrl::FullyDecoded);
        if (path == kNotesPath)
            return ticket;
        if (path == kSharedPath && queryValue(fragmentQuery(url), QStringLiteral("client")) == QLatin1String("notes"))
            return ticket;
        return std::nullopt;
    }
    if (url.scheme() == QLatin1String("corvellenotes") && url.host() == QLatin1String("device-login"))
        return ticket;
    return std::nullopt;
}

}  // namespace notes
