#pragma once

#include <QString>

namespace notes {

// The application's version, a constant of the build, compared with the preference
// lastAcknowledgedUpdate and with the version the platform reports.
inline const QString kNotesVersion = QStringLiteral("2.1.0");

// The channel on which the platform reports the installed version (method "version",
// answering a text); the program's version plug-in answers it.
inline constexpr const char* kAppVersionChannel = "corvelle/series_app_version";

}  // namespace notes
