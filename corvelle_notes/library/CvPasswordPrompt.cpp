/*
 * Builds the password sheet and turns Enter, the open button and the cancel button into a single
 * answer. All three go through one closure, which pops the sheet with the value it is given. The
 * asking function only hands the builder to the form sheet helper and returns its future.
 */
#include "library/CvPasswordPrompt.h"

#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "shell/NotesActionButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace notes {

QWidget* makeCvPasswordSheet() {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("パスワード"), body);
    auto* field = new QLineEdit(body);
    field->setObjectName(QStringLiteral("cv-password-input"));
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                               Qt::ImhSensitiveData);
    field->setAccessibleName(QStringLiteral("パスワード"));
    label->setBuddy(field);
    column->addWidget(label);
    column->addWidget(field);
    // Focus given to the body as a whole lands in the field.
    body->setFocusProxy(field);

    auto* cancel = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("キャンセル"));
    cancel->setObjectName(QStringLiteral("cv-password-cancel"));
    auto* open = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("開く"));
    open->setObjectName(QStringLiteral("cv-password-open"));
    auto* dialog = new NotesSheetDialog(QStringLiteral("ファイルのパスワード"), body, {cancel, open});
    dialog->setObjectName(QStringLiteral("cv-password-sheet"));

    // One answer per sheet: Enter and a click in the same turn give the text once.
    auto answered = std::make_shared<bool>(false);
    // Each connection below holds its own copy of this closure, so the flag sits behind a shared
    // pointer; a plain captured bool would be separate in every copy.
    auto answer = [dialog, answered](const QVariant& value) {
        if (*answered)
            return;
        *answered = true;
        // The flag is already set here, so a signal raised while the sheet closes cannot pop a
        // second time.
        notesPopSheet(dialog, value);
    };
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [field, answer] { answer(field->text()); });
    QObject::connect(open, &QAbstractButton::clicked, dialog, [field, answer] { answer(field->text()); });
    // An invalid variant, unlike the empty string that an empty field gives, keeps cancelling
    // distinct from an empty password.
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [answer] { answer(QVariant()); });
    // The field takes the focus as soon as the sheet is shown.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    return dialog;
}

QFuture<std::optional<QString>> askCvPassword(QWidget* context) {
    return showNotesFormSheetFor<QString>(context, [] { return makeCvPasswordSheet(); });
}

}  // namespace notes
