#pragma once

// The one dialog that asks for a Corvelle account before photo and lasso questions, and
// how the study coach pastes an answer into a note.

#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>

namespace notes {

// How an answer is pasted into the note: as a sticky note or as a text box.
enum class CoachPasteKind { sticky, text };
// "付箋" or "テキストボックス".
QString coachPasteKindLabel(CoachPasteKind kind);

// Opens the login screen over `context`, in registration mode when `registering`; the
// future ends when the screen closes. The application installs it.
using CoachLoginOpener = std::function<QFuture<void>(QWidget* context, bool registering)>;
void setCoachLoginOpener(CoachLoginOpener opener);

// The dialog "ログインしてください" in a form sheet, at most 500 wide: the message, a
// close button "閉じる" at its head, and the actions "閉じる" (no result),
// "新規アカウント登録" (true) and "ログイン" (false), keyed "coach-login-close",
// "coach-login-register" and "coach-login-sign-in".
QWidget* makeCoachLoginRequiredDialog();

// Shows the dialog; after "新規アカウント登録" or "ログイン" opens the login screen in
// that mode while the calling view is still shown, and ends when that screen closed. It
// does not check whether somebody signed in.
QFuture<void> showCoachLoginRequired(QWidget* context);

}  // namespace notes
