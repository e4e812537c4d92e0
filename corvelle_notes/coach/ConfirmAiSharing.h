#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>

namespace notes {

class AiSharingPermission;

// What the consent dialog shows for one request.
struct AiSharingDialogContent {
    int imageCount = 0;
    bool account = false;
    bool notebook = false;

    // The body lines of the dialog, in order (the bold heading "送信する内容" is the
    // second); the policy button follows them.
    QStringList lines() const;
};

// The view side of the check-and-ask step, given by the caller.
struct AiSharingSteps {
    // Whether the asking view is still shown.
    std::function<bool()> shown;
    // Opens the consent dialog; true only when the user agreed.
    std::function<QFuture<bool>(const AiSharingDialogContent&)> ask;
    // Shows a snack bar for the given milliseconds.
    std::function<void(const QString& text, int milliseconds)> snackBar;
    // The consent store; the process's instance when none is given.
    AiSharingPermission* permission = nullptr;
};

// Whether a request to the AI coach may be sent: true when the current owner has
// consented to the current policy, or consents now in the dialog and the consent is
// stored; false when declined, when the owner changed meanwhile, or on a failure (shown
// in a snack bar).
QFuture<bool> confirmAiSharing(AiSharingSteps steps, int imageCount, bool account, bool notebook = false);

}  // namespace notes
