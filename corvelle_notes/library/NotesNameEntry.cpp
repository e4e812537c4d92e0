#include "library/NotesNameEntry.h"

#include "design/NotesFormSheet.h"
#include "design/NotesSheetConfirm.h"
#include "design/NotesSheetDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace notes {

namespace {

const QString kEmptyNameError = QStringLiteral("名前を入力してください。");

}  // namespace

NameEntryField::NameEntryField(const QString& hint, const QString& initial, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("名前"), this);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("name-entry-input"));
    field_->setMaxLength(kMaxLength);
    field_->setPlaceholderText(hint.isEmpty() ? QStringLiteral("名前を入力") : hint);
    field_->setText(initial);
    field_->selectAll();
    label->setBuddy(field_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("name-entry-error"));
    QPalette errorPalette = error_->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(0xFF, 0x3B, 0x30));
    error_->setPalette(errorPalette);
    error_->hide();
    column->addWidget(label);
    column->addWidget(field_);
    column->addWidget(error_);
    connect(field_, &QLineEdit::textEdited, this, [this] {
        error_->clear();
        error_->hide();
    });
    connect(field_, &QLineEdit::returnPressed, this, &NameEntryField::submit);
    setFocusProxy(field_);
}

QString NameEntryField::error() const { return error_->text(); }

void NameEntryField::submit() {
    if (submitted_)
        return;
    const QString name = field_->text().trimmed();
    if (name.isEmpty()) {
        error_->setText(kEmptyNameError);
        error_->show();
        return;
    }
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
    return showNotesFormSheetFor<QString>(context,
                                          [title, hint, initial] { return makeNameEntrySheet(title, hint, initial); });
}

}  // namespace notes
