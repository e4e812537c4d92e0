#pragma once

// The select control of the account pages: a field that shows the chosen entry of a short
// list and, when pressed, opens the kit's anchored choice panel beside it. Values are
// QVariants (text for grades and goal types, integers for years).

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

class AuthPressButton;

// One entry: its value and the text that shows it.
struct NotesAccountSelectItem {
    QVariant value;
    QString label;
};

class NotesAccountSelect : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(const QVariant& value)>;
    // Builds the whole face: `open` is empty while the control is disabled.
    using FaceBuilder = std::function<QWidget*(QWidget* parent, std::function<void()> open, bool isOpen)>;

    static inline const QString kDefaultHint = QStringLiteral("選択してください");

    NotesAccountSelect(QVariant value, QList<NotesAccountSelectItem> items, Changed onChanged = {},
                       QWidget* parent = nullptr);

    const QVariant& value() const { return value_; }
    void setValue(QVariant value);
    const QList<NotesAccountSelectItem>& items() const { return items_; }
    void setItems(QList<NotesAccountSelectItem> items);
    void setOnChanged(Changed onChanged);
    bool enabledForChoice() const { return bool(onChanged_); }
    void setHint(std::optional<QString> hint);
    void setScrollChoices(bool scroll) { scrollChoices_ = scroll; }
    bool scrollChoices() const { return scrollChoices_; }
    void setFaceBuilder(FaceBuilder builder);
    // The line under the field (the form's error text); none hides it.
    void setErrorText(std::optional<QString> error);
    const std::optional<QString>& errorText() const { return error_; }

    bool isOpen() const { return open_; }
    // The index of the item of the current value, if any.
    std::optional<int> currentIndex() const;
    // What the default face shows: the current item's text, else the hint, else
    // "選択してください".
    QString faceText() const;

    // Opens the choice panel and reports the chosen value (also an unchanged one); nothing
    // while open or disabled. Ends when the panel has closed.
    QFuture<void> choose();

    QWidget* face() const { return face_; }

Q_SIGNALS:
    void openChanged(bool open);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildFace();
    void place();

    QVariant value_;
    QList<NotesAccountSelectItem> items_;
    Changed onChanged_;
    std::optional<QString> hint_;
    std::optional<QString> error_;
    bool scrollChoices_ = false;
    bool open_ = false;
    FaceBuilder faceBuilder_;
    QPointer<QWidget> face_;
    QWidget* errorLine_ = nullptr;
};

// The select control as a field of a form: it keeps its value, is always enabled, never
// validates by itself and shows the form's error text under it once the form validates.
class NotesAccountSelectFormField : public NotesAccountSelect {
    Q_OBJECT
public:
    using Validator = std::function<std::optional<QString>(const QVariant& value)>;

    NotesAccountSelectFormField(QVariant initial, QList<NotesAccountSelectItem> items, Changed onChanged = {},
                                QWidget* parent = nullptr);
    void setValidator(Validator validator) { validator_ = std::move(validator); }
    // Runs the validator and shows its message; true when it passes.
    bool validate();

private:
    Changed userChanged_;
    Validator validator_;
};

}  // namespace notes
