#pragma once

// The consent dialog "AIに送信する内容を確認" and the view steps of the check-and-ask
// step that show it: the dialog in a form sheet, failures in a top snack bar.

#include "coach/ConfirmAiSharing.h"

#include <QWidget>

namespace notes {

// The dialog's sheet: the lines of `content` (the second in bold) in a scrolling body 420
// wide, the text button "プライバシーポリシー" that opens the privacy page, and the
// actions "戻る" (closes with false) and "同意して続ける" (key "ai-sharing-confirm",
// closes with true).
QWidget* makeAiSharingDialog(const AiSharingDialogContent& content);

// Opens the dialog over `context`; true only when the user agreed.
QFuture<bool> askAiSharing(QWidget* context, const AiSharingDialogContent& content);

// The steps for a view: shown while the view is visible, the dialog above, snack bars.
AiSharingSteps aiSharingStepsFor(QWidget* view);

}  // namespace notes
