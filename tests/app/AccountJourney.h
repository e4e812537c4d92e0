#pragma once

// What the app journeys through a local account service share: putting the account state
// back after each test, window shots for a person to look at, and finding shown widgets.

#include "account/AccountAvatar.h"
#include "account/NotesAccount.h"
#include "account/SessionRevocation.h"
#include "coach/NotesStudy.h"
#include "model/NativeInstallationIdentity.h"
#include "shell/AskText.h"
#include "shell/LicenceRegistry.h"
#include "shell/NotesIntroduction.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QWidget>

namespace notes::testing {

// After the app root has closed: the account, the study session and the installation as
// the next test expects them.
inline void resetAccountJourneyState() {
    testing_support::drainPostedEvents();
    testing_support::waitUntil([] { return !NotesAccount::avatar().isRefreshing(); });
    testing_support::waitUntil([] { return !NotesAccount::revocations().isDraining(); });
    NotesAccount::resetForTesting();
    NativeInstallationIdentity::instance().resetForTesting();
    NotesStudy::instance()->setActiveSession({});
    setNotesIntroductionLogin({});
    LicenceRegistry::reset();
    setNameEntrySheet({});
}

// A picture of the window into `folder` (QV_JOURNEY_SHOTS), when one is named.
inline void saveJourneyShot(QWidget& root, const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    root.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The first shown widget of that name under the root, or null.
template <typename T = QWidget>
T* shownChild(const QWidget& root, const QString& name) {
    for (T* widget : root.findChildren<T*>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

}  // namespace notes::testing
