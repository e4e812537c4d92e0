#pragma once

// The page memo's editor: a short dialog in a form sheet (a dialog on wide windows, a
// bottom sheet on phones) titled "ページのメモ・コメント" with one multi-line field
// (hint "気づき、疑問、次に復習すること…", 5 to 12 lines, at most 20,000 characters) and
// the actions "キャンセル" and the filled "保存", which answers the field's text trimmed.
// The sheet's close button, "キャンセル" and a dismissal answer nothing.

#include <QFuture>
#include <QPlainTextEdit>
#include <QString>

#include <optional>

class QLabel;

namespace notes {

class NotePage;
class NotesSheetDialog;

// A multi-line field that holds at most `maxLength` characters: typing, input-method
// commits and pastes past the limit are cut at it.
class LimitedTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMinLines = 5;
    static constexpr int kMaxLines = 12;

    LimitedTextField(int maxLength, const QString& hint, QWidget* parent = nullptr);
    int maxLength() const { return maxLength_; }
    // The lines shown for the text as it is now (5 to 12).
    int visibleLines() const;

    // The border, text and focus colours of the theme in force.
    void applyTheme();

Q_SIGNALS:
    void lengthChanged(int length);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cutToLimit(int position, int added);
    void fit();

    int maxLength_;
    bool cutting_ = false;
};

class NoteTextSheet {
public:
    static inline const QString kTitle = QStringLiteral("ページのメモ・コメント");
    static inline const QString kHint = QStringLiteral("気づき、疑問、次に復習すること…");
    static inline const QString kCancel = QStringLiteral("キャンセル");
    static inline const QString kSave = QStringLiteral("保存");
    static constexpr int kMaxLength = 20000;
    static constexpr int kBodyWidth = 440;

    // The dialog over this memo ("note-text-sheet"; its field "note-text-field", its
    // actions "note-text-cancel" and "note-text-save").
    static NotesSheetDialog* make(const QString& memo);
};

// Shows the sheet over `memo`; the future gives the trimmed text on save, nothing otherwise.
QFuture<std::optional<QString>> editNoteText(QWidget* context, const QString& memo);
// editNoteText with the page's memo.
QFuture<std::optional<QString>> editPageMemo(QWidget* context, const NotePage& page);

}  // namespace notes
