/*
 * Runs the account information page and the form that edits the profile or the e-mail address.
 * Both the password reset and a save follow one pattern: a coroutine marks its widget busy and
 * refreshes it, awaits a NotesAccountSettingsEditor call, and writes the outcome back if the
 * widget still exists. The busy flag turns away a second start, and refresh() derives the visible
 * state from that flag and the stored message. The edit page creates four line edits and hands
 * them to its form, which shows the two that belong to the mode.
 */
#include "account_ui/AccountSettingsInfo.h"

#include "account/AuthException.h"
#include "account/NotesAccount.h"
#include "account/ServiceJson.h"
#include "account_ui/AccountSettingsContent.h"
#include "account_ui/AccountSettingsKit.h"
#include "corvelle_ui/Theme.h"
#include "engine/AsyncTask.h"
#include "shell/NotesActionButton.h"
#include "shell/SettingsRows.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace notes {

namespace {

// Turns a caught exception into text for the user. An AuthException speaks for itself. Another
// standard exception gives the fallback, or its own what() text when the fallback is empty.
// Anything else gives the fallback even if that is empty. The specific handler stands first
// because the first match wins.
QString failureText(const std::exception_ptr& failure, const QString& fallback) {
    try {
        std::rethrow_exception(failure);
    } catch (const AuthException& error) {
        return error.message();
    } catch (const std::exception& error) {
        return fallback.isEmpty() ? QString::fromUtf8(error.what()) : fallback;
    } catch (...) {
    }
    return fallback;
}

}  // namespace

// AccountSettingsInfo ----------------------------------------------------------------------------

struct InfoSteps {
    // The steps before the await use the page unchecked, so the caller must pass a living one. The
    // guarded pointer is taken by value and so lives in the coroutine, where it turns null if the
    // page is destroyed during the wait.
    static AsyncTask<void> reset(QPointer<AccountSettingsInfo> page) {
        page->busy_ = true;
        page->ownMessage_.reset();
        page->refresh();
        // Created on the first reset and kept for later ones.
        if (!page->editor_)
            page->editor_ = std::make_unique<NotesAccountSettingsEditor>();
        // The coroutine works on its own copy, since the page and the editor it owns may be
        // destroyed while the request is running.
        const NotesAccountSettingsEditor editor = *page->editor_;
        std::optional<QString> message;
        try {
            const QFuture<void> sending = editor.resetPassword();
            co_await sending;
            message = AccountSettingsInfo::kResetSent;
        } catch (...) {
            // The empty fallback makes failureText show the exception's own text for failures
            // other than an AuthException.
            message = failureText(std::current_exception(), QString());
        }
        // With the page gone there is nothing left to update, and the outcome is dropped.
        if (!page)
            co_return;
        page->ownMessage_ = message;
        page->busy_ = false;
        page->refresh();
    }
};

