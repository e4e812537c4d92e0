#pragma once

#include "account/ServiceHttpClient.h"

#include <QFuture>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>

namespace notes {

// The authenticated JSON client of the feature services (study room, coach, study
// cycle, settings preferences). It refuses to run while signed out, signs every request
// with the signed-in account's access token, rejects a reply that arrives after the
// account changed, and turns every answer that is not a success into a
// CorvelleApiFailure or FormatError carrying the sentence to show. A time-out or
// network failure passes on as the client's HttpFailure.
class CorvelleSession {
public:
    // Time-outs of the maker's service.
    static constexpr qint64 kDefaultTimeoutMs = 20'000;
    static constexpr qint64 kCoachTimeoutMs = 90'000;

    // The client belongs to the session's owner, which closes it when it is disposed.
    explicit CorvelleSession(ServiceHttpClient* client);

    // POSTs `body` to the endpoint `path` ("studyroom.php"); the reply object.
    // Without a time-out: 90 s for "ai-coach.php", else 20 s. Several posts may run at
    // once over the one client.
    QFuture<boost::json::object> post(const QString& path, const boost::json::object& body,
                                      std::optional<qint64> timeoutMs = std::nullopt) const;

    // The reply object of an answer, or the failure it stands for.
    static boost::json::object decodeResponse(const QString& path, const HttpReply& reply);

    static qint64 timeoutFor(const QString& path, std::optional<qint64> timeoutMs);

private:
    ServiceHttpClient* client_;
};

}  // namespace notes
