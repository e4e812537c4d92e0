/*
 * Builds the export options sheet and turns its switches and password fields into one
 * CvExportOptions. The switch callbacks write plain fields and then call refresh(), which pushes
 * the whole state back into the widgets. submit() checks the passwords, stores a changed ZIP
 * choice asynchronously and hands over to close(), which pops the sheet with the options as its
 * result. askCvExport() is the outer entry: it shows the glass dialog around this body and answers
 * with that result. The write may outlast the dialog, so its continuation holds a guarded pointer.
 */
#include "shell/ExportOptionsSheet.h"

#include "shell/NotesActionButton.h"
#include "shell/NotesAppearance.h"

#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "design/NotesSwitchRow.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "engine/Futures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace notes {

namespace {

const QString kPasswordError = QStringLiteral("同じパスワードを2回入力してください（最大1024バイト）。");
const QString kPreferenceError = QStringLiteral("書き出し設定を保存できませんでした。");

QLabel* wrappedLabel(const QString& text, int pixels, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

QLineEdit* passwordEdit(const QString& key, const QString& label, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    // No input method: no suggestions, no corrections, nothing remembered.
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    field->setMinimumHeight(40);
    return field;
}

// Overwrites the text a field held before it goes.
void wipe(QLineEdit* field) {
    if (!field)
        return;
    field->setText(QString(field->text().size(), QLatin1Char(' ')));
    field->clear();
}

}  // namespace

ExportZipPreference ExportZipPreference::appearance(NotesAppearance* store) {
    // Resolved once here; all three functions then work on the same store through a plain pointer.
    NotesAppearance* target = store ? store : &NotesAppearance::instance();
    ExportZipPreference preference;
    preference.read = [target] { return target->zipNoteExports; };
    preference.write = [target](bool zip) {
        // The field changes before the write is known to succeed, so a failed write leaves the new
        // value in memory until `restore` puts the old one back.
        target->zipNoteExports = zip;
        return target->update(false);
    };
    preference.restore = [target](bool zip) { target->zipNoteExports = zip; };
    return preference;
}

bool ExportOptionsDialog::passwordsAccepted(const QString& password, const QString& confirmation) {
    // Two empty fields are equal, so emptiness is tested by itself. The limit counts UTF-8 bytes,
    // not characters: 341 kana of 3 bytes make 1023 and pass, 342 make 1026 and fail.
    return !password.isEmpty() && password == confirmation && password.toUtf8().size() <= kMaxPasswordBytes;
}

ExportOptionsDialog::ExportOptionsDialog(bool share, ExportZipPreference preference, QWidget* parent)
    : QWidget(parent), share_(share), preference_(std::move(preference)) {
    // Without a reader the sheet starts with the ZIP switch on.
    zip_ = preference_.read ? preference_.read() : true;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);

    auto* intro = wrappedLabel(share ? QStringLiteral("手書き・画像・録音を、編集できる形で共有します。")
                                     : QStringLiteral("手書き・画像・録音を、編集できる形で保存します。"),
                               14, this);
    intro->setObjectName(QStringLiteral("export-intro"));
    column->addWidget(intro);
    column->addSpacing(6);

    // Guards the switch callbacks, which do nothing once the dialog is gone.
    QPointer<ExportOptionsDialog> self(this);
    zipRow_ = new NotesSwitchRow(QStringLiteral("ZIPにまとめる"), zip_, [self](bool on) {
        if (self) {
            self->zip_ = on;
            self->refresh();
        }
    }, this);
    zipRow_->setObjectName(QStringLiteral("export-zip"));
    column->addWidget(zipRow_);

    protectRow_ = new NotesSwitchRow(QStringLiteral("パスワードで保護"), false, [self](bool on) {
        if (self) {
            self->protect_ = on;
            self->refresh();
            // Comes after refresh(), which has just made the password box visible, so the cursor
            // lands in a field the user can see.
            if (on)
                self->password_->setFocus();
        }
    }, this);
    protectRow_->setObjectName(QStringLiteral("export-protect"));
    column->addWidget(protectRow_);

