/*
 * Builds the login dialog and turns its answer into a call of the opener that the application
 * installed. The dialog yields an optional bool: empty for closing, true for registration, false
 * for signing in. showCoachLoginRequired() waits for that answer, calls the opener if there is a
 * choice, a visible caller and an opener, and finishes its own future on each of these paths. The
 * opener is kept in one static shared by the setter and the dialog's flow.
 */
#include "coach/CoachLoginRequired.h"

#include "coach/CoachThemedLine.h"

#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "shell/NotesActionButton.h"

#include "corvelle_ui/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace notes {

namespace {

// A static inside the function is built at first use, so it exists even for a call during
// start-up. It stays empty until setCoachLoginOpener() fills it.
CoachLoginOpener& loginOpener() {
    static CoachLoginOpener opener;
    return opener;
}

}  // namespace

QString coachPasteKindLabel(CoachPasteKind kind) {
    return kind == CoachPasteKind::sticky ? QStringLiteral("付箋") : QStringLiteral("テキストボックス");
}

void setCoachLoginOpener(CoachLoginOpener opener) { loginOpener() = std::move(opener); }

QWidget* makeCoachLoginRequiredDialog() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 0);
    auto* message = new CoachThemedLine(
        QStringLiteral("画像での質問・囲って質問を利用するには、Corvelleアカウントでログインしてください。"), 15, false,
        false, body);
    message->setObjectName(QStringLiteral("coach-login-message"));
    column->addWidget(message);

    auto* close = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("閉じる"));
    close->setObjectName(QStringLiteral("coach-login-close"));
    auto* registering = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("新規アカウント登録"));
    registering->setObjectName(QStringLiteral("coach-login-register"));
    auto* signIn = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("ログイン"));
    signIn->setObjectName(QStringLiteral("coach-login-sign-in"));

    GlassDialogOptions options = NotesSheetDialog::optionsFor(
        QStringLiteral("ログインしてください"), body, {close, registering, signIn},
        NotesSheetDialog::makeCloseButton(QStringLiteral("閉じる")));
    options.maxWidth = 500;
    options.expand = false;
    options.padding = QMarginsF(22, 22, 22, 22);
    auto* dialog = new GlassDialog(options);
    dialog->setObjectName(QStringLiteral("coach-login-required"));
    QObject::connect(close, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog); });
    QObject::connect(registering, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, true); });
    // Passing false still counts as a result; only the close button's pop, without a value, means
    // no choice.
    QObject::connect(signIn, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, false); });
    return dialog;
}

QFuture<void> showCoachLoginRequired(QWidget* context) {
    auto promise = engine::startedPromise<void>();
    // The caller can be deleted while the dialog is open; the guarded pointer then turns null.
    QPointer<QWidget> caller(context);
    engine::whenDone(showNotesFormSheetFor<bool>(context, [] { return makeCoachLoginRequiredDialog(); }),
                     [promise, caller](QFuture<std::optional<bool>> done) {
                         std::optional<bool> registering;
                         // The failure is ruled out first, since result() would throw a stored
                         // exception again, and it needs a result to be present.
                         if (!engine::failureOf(done) && done.resultCount() > 0)
                             registering = done.result();
                         // Tests whether a choice was made, not its value: "ログイン" gives an
                         // optional holding false, which passes and opens the login screen with
                         // registering = false.
                         if (!registering || !caller || !caller->isVisible() || !loginOpener()) {
                             promise->finish();
                             return;
                         }
                         // The continuation ignores the login future's outcome, so callers learn
                         // only that the flow has ended.
                         engine::whenDone(loginOpener()(caller, *registering),
                                          [promise](QFuture<void>) { promise->finish(); });
                     });
    return promise->future();
}

}  // namespace notes
