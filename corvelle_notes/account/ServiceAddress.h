#pragma once

#include <QString>
#include <QUrl>

namespace notes {

// The address of the maker's web service: the build setting QV_SERVICE_BASE_URL, an
// https origin. Every endpoint is that address + "/api/" + the endpoint name. Tests point
// the clients at a local server through setBaseForTesting, the only way an http address
// (and then only a loopback one) is ever accepted.
class ServiceAddress {
public:
    // The service's base address, without a trailing slash.
    static QUrl base();
    // base + "/api/" + name; fails with HttpFailure (refused) when the base address is
    // not usable.
    static QUrl endpoint(const QString& name);

    // True for an address the clients may send to: https with a host, or, only while a
    // test has set a loopback base address, http on a loopback host.
    static bool isAllowed(const QUrl& url);

    // For tests: use this base address instead of the build setting. Accepts https
    // addresses and http addresses on 127.0.0.1, ::1 or localhost; anything else throws
    // std::invalid_argument. An empty address restores the build setting.
    static void setBaseForTesting(const QUrl& url);

private:
    static bool isLoopbackHost(const QString& host);
};

}  // namespace notes