    passwordBox_ = new QWidget(this);
    auto* passwords = new QVBoxLayout(passwordBox_);
    passwords->setContentsMargins(0, 0, 0, 6);
    passwords->setSpacing(4);
    auto* passwordLabel = wrappedLabel(QStringLiteral("パスワード"), 13, passwordBox_);
    password_ = passwordEdit(QStringLiteral("export-password"), QStringLiteral("パスワード"), passwordBox_);
    passwordLabel->setBuddy(password_);
    auto* confirmationLabel = wrappedLabel(QStringLiteral("パスワード（確認）"), 13, passwordBox_);
    confirmation_ = passwordEdit(QStringLiteral("export-password-confirm"), QStringLiteral("パスワード（確認）"),
                                 passwordBox_);
    confirmationLabel->setBuddy(confirmation_);
    auto* warning = wrappedLabel(QStringLiteral("パスワードを忘れると、このファイルは開けません。"), 12, passwordBox_);
    warning->setObjectName(QStringLiteral("export-password-note"));
    passwords->addWidget(passwordLabel);
    passwords->addWidget(password_);
    passwords->addSpacing(4);
    passwords->addWidget(confirmationLabel);
    passwords->addWidget(confirmation_);
    passwords->addWidget(warning);
    column->addWidget(passwordBox_);
    // Return in the second field takes the same path as the continue button, including its checks.
    connect(confirmation_, &QLineEdit::returnPressed, this, &ExportOptionsDialog::submit);

    coverRow_ = new NotesSwitchRow(QStringLiteral("1ページ目をファイルの表紙にする"), false, [self](bool on) {
        if (self) {
            self->firstPage_ = on;
            self->refresh();
        }
    }, this);
    coverRow_->setObjectName(QStringLiteral("export-first-page"));
    column->addWidget(coverRow_);

    errorLine_ = wrappedLabel(QString(), 13, this);
    errorLine_->setObjectName(QStringLiteral("export-error"));
    QPalette red = errorLine_->palette();
    red.setColor(QPalette::WindowText, QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.error));
    errorLine_->setPalette(red);
    column->addWidget(errorLine_);
    column->addSpacing(8);

    continue_ = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("続ける"), this);
    continue_->setObjectName(QStringLiteral("export-continue"));
    continue_->setFullyRounded(true);
    continue_->setMinimumButtonHeight(48);
    continue_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(continue_, &QAbstractButton::clicked, this, &ExportOptionsDialog::submit);
    column->addWidget(continue_);

    auto* cancel = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("export-cancel"));
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Pops without a result, so the caller gets no options; the ZIP choice is not written either.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        wipe(password_);
        wipe(confirmation_);
        notesPopSheet(this);
    });
    column->addWidget(cancel);

    // Has to come last: refresh() uses the rows, the password box, the error line and the button
    // without null checks.
    refresh();
}

QString ExportOptionsDialog::coverSubtitle() const {
    // The first-page choice is tested first, so protection changes the text only while the cover
    // is the icon.
    if (firstPage_)
        return QStringLiteral("表紙はパスワードなしで見られます");
    return protect_ ? QStringLiteral("表紙はアプリアイコンになります") : QStringLiteral("本文の保護にはパスワードが必要です");
}

void ExportOptionsDialog::refresh() {
    zipRow_->setOn(zip_);
    zipRow_->setSubtitle(zip_ ? QStringLiteral("ZIPのままQuillvaneで読み込めます")
                              : QStringLiteral(".cvleafのまま書き出します"));
    // Locked together with the continue button during a write, so the switch cannot drift from the
    // value being stored.
    zipRow_->setEnabled(!saving_);
    // Only hides the fields: text typed before protection was switched off is still there when it
    // is switched on again.
    passwordBox_->setVisible(protect_);
    coverRow_->setSubtitle(coverSubtitle());
    errorLine_->setText(error_);
    errorLine_->setVisible(!error_.isEmpty());
    continue_->setEnabled(!saving_);
}

