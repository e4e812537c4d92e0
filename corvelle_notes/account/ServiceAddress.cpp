/*
 * Holds the service's base address and decides which addresses may be requested. base() prefers
 * the address set for tests over the build setting, endpoint() builds on it, and isAllowed()
 * consults the test address to decide whether plain http on a loopback host is acceptable.
 */
#include "account/ServiceAddress.h"

#include "account/ServiceHttpClient.h"

#include <QHostAddress>

#include <optional>
#include <stdexcept>

#ifndef QV_SERVICE_BASE_URL
#error "QV_SERVICE_BASE_URL must be set by the build"
#endif

namespace notes {

namespace {

// Empty means the build setting applies. As a local static it exists from its first use, whatever
// the order of static initialisation.
std::optional<QUrl>& testBase() {
    static std::optional<QUrl> base;
    return base;
}

QUrl withoutTrailingSlash(QUrl url) {
    QString path = url.path();
    // Removes repeated slashes too: "/app//" becomes "/app" and "/" becomes empty, so that adding
    // "/api/" gives no double slash.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    return url;
}

bool isHttpsOrigin(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

}  // namespace

QUrl ServiceAddress::base() {
    if (testBase())
        return *testBase();
    static const QUrl built = withoutTrailingSlash(QUrl(QStringLiteral(QV_SERVICE_BASE_URL)));
    return built;
}

QUrl ServiceAddress::endpoint(const QString& name) {
    const QUrl address = base();
    // The build setting is not checked when it is read, so an unusable one is caught here.
    // isAllowed accepts a query or fragment, hence the two extra tests.
    if (!isAllowed(address) || address.hasQuery() || address.hasFragment())
        throw HttpFailure(HttpFailure::Kind::Refused, QStringLiteral("The service address is not an https origin"));
    QUrl url = address;
    url.setPath(address.path() + QStringLiteral("/api/") + name);
    return url;
}

bool ServiceAddress::isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    // A host name that is not a numeric address gives a null QHostAddress; no name is looked up.
    return !address.isNull() && address.isLoopback();
}

bool ServiceAddress::isAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // With an https test address, http stays refused even on a loopback host.
    return url.scheme() == QLatin1String("http") && testBase() && testBase()->scheme() == QLatin1String("http") &&
           isLoopbackHost(url.host());
}

void ServiceAddress::setBaseForTesting(const QUrl& url) {
    if (url.isEmpty()) {
        testBase().reset();
        return;
    }
    const bool loopbackHttp = url.isValid() && url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()) &&
                              url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
    if (!isHttpsOrigin(url) && !loopbackHttp)
        throw std::invalid_argument("A service address must be https, or http on a loopback host");
    testBase() = withoutTrailingSlash(url);
}

}  // namespace notes
