#pragma once

#include <QString>

// Secure-storage keys of the account session.
namespace notes::accountkeys {

inline const QString kAccount = QStringLiteral("notes_account");
inline const QString kSavedAccounts = QStringLiteral("notes_saved_accounts_v1");

}  // namespace notes::accountkeys