void ExportOptionsDialog::setError(const QString& error) {
    error_ = error;
    refresh();
}

void ExportOptionsDialog::submit() {
    // The confirmation field stays enabled during a write, so Return can still arrive here; this
    // keeps it from starting a second one.
    if (saving_)
        return;
    CvExportOptions options;
    if (protect_) {
        // Fields are checked only under protection; leftover text in hidden fields neither blocks
        // the export nor reaches the options. A failed check keeps the sheet open with the entries
        // in place.
        if (!passwordsAccepted(password_->text(), confirmation_->text()))
            return setError(kPasswordError);
        options.password = password_->text();
    }
    options.zip = zip_;
    options.thumbnail = firstPage_ ? QStringLiteral("firstPage") : QStringLiteral("icon");

    // Read again now instead of remembered from construction, as this is the value to go back to
    // if the write fails. With true stored and the switch turned off, false is written and a
    // failure restores true; switching off and on again matches the stored value and closes at
    // once.
    const bool stored = preference_.read ? preference_.read() : zip_;
    if (zip_ == stored || !preference_.write)
        return close(options);

    saving_ = true;
    error_.clear();
    refresh();
    QFuture<bool> writing;
    try {
        writing = preference_.write(zip_);
    } catch (...) {
        // A throw from the call itself becomes a failed future, so both kinds of failure end in
        // the continuation below. Otherwise saving_ would stay set and the sheet would remain
        // locked.
        writing = engine::failedFuture<bool>(std::current_exception());
    }
    const QPointer<ExportOptionsDialog> self(this);
    // A copy, because the old value must be restored even when the dialog, and its member with it,
    // is gone by then.
    const ExportZipPreference preference = preference_;
    // The options are captured by value, so the export uses the password checked at submit,
    // whatever is typed during the write.
    engine::whenDone(writing, [self, preference, stored, options](QFuture<bool> written) {
        if (!engine::answeredYes(written)) {
            if (preference.restore)
                preference.restore(stored);
            if (self) {
                // Cleared before setError(), whose refresh() then enables the ZIP row and the
                // button for another try.
                self->saving_ = false;
                self->setError(kPreferenceError);
            }
            return;
        }
        // With the dialog gone there is nothing to close, and the stored choice stays.
        if (self)
            self->close(options);
    });
}

void ExportOptionsDialog::close(const CvExportOptions& options) {
    // The options carry their own password text, so emptying the fields first does not lose it.
    wipe(password_);
    wipe(confirmation_);
    notesPopSheet(this, QVariant::fromValue(options));
}

QWidget* makeExportOptionsSheet(bool share, ExportZipPreference preference) {
    GlassDialogOptions options;
    options.title = share ? QStringLiteral("Quillvane形式で共有") : QStringLiteral("Quillvane形式で保存");
    options.content = new ExportOptionsDialog(share, std::move(preference));
    options.leading = NotesSheetDialog::makeCloseButton(QStringLiteral("閉じる"));
    options.maxWidth = ExportOptionsDialog::kMaxWidth;
    return new GlassDialog(options);
}

QFuture<std::optional<CvExportOptions>> askCvExport(QWidget* context, bool share, ExportZipPreference preference) {
    // No widget to show the sheet over: answers at once with none, as if it had been dismissed.
    if (!context)
        return engine::readyFuture(std::optional<CvExportOptions>());
    // Captured by value, so the builder does not rely on this call's arguments still existing when
    // it runs.
    return showNotesFormSheetFor<CvExportOptions>(
        context, [share, preference] { return makeExportOptionsSheet(share, preference); });
}

}  // namespace notes
