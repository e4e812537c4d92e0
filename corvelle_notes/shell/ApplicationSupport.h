#pragma once

#include <QString>

namespace notes {

// The application-support folder of this user: where the preferences and the other
// small state files live. Looked up on every call.
QString applicationSupportFolder();

}  // namespace notes
