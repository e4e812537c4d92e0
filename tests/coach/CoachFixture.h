#pragma once

// The common ground of the coach tests: the account tests' service, secure storage and
// signed-out session, with a hand-moved application clock.

#include "account/AccountFixture.h"
#include "support/ManualAppClock.h"

namespace coach_testing {

using namespace account_testing;

// Reads a request body.
inline boost::json::object bodyOf(const HttpRequestRecord& request) { return parse(request.body); }

class CoachTest : public AccountTest {
protected:
    // 2025-01-04T15:30:00Z, which is 2025-01-05 in Tokyo.
    testing_support::ManualAppClock clock{1736004600000, 9 * 3600};
};

}  // namespace coach_testing
