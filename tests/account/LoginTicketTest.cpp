// Device-login links: which links name a ticket, and which of those the application takes.

#include "account/SeriesDeviceLoginTicket.h"

#include <gtest/gtest.h>

namespace notes {
namespace {

// Handed to both functions as the service's host; an https link has to name it to be parsed.
const QString kHost = QStringLiteral("api.corvelle.jp");
const QString kId = QString(43, QLatin1Char('A'));
// Also 43 characters: 26 letters, 10 digits, the two signs and 5 capitals. The "-_" pair gives the
// percent-escaped case something to replace.
const QString kTicket = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789-_ABCDE");

// Both placeholders are filled in one pass, so text inside the id or the ticket is not taken for a
// placeholder.
QString link(const char* pattern, const QString& id = kId, const QString& ticket = kTicket) {
    return QString::fromLatin1(pattern).arg(id, ticket);
}

// One row of the table. Accepting is the narrower test: no row is accepted without being parsed.
struct LinkCase {
    const char* what;
    QString link;
    bool parsed;    // SeriesDeviceLoginTicket::parse answers a ticket
    bool accepted;  // notesDeviceLoginTicket answers it
};

class LoginTicketLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LoginTicketLinks, ParseAndFilter) {
    const LinkCase& c = GetParam();
    const auto parsed = SeriesDeviceLoginTicket::parse(c.link, kHost);
    // The filter gets the link itself, not the parsed ticket, so the two answers are checked
    // independently.
    const auto accepted = notesDeviceLoginTicket(c.link, kHost);
    EXPECT_EQ(parsed.has_value(), c.parsed) << c.what << ": " << qPrintable(c.link);
    EXPECT_EQ(accepted.has_value(), c.accepted) << c.what << ": " << qPrintable(c.link);
    // Refused links have nothing to compare. The rows that parse use the default id and ticket, so
    // the constants are the expected values, and the escaped row must come out decoded.
    if (parsed) {
        EXPECT_EQ(parsed->requestId, kId) << c.what;
        EXPECT_EQ(parsed->scanToken, kTicket) << c.what;
    }
}

// Three rows parse without being accepted: another client, no client, and the corvelle scheme. The
// escaped row replaces "-_" after link() has run, because a "%2D" in the pattern would be read as
// the placeholder %2. The row with "+" keeps the length at 43, so the character alone causes the
// refusal. A new rule in either function needs a row here with both expected answers.
INSTANTIATE_TEST_SUITE_P(
    Links, LoginTicketLinks,
    ::testing::Values(
        LinkCase{"notes path", link("https://api.corvelle.jp/device-login/notes/#id=%1&ticket=%2"), true, true},
        LinkCase{"explicit port 443", link("https://api.corvelle.jp:443/device-login/notes/#id=%1&ticket=%2"), true, true},
        LinkCase{"explicit port 8443", link("https://api.corvelle.jp:8443/device-login/notes/#id=%1&ticket=%2"), false, false},
        LinkCase{"user information", link("https://me@api.corvelle.jp/device-login/notes/#id=%1&ticket=%2"), false, false},
        LinkCase{"another host", link("https://evil.example/device-login/notes/#id=%1&ticket=%2"), false, false},
        LinkCase{"http", link("http://api.corvelle.jp/device-login/notes/#id=%1&ticket=%2"), false, false},
        LinkCase{"shared path for notes", link("https://api.corvelle.jp/device-login/#client=notes&id=%1&ticket=%2"), true, true},
        LinkCase{"shared path for another client", link("https://api.corvelle.jp/device-login/#client=study&id=%1&ticket=%2"), true, false},
        LinkCase{"shared path without a client", link("https://api.corvelle.jp/device-login/#id=%1&ticket=%2"), true, false},
        LinkCase{"percent-escaped fragment", link("https://api.corvelle.jp/device-login/notes/#id=%1&ticket=%2").replace(QStringLiteral("-_"), QStringLiteral("%2D%5F")), true, true},
        LinkCase{"ticket in the query, not the fragment", link("https://api.corvelle.jp/device-login/notes/?id=%1&ticket=%2"), false, false},
        LinkCase{"app scheme", link("corvellenotes://device-login/%1?ticket=%2"), true, true},
        LinkCase{"app scheme, trailing slash (a second, empty segment)", link("corvellenotes://device-login/%1/?ticket=%2"), false, false},
        LinkCase{"kit scheme", link("corvelle://device-login/%1?ticket=%2"), true, false},
        LinkCase{"two path segments", link("corvellenotes://device-login/%1/extra?ticket=%2"), false, false},
        LinkCase{"app scheme, another host", link("corvellenotes://open/%1?ticket=%2"), false, false},
        LinkCase{"42-character id", link("corvellenotes://device-login/%1?ticket=%2", kId.left(42)), false, false},
        LinkCase{"44-character id", link("corvellenotes://device-login/%1?ticket=%2", kId + QLatin1Char('A')), false, false},
        LinkCase{"id outside the alphabet", link("corvellenotes://device-login/%1?ticket=%2", kId.left(42) + QLatin1Char('+')), false, false},
        LinkCase{"missing ticket", QStringLiteral("corvellenotes://device-login/") + kId, false, false},
        LinkCase{"not a link", QStringLiteral("::not a link::"), false, false},
        LinkCase{"empty", QString(), false, false}));

}  // namespace
}  // namespace notes
