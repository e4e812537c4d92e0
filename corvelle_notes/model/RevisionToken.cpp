/*
 * Makes revision tokens, checks them, and reads or writes them at the very front of a notebook's
 * JSON text. The token is found by comparing bytes, without parsing the JSON, so
 * prefixNotebookText has to write exactly the prefix that ofNotebookText looks for.
 */
#include "model/RevisionToken.h"

#include <chrono>

namespace notes::revision_token {

namespace {

constexpr std::string_view kPrefix = "{\"_localRevision\":\"";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

qint64 currentEpochMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QString make(qint64 epochMicros, quint64 counter) {
    return QString::number(epochMicros) + QLatin1Char('-') + QString::number(counter);
}

bool isSafe(std::string_view token) {
    const auto hyphen = token.find('-');
    // Refuses a missing hyphen and an empty side: "12", "-5" and "12-" all fail here. A second
    // hyphen, as in "1-2-3", fails in the loop below because it is not a digit.
    if (hyphen == std::string_view::npos || hyphen == 0 || hyphen + 1 == token.size())
        return false;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (i != hyphen && !isDigit(token[i]))
            return false;
    }
    return true;
}

bool isSafe(QStringView token) {
    const QByteArray latin = token.toLatin1();
    // toLatin1 maps characters outside Latin-1 to '?', which the check refuses.
    return isSafe(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
}

QString ofNotebookText(QByteArrayView text) {
    const std::string_view view(text.data(), static_cast<std::size_t>(text.size()));
    // substr shortens itself to a text smaller than the prefix, so an empty or short text simply
    // compares unequal.
    if (view.substr(0, kPrefix.size()) != kPrefix)
        return QString::fromLatin1(kLegacy);
    const auto start = kPrefix.size();
    const auto end = view.find('"', start);
    if (end == std::string_view::npos)
        return QString::fromLatin1(kLegacy);
    const std::string_view token = view.substr(start, end - start);
    if (!isSafe(token))
        return QString::fromLatin1(kLegacy);
    return QString::fromLatin1(token.data(), static_cast<qsizetype>(token.size()));
}

QByteArray prefixNotebookText(const QString& token, QByteArrayView text) {
    QByteArray out;
    const QByteArray tokenBytes = token.toLatin1();
    out.reserve(static_cast<qsizetype>(kPrefix.size()) + tokenBytes.size() + 2 + text.size());
    out.append(kPrefix.data(), static_cast<qsizetype>(kPrefix.size()));
    out.append(tokenBytes);
    out.append("\",", 2);
    // The prefix already brought the opening brace, so the text's own is dropped: {"a":1}
    // continues as "a":1} after the comma.
    out.append(text.sliced(1));
    return out;
}

}  // namespace notes::revision_token
