/*
 * Asks the user to confirm the deletion of the account and sends the request. On construction the
 * dialog asks the service for the account's login methods, which decide whether a password is
 * needed; until that answer or its failure, loading_ blocks submitting. submit() checks the form
 * and hands the body to DeletionSteps::submit(), which logs out and closes with true once the
 * service confirms. owner_ remembers the token the dialog works for, so a change of account while
 * it is open stops the deletion. All visible state is derived from the fields by refresh(), which
 * has to follow each change to them.
 */
#include "account_ui/AccountDeletionDialog.h"

#include "account/CorvelleSession.h"
#include "account/NotesAccount.h"
#include "account/ServiceHttpClient.h"
#include "account/ServiceJson.h"
#include "account_ui/AccountSettingsKit.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"
#include "engine/AsyncTask.h"
#include "model/FormatError.h"
#include "shell/NotesActionButton.h"
#include "shell/SettingsFlow.h"
#include "shell/SettingsRows.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace notes {

const QStringList& AccountDeletionDialog::paragraphs() {
    static const QStringList list{
        QStringLiteral("Quillvaneだけでなく、Corvelle・Sagebloomで共通のアカウントを削除します。すべての端末からログアウトします。"),
        QStringLiteral("削除後30日以内は再ログインで復元されます。30日を過ぎると復元できず、90日経過後に氏名・メール・連絡先・学校・"
                       "プロフィールの自由記述などを人別の記録から削除します。"),
        QStringLiteral("学年・学習日・学習時間・教科・参考書・数値の成績・学習グループへの参加件数は、氏名や連絡先を除き、学習方法の研究"
                       "・サービス改善のため人別に保存する場合があります。人別の記録に学校名・学校コードは残しません。学校別には20人以上"
                       "の対象者がいる場合だけ、人数・学習時間の大まかな統計を残します。"),
        QStringLiteral("記録は完全な匿名情報とは扱わず、暗号化して非公開で管理します。本人の特定・外部公開・第三者提供には使いません。"
                       "法令上保存が必要な会計記録などは必要な期間に限り保持します。バックアップの扱いなど、詳しくはプライバシーポリシーを"
                       "ご確認ください。"),
        QStringLiteral("端末内のノート、iCloudのノート、書き出したファイルは削除されません。"),
    };
    return list;
}

struct DeletionSteps {
    static AsyncTask<void> loadMethods(AccountDeletionDialog* dialog) {
        try {
            const QFuture<boost::json::object> asking =
                dialog->api_->post(QStringLiteral("settings.php"), boost::json::object{{"action", "bootstrap"}});
            const boost::json::object reply = co_await asking;
            // owner_ has two levels: the outer one is empty until a token has been recorded, the
            // inner one is empty when nobody was logged in at that moment. Once recorded it is not
            // replaced, so later checks compare against the same account.
            if (!dialog->owner_)
                dialog->owner_ = NotesAccount::token();
            // The login methods are used only while the recorded account is still the current one;
            // otherwise they might describe a different account.
            if (*dialog->owner_ && *dialog->owner_ == NotesAccount::token()) {
                const boost::json::object* account = servicejson::objectMember(reply, "account");
                const boost::json::value* methods = account ? servicejson::find(*account, "login_methods") : nullptr;
                // An absent, empty or wrongly typed list leaves the requirement as it was, which
                // keeps the password field visible and optional.
                if (methods && methods->is_array() && !methods->as_array().empty()) {
                    bool mail = false;
                    bool social = false;
                    for (const boost::json::value& entry : methods->as_array()) {
                        if (!entry.is_string())
                            continue;
                        const QString method = servicejson::text(entry.as_string());
                        mail = mail || method == QStringLiteral("メール");
                        social = social || method == QLatin1String("Google") || method == QLatin1String("Apple");
                    }
                    // A mail login outweighs the others: ["Google", "メール"] requires the password,
                    // ["Apple"] alone does not. A list with neither kind decides nothing.
                    if (mail)
                        dialog->requirement_ = AccountDeletionDialog::Requirement::Required;
                    else if (social)
                        dialog->requirement_ = AccountDeletionDialog::Requirement::NotRequired;
                }
            }
        } catch (...) {
            // The requirement stays unknown.
        }
        // Reached after success and failure alike, so a failed request does not leave the dialog
        // waiting; the user can go on with the requirement unknown.
        dialog->loading_ = false;
        dialog->refresh();
    }

