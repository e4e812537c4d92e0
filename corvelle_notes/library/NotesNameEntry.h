#pragma once

// The name-entry sheet: one field for a name under a title, with a close button that
// dismisses and a confirm button ("変更を保存") that answers the trimmed name. An empty
// name is refused on the sheet with "名前を入力してください。", which the next edit clears.

#include <QFuture>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace notes {

class NotebookNameField;

QFuture<std::optional<QString>> showNotesNameEntry(QWidget* context, const QString& title, const QString& hint = {},
                                                   const QString& initial = {});

// The sheet's content (a glass dialog): what showNotesNameEntry puts in a form sheet.
QWidget* makeNameEntrySheet(const QString& title, const QString& hint, const QString& initial);

// The body of the sheet: the name field with its error line.
class NameEntryField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 500;

    NameEntryField(const QString& hint, const QString& initial, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QString error() const;

    // Closes the sheet with the trimmed name, or shows the error for an empty one. A
    // second confirm while closing does nothing.
    void submit();

private:
    NotebookNameField* name_ = nullptr;
    QLineEdit* field_ = nullptr;
    bool submitted_ = false;
};

}  // namespace notes