AccountSettingsInfo::AccountSettingsInfo(std::function<void(const QString&)> edit, std::optional<QString> message,
                                         QWidget* parent)
    : QWidget(parent), edit_(std::move(edit)), hostMessage_(std::move(message)) {
    setObjectName(QStringLiteral("account-settings-info"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AccountSettingsIdentity(this));
    column->addSpacing(24);
    const QPointer<AccountSettingsInfo> self(this);
    auto makeRow = [&](const QString& key, const QString& title, std::function<void()> tap) {
        SettingsRowOptions options;
        options.key = key;
        options.title = title;
        options.trailing = SettingsTrailing::Chevron;
        // Wraps each row's action so that taps do nothing while a reset is running. The actions
        // passed in below use self without a check of their own and rely on the one made here.
        options.onTap = [self, tap] {
            if (self && !self->busy_)
                tap();
        };
        auto* row = new SettingsRow(options);
        row->setObjectName(key);
        rows_.append(row);
        return row;
    };
    SettingsRow* profile = makeRow(QStringLiteral("account-info-profile"), QStringLiteral("表示名・ハンドルネーム"), [self] {
        if (self->edit_)
            self->edit_(QStringLiteral("profile"));
    });
    SettingsRow* email = makeRow(QStringLiteral("account-info-email"), QStringLiteral("メールアドレスを変更"), [self] {
        if (self->edit_)
            self->edit_(QStringLiteral("email"));
    });
    // Must stay the last row made: refresh() finds the password row as rows_.last().
    SettingsRow* reset = makeRow(QStringLiteral("account-info-password"), QStringLiteral("パスワードを変更"),
                                 [self] { startDetached(self->resetPassword()); });
    // A child of the password row, outside its layout, so refresh() has to position it by hand.
    ring_ = new AccountRing(18, 2, reset);
    ring_->setObjectName(QStringLiteral("account-info-password-ring"));
    ring_->hide();
    column->addWidget(new SettingsRowGroup({profile, email, reset}, false, this));
    message_ = new SettingsText(QString(), 14, 400, false, Qt::AlignLeft, this);
    message_->setObjectName(QStringLiteral("account-info-message"));
    auto* messageBox = accountColumn(this, QMargins(16, 16, 16, 16));
    message_->setParent(messageBox);
    messageBox->layout()->addWidget(message_);
    messageBox->setObjectName(QStringLiteral("account-info-message-box"));
    column->addWidget(messageBox);
    refresh();
}

// A call during a running reset gets a finished future at once and sends nothing, so awaiting it
// doesn't wait for the running reset.
QFuture<void> AccountSettingsInfo::resetPassword() {
    if (busy_)
        return readyFuture();
    return InfoSteps::reset(QPointer<AccountSettingsInfo>(this));
}

void AccountSettingsInfo::refresh() {
    SettingsRow* reset = rows_.last();
    // The chevron gives way while busy because the ring is drawn at the same end of the row.
    reset->setTrailing(busy_ ? SettingsTrailing::None : SettingsTrailing::Chevron);
    ring_->setVisible(busy_);
    // Uses the row's present size. The call from the constructor comes before the layout has run,
    // but the ring is hidden then, and the start of a reset refreshes again before the ring is
    // needed.
    ring_->move(reset->width() - SettingsRow::kInset - 21, (reset->height() - 18) / 2);
    const std::optional<QString> text = shownMessage();
    message_->setText(text.value_or(QString()));
    // Hides the surrounding box and not just the label, so its 16 px margins take no space when
    // there is no message.
    message_->parentWidget()->setVisible(text.has_value());
    Q_EMIT changed();
}

// The edit form ----------------------------------------------------------------------------------

class AccountEditForm : public QWidget {
public:
    // The four line edits come from the caller, though only the pair of the given mode is shown.
    // The mode "profile" selects name and handle; any other value selects e-mail and password.
    AccountEditForm(const QString& mode, QLineEdit* name, QLineEdit* handle, QLineEdit* email, QLineEdit* password,
                    std::function<void(bool)> done, std::function<void(bool)> busy, int topInset, QWidget* parent);

    bool busy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    QAbstractButton* button() const { return button_; }
    QFuture<void> save();
    void refresh();

    QString mode_;
    // The fields on display, which refresh() enables and disables together.
    QList<QWidget*> fields_;
    QLineEdit* name_;
    QLineEdit* handle_;
    QLineEdit* email_;
    QLineEdit* password_;
    NotesAccountSettingsEditor editor_;
    // Called with true after a successful save. It may close the page and so destroy this form.
    std::function<void(bool)> done_;
    // Called with true when a save starts, and with false when it has ended and the form still
    // exists.
    std::function<void(bool)> busyAction_;
    bool busy_ = false;
    std::optional<QString> error_;
    QLabel* errorText_ = nullptr;
    NotesActionButton* button_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

namespace {

// Saves what the fields hold at the start. Editor, texts and mode are copied before the await, so
// neither the request nor its result depends on the form surviving.
AsyncTask<void> saveForm(QPointer<AccountEditForm> form) {
    form->busy_ = true;
    form->error_.reset();
    form->refresh();
    if (form->busyAction_)
        form->busyAction_(true);
    const NotesAccountSettingsEditor editor = form->editor_;
    const bool profile = form->mode_ == QLatin1String("profile");
    const QString first = profile ? form->name_->text() : form->email_->text();
    const QString second = profile ? form->handle_->text() : form->password_->text();
    std::optional<QString> failure;
    try {
        const QFuture<void> saving = profile ? editor.saveProfile(first, second) : editor.changeEmail(first, second);
        co_await saving;
    } catch (...) {
        failure = failureText(std::current_exception(), AccountSettingsEditPage::kGenericFailure);
    }
    if (!failure && form && form->done_) {
        // Called through a copy because the callback may destroy the form, and with it the
        // std::function being run. That is also why the form is checked again right after.
        const std::function<void(bool)> done = form->done_;
        done(true);
    }
    if (!form)
        co_return;
    form->error_ = failure;
    form->busy_ = false;
    form->refresh();
    if (form->busyAction_)
        form->busyAction_(false);
}

}  // namespace

AccountEditForm::AccountEditForm(const QString& mode, QLineEdit* name, QLineEdit* handle, QLineEdit* email,
                                 QLineEdit* password, std::function<void(bool)> done, std::function<void(bool)> busy,
                                 int topInset, QWidget* parent)
    : QWidget(parent), mode_(mode), name_(name), handle_(handle), email_(email), password_(password),
      done_(std::move(done)), busyAction_(std::move(busy)) {
    setObjectName(QStringLiteral("account-edit-form"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    // Created without a parent; setWidget() below hands it to the scroll area. The button's column
    // is outside the scroll area, so it stays in view however far the fields are scrolled.
    QWidget* body = accountColumn(nullptr, QMargins(12, topInset, 12, 12));
    body->setAutoFillBackground(false);
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    auto addField = [&](AccountTextField* field) {
        column->addSpacing(16);
        column->addWidget(field);
        fields_.append(field);
    };
    auto adopt = [](AccountTextField* field, QLineEdit* given) { field->adoptEdit(given); };
    QString note;
    QString label;
    if (mode_ == QLatin1String("profile")) {
        auto* nameField = new AccountTextField(QStringLiteral("account-edit-name"), QStringLiteral("表示名"), body);
        adopt(nameField, name_);
        // Also cuts text that is already in the field, so a longer display name appears shortened
        // to the limit.
        name_->setMaxLength(NotesAccountSettingsEditor::kMaxDisplayName);
        addField(nameField);
        auto* handleField = new AccountTextField(QStringLiteral("account-edit-handle"), QStringLiteral("ハンドルネーム"), body);
        adopt(handleField, handle_);
        handleField->setSupportingText(QStringLiteral("半角英小文字・数字・_・.、3〜30文字"));
        // Keeps on-screen keyboards from capitalising the first letter, as the handle is made of
        // lower-case letters.
        handle_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLatin);
        addField(handleField);
        note = QStringLiteral("保存時に他のアカウントとの重複を確認します。");
        label = QStringLiteral("保存");
    } else {
        auto* emailField =
            new AccountTextField(QStringLiteral("account-edit-email"), QStringLiteral("新しいメールアドレス"), body);
        adopt(emailField, email_);
        email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
        addField(emailField);
        auto* passwordField =
            new AccountTextField(QStringLiteral("account-edit-password"), QStringLiteral("現在のパスワード"), body);
        adopt(passwordField, password_);
        password_->setEchoMode(QLineEdit::Password);
        password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                       Qt::ImhNoAutoUppercase);
        addField(passwordField);
        note = QStringLiteral("新しいアドレスに届く確認メールから変更を完了してください。");
        label = QStringLiteral("確認メールを送信");
    }
    column->addSpacing(16);
    auto* noteText = new SettingsText(note, 13, 400, true, Qt::AlignLeft, body);
    noteText->setObjectName(QStringLiteral("account-edit-note"));
    column->addWidget(noteText);
    errorText_ = accountErrorText(QStringLiteral("account-edit-error"), body);
    column->addSpacing(16);
    column->addWidget(errorText_);
    column->addStretch(1);
    scroll_->setWidget(body);
    // Repeated on purpose: QScrollArea::setWidget() turns the background fill of its widget on
    // again.
    body->setAutoFillBackground(false);
    outer->addWidget(scroll_, 1);
    auto* bottom = accountColumn(this, QMargins(12, 16, 12, 16));
    button_ = new NotesActionButton(NotesActionButton::Kind::Filled, label, bottom);
    button_->setObjectName(QStringLiteral("account-edit-save"));
    // The label is kept as a property because refresh() replaces the button's text during a save
    // and needs the original afterwards.
    button_->setProperty("label", label);
    button_->setMinimumButtonHeight(48);
    button_->setFixedHeight(48);
    bottom->layout()->addWidget(button_);
    outer->addWidget(bottom);
    const QPointer<AccountEditForm> self(this);
    connect(button_, &QAbstractButton::clicked, this, [self] {
        if (self)
            startDetached(self->save());
    });
    refresh();
}

QFuture<void> AccountEditForm::save() {
    // Also covers calls that don't come from the button, which is disabled during a save.
    if (busy_)
        return readyFuture();
    return saveForm(QPointer<AccountEditForm>(this));
}

void AccountEditForm::refresh() {
    for (QWidget* field : fields_)
        field->setEnabled(!busy_);
    button_->setEnabled(!busy_);
    button_->setText(busy_ ? QStringLiteral("確認中…") : button_->property("label").toString());
    errorText_->setText(error_.value_or(QString()));
    errorText_->setVisible(error_.has_value());
}

// AccountSettingsEditPage ------------------------------------------------------------------------

AccountSettingsEditPage::AccountSettingsEditPage(QString mode, std::function<void(bool)> done,
                                                 std::function<void(bool)> busy, int topInset, QWidget* parent)
    : QWidget(parent), mode_(std::move(mode)) {
    // Reads mode_ and not the parameter, which was moved from in the initialiser list.
    setObjectName(QStringLiteral("account-edit-page-") + mode_);
    // The edits start without a parent. The form takes in the two it shows, and the loop at the
    // end uses the missing parent to recognise the others. Name and handle start with the
    // account's present values, e-mail and password empty.
    name_ = new QLineEdit(NotesAccount::displayName().value_or(QString()));
    std::optional<QString> handle;
    if (const std::optional<boost::json::object>& profile = NotesAccount::profile())
        handle = servicejson::memberAsText(*profile, "handle");
    handle_ = new QLineEdit(handle.value_or(QString()));
    email_ = new QLineEdit;
    password_ = new QLineEdit;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    form_ = new AccountEditForm(mode_, name_, handle_, email_, password_, std::move(done), std::move(busy), topInset, this);
    column->addWidget(form_);
    // The controllers the form does not show belong to the page.
    for (QLineEdit* edit : {name_, handle_, email_, password_})
        if (!edit->parent())
            edit->setParent(this), edit->hide();
}

AccountSettingsEditPage::~AccountSettingsEditPage() = default;

// The page keeps no save state of its own; these calls pass on to the form, so save() takes the
// same path as a press of the button.
QAbstractButton* AccountSettingsEditPage::saveButton() const { return form_->button(); }
bool AccountSettingsEditPage::busy() const { return form_->busy(); }
std::optional<QString> AccountSettingsEditPage::error() const { return form_->error(); }
QFuture<void> AccountSettingsEditPage::save() { return form_->save(); }

}  // namespace notes