    // The caller has already checked the form. submitting_ stays true during the request, which
    // blocks a second submit, cancel() and the closing of the page.
    static AsyncTask<void> submit(AccountDeletionDialog* dialog, boost::json::object body) {
        dialog->submitting_ = true;
        dialog->error_.reset();
        dialog->refresh();
        try {
            const QFuture<boost::json::object> deleting = dialog->api_->post(QStringLiteral("settings.php"), body);
            const boost::json::object reply = co_await deleting;
            // A reply without the literal true in "ok" is treated as a failure. The exception goes
            // to the FormatError handler below, so the user reads kUnconfirmed and not the general
            // kFailed.
            if (!servicejson::isTrue(reply, "ok"))
                throw FormatError(AccountDeletionDialog::kUnconfirmed);
            // The logout is started but not awaited, so the dialog closes without depending on how
            // long it takes or how it ends.
            startDetached(NotesAccount::logout());
            // Has to be cleared before close(), because the pop guard set in showEvent() refuses
            // to let the page go while it is true.
            dialog->submitting_ = false;
            dialog->close(true);
            co_return;
        } catch (const FormatError& error) {
            dialog->error_ = error.message();
        } catch (...) {
            dialog->error_ = AccountDeletionDialog::kFailed;
        }
        dialog->submitting_ = false;
        dialog->refresh();
    }
};

// api_ is built from client_, so client_ has to be initialised first. The two action buttons are
// created here without a parent and stay outside the column; showAccountDeletion() passes them to
// the dialog frame.
AccountDeletionDialog::AccountDeletionDialog(QWidget* parent)
    : QWidget(parent), client_(new ServiceHttpClient(this)), api_(std::make_unique<CorvelleSession>(client_)) {
    setObjectName(QStringLiteral("account-deletion"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    for (const QString& paragraph : paragraphs()) {
        if (!first)
            column->addSpacing(12);
        first = false;
        auto* text = new SettingsText(paragraph, 14, 400, false, Qt::AlignLeft, this);
        text->setObjectName(QStringLiteral("account-delete-paragraph"));
        column->addWidget(text);
    }
    column->addSpacing(16);
    checking_ = new QWidget(this);
    auto* checkingRow = new QHBoxLayout(checking_);
    checkingRow->setContentsMargins(0, 0, 0, 0);
    checkingRow->setSpacing(10);
    checkingRow->addWidget(new AccountRing(16, 2, checking_));
    checkingRow->addWidget(new SettingsText(kChecking, 14, 400, true, Qt::AlignLeft, checking_), 1);
    checking_->setObjectName(QStringLiteral("account-delete-checking"));
    column->addWidget(checking_);
    social_ = new SettingsText(kSocialOnly, 14, 400, false, Qt::AlignLeft, this);
    social_->setObjectName(QStringLiteral("account-delete-social"));
    column->addWidget(social_);
    auto* passwordField = new AccountTextField(QStringLiteral("account-delete-password"),
                                               QStringLiteral("Corvelleの現在のパスワード"), this);
    // Kept as a plain widget, yet it has to remain an AccountTextField: passwordHint() and
    // refresh() cast it back without a check.
    passwordBox_ = passwordField;
    password_ = passwordField->edit();
    password_->setEchoMode(QLineEdit::Password);
    column->addWidget(passwordField);
    column->addSpacing(12);
    auto* confirmationField =
        new AccountTextField(QStringLiteral("account-delete-confirmation"), QStringLiteral("「削除する」と入力"), this);
    confirmation_ = confirmationField->edit();
    column->addWidget(confirmationField);
    auto* error = accountErrorText(QStringLiteral("account-delete-error"), this);
    errorText_ = error;
    column->addSpacing(12);
    column->addWidget(error);

    const QPointer<AccountDeletionDialog> self(this);
    auto* submit = new AccountColoredButton(QStringLiteral("アカウントを削除する"), 0xFFF05B52, 0xFF14212C);
    submit->setObjectName(QStringLiteral("account-delete-submit"));
    connect(submit, &QAbstractButton::clicked, this, [self] {
        if (self)
            startDetached(self->submit());
    });
    submit_ = submit;
    auto* cancel = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("キャンセル"));
    cancel->setObjectName(QStringLiteral("account-delete-cancel"));
    connect(cancel, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->cancel();
    });
    cancel_ = cancel;
    setMinimumWidth(0);
    // Puts all widgets into their first state. It has to come after the buttons are made, which it
    // uses unchecked, and before loadMethods(), which changes that state and refreshes again.
    refresh();
    startDetached(QFuture<void>(DeletionSteps::loadMethods(this)));
}

AccountDeletionDialog::~AccountDeletionDialog() { client_->close(); }

QAbstractButton* AccountDeletionDialog::submitButton() const { return submit_; }

void AccountDeletionDialog::setCloseButton(QWidget* button) {
    closeButton_ = button;
    refresh();
}

QString AccountDeletionDialog::passwordHint() const {
    return static_cast<AccountTextField*>(passwordBox_)->supportingText();
}

// Used by the cancel button and the close button alike, so both are ignored while a request runs.
void AccountDeletionDialog::cancel() {
    if (!submitting_)
        close(false);
}

// The value becomes the page's result, which showAccountDeletion() compares with true.
void AccountDeletionDialog::close(bool value) { notesPopSheet(this, value); }

void AccountDeletionDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (guarded_)
        return;
    // The route is known only once the dialog sits in a page, hence the lookup on show. guarded_
    // is set only when a route was found, so a later show can still install the guard.
    if (series::SeriesRoute* route = series::SeriesRoute::of(this)) {
        guarded_ = true;
        const QPointer<AccountDeletionDialog> self(this);
        route->setPopGuard([self] { return !self || !self->submitting_; }, [] {});
    }
}

// The checks run in a fixed order: account, password, confirmation word. The first that fails sets
// its message and returns a finished future, so one error shows at a time and nothing is sent.
QFuture<void> AccountDeletionDialog::submit() {
    if (submitting_ || loading_)
        return readyFuture();
    // Still empty when the request for the login methods failed. The current token is then
    // recorded now and protects later attempts from the same dialog.
    if (!owner_)
        owner_ = NotesAccount::token();
    // Refuses when nobody was logged in or when the token has changed since it was recorded, so
    // that the deletion does not hit an account the user did not open the dialog for.
    if (!*owner_ || *owner_ != NotesAccount::token()) {
        error_ = kChanged;
        refresh();
        return readyFuture();
    }
    // Only a known mail login makes an empty password an error here. With the requirement unknown
    // the empty text is sent and the decision is left to the service.
    if (requirement_ == Requirement::Required && password_->text().isEmpty()) {
        error_ = kPasswordMissing;
        refresh();
        return readyFuture();
    }
    // Spaces around the word are tolerated, and the trimmed text is what gets sent. The password
    // is sent exactly as typed.
    const QString confirmation = confirmation_->text().trimmed();
    if (confirmation != kConfirmWord) {
        error_ = kConfirmMissing;
        refresh();
        return readyFuture();
    }
    boost::json::object body;
    body["action"] = "delete_account";
    // When no password is needed an empty one is sent, whatever the hidden field may contain.
    body["password"] = servicejson::string(requirement_ == Requirement::NotRequired ? QString() : password_->text());
    body["confirmation"] = servicejson::string(confirmation);
    return DeletionSteps::submit(this, body);
}

void AccountDeletionDialog::refresh() {
    // While loading, only the progress row shows. Afterwards either the note for social logins or
    // the password field is visible, never both; an unknown requirement shows the field with its
    // own hint.
    checking_->setVisible(loading_);
    social_->setVisible(!loading_ && requirement_ == Requirement::NotRequired);
    passwordBox_->setVisible(!loading_ && requirement_ != Requirement::NotRequired);
    static_cast<AccountTextField*>(passwordBox_)
        ->setSupportingText(requirement_ == Requirement::Required ? kRequiredHint : kUnknownHint);
    passwordBox_->setEnabled(!submitting_);
    // Only the inner edit is stored, so the surrounding field is reached two parents up. This
    // depends on how deep AccountTextField nests its edit.
    confirmation_->parentWidget()->parentWidget()->setEnabled(!submitting_);
    auto* error = static_cast<QLabel*>(errorText_);
    error->setText(error_.value_or(QString()));
    error->setVisible(error_.has_value());
    submit_->setEnabled(!loading_ && !submitting_);
    submit_->setBusy(submitting_);
    cancel_->setEnabled(!submitting_);
    // The close button is optional and arrives through setCloseButton() after the constructor has
    // already refreshed once.
    if (closeButton_)
        closeButton_->setEnabled(!submitting_);
    Q_EMIT changed();
}

QFuture<bool> showAccountDeletion(QWidget* context) {
    auto promise = engine::startedPromise<bool>();
    const QFuture<QVariant> shown = showNotesSettingsPage(
        context,
        [] {
            auto* body = new AccountDeletionDialog;
            auto* close = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("close")));
            close->setObjectName(QStringLiteral("account-delete-close"));
            const QPointer<AccountDeletionDialog> held(body);
            series::SeriesGlassIconButtonOptions closeOptions;
            closeOptions.tooltip = QStringLiteral("閉じる");
            // Goes through cancel() instead of closing the page directly, so that its check for a
            // running request applies.
            closeOptions.onPressed = [held] {
                if (held)
                    held->cancel();
            };
            close->setOptions(closeOptions);
            body->setCloseButton(close);
            GlassDialogOptions options;
            options.title = AccountDeletionDialog::kTitle;
            options.content = body;
            options.leading = close;
            options.maxWidth = 440;
            options.actions = {body->submitButton(), body->cancelButton()};
            auto* dialog = new GlassDialog(options);
            dialog->setObjectName(QStringLiteral("account-delete-dialog"));
            return dialog;
        },
        NotesSettingsPageOptions{.dismissible = false});
    engine::whenDone(shown, [promise](QFuture<QVariant> done) {
        // Gives true only for a page that closed with true. Cancelling, or an end without any
        // value, gives false; the count is checked before result() because reading a missing
        // result is not allowed.
        const bool yes = done.isFinished() && !done.isCanceled() && done.resultCount() > 0 && done.result() == QVariant(true);
        promise->addResult(yes);
        promise->finish();
    });
    return promise->future();
}

}  // namespace notes
