/*
 * Builds the name sheet and answers the name typed into it. The confirm button and the field's own
 * submit both end in NameEntryField::submit, which refuses an empty name or pops the sheet with
 * the result.
 */
#include "library/NotesNameEntry.h"

#include "design/NotebookPaperControls.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetConfirm.h"
#include "design/NotesSheetDialog.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace notes {

namespace {

const QString kEmptyNameError = QStringLiteral("名前を入力してください。");

}  // namespace

NameEntryField::NameEntryField(const QString& hint, const QString& initial, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    NotebookNameField::Options options;
    options.label = QStringLiteral("名前");
    options.text = initial;
    options.hint = hint.isEmpty() ? QStringLiteral("名前を入力") : hint;
    options.maxLength = kMaxLength;
    options.key = QStringLiteral("name-entry-input");
    // Both callbacks use members assigned just below, so they must not run before the constructor
    // has set name_ and field_.
    options.onChanged = [this](const QString&) { name_->setErrorText(std::nullopt); };
    options.onSubmitted = [this] { submit(); };
    name_ = new NotebookNameField(options, this);
    field_ = name_->field();
    // The initial name starts selected, so typing replaces it.
    field_->selectAll();
    column->addWidget(name_);
    setFocusProxy(field_);
}

QString NameEntryField::error() const { return name_->errorText(); }

void NameEntryField::submit() {
    if (submitted_)
        return;
    // "  Plan  " answers "Plan"; spaces alone count as empty and leave submitted_ false, so the
    // user can try again.
    const QString name = field_->text().trimmed();
    if (name.isEmpty()) {
        name_->setErrorText(kEmptyNameError);
        return;
    }
    // Set before the pop, so that a repeated submit cannot pop a second sheet.
    submitted_ = true;
    notesPopSheet(this, name);
}

QWidget* makeNameEntrySheet(const QString& title, const QString& hint, const QString& initial) {
    auto* body = new NameEntryField(hint, initial);
    GlassDialogOptions options;
    options.title = title;
    options.content = body;
    options.leading = NotesSheetDialog::makeCloseButton(QStringLiteral("名前の変更をキャンセル"));
    options.trailing = new NotesSheetConfirm([body] { body->submit(); }, QStringLiteral("変更を保存"));
    options.fullScreenOnPhone = true;
    options.maxWidth = 500;
    options.maxHeight = 660;
    return new GlassDialog(options);
}

QFuture<std::optional<QString>> showNotesNameEntry(QWidget* context, const QString& title, const QString& hint,
                                                   const QString& initial) {
    // The builder holds its own copies of the strings, not references to this call's arguments.
    return showNotesFormSheetFor<QString>(context,
                                          [title, hint, initial] { return makeNameEntrySheet(title, hint, initial); });
}

}  // namespace notes
