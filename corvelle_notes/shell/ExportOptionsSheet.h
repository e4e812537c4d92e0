#pragma once

// The options sheet of a Quillvane-file export: wrapping in a ZIP, password protection
// and the file's cover picture. "続ける" checks the passwords, stores a changed ZIP choice
// in the preferences (without notifying their listeners) and closes the sheet with the
// options; "キャンセル", the close button, a tap outside and the back action close it
// without.

#include "documents/CvLeafExport.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace notes {

class NotesActionButton;
class NotesAppearance;
class NotesSwitchRow;

// Where the sheet keeps the ZIP choice between exports.
struct ExportZipPreference {
    std::function<bool()> read;
    // Stores the new value; the future says whether it was stored. On false (or a
    // failure) the sheet puts the old value back itself through `restore`.
    std::function<QFuture<bool>(bool zip)> write;
    std::function<void(bool zip)> restore;

    // A preferences store's zipNoteExports (by default the process's one store), written
    // with update(false). The store must outlive the sheet.
    static ExportZipPreference appearance(NotesAppearance* store = nullptr);
};

// The sheet's body, from the intro line to the buttons.
class ExportOptionsDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPasswordBytes = 1024;
    static constexpr double kMaxWidth = 440;

    ExportOptionsDialog(bool share, ExportZipPreference preference, QWidget* parent = nullptr);

    // The sheet's state, for tests and screens.
    bool zip() const { return zip_; }
    bool protect() const { return protect_; }
    bool firstPageCover() const { return firstPage_; }
    bool saving() const { return saving_; }
    QString error() const { return error_; }
    QString coverSubtitle() const;

    NotesSwitchRow* zipRow() const { return zipRow_; }
    NotesSwitchRow* protectRow() const { return protectRow_; }
    NotesSwitchRow* coverRow() const { return coverRow_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* confirmationField() const { return confirmation_; }
    NotesActionButton* continueButton() const { return continue_; }

    // "続ける": the checks and the preference write, then the sheet closes with the
    // options (a CvExportOptions in the route's result).
    void submit();

    // Whether two password entries may protect a file: equal, not empty, at most 1,024
    // bytes of UTF-8.
    static bool passwordsAccepted(const QString& password, const QString& confirmation);

private:
    void refresh();
    void setError(const QString& error);
    void close(const CvExportOptions& options);

    bool share_;
    ExportZipPreference preference_;
    bool protect_ = false;
    bool saving_ = false;
    bool zip_ = true;
    bool firstPage_ = false;
    QString error_;

    NotesSwitchRow* zipRow_ = nullptr;
    NotesSwitchRow* protectRow_ = nullptr;
    NotesSwitchRow* coverRow_ = nullptr;
    QWidget* passwordBox_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirmation_ = nullptr;
    QLabel* errorLine_ = nullptr;
    NotesActionButton* continue_ = nullptr;
};

// The whole sheet: a glass dialog titled "Quillvane形式で共有" or "Quillvane形式で保存" with
// a close button ("閉じる"), holding the body.
QWidget* makeExportOptionsSheet(bool share, ExportZipPreference preference);

// Shows the sheet in a dismissible form sheet over the context. Completes with the
// options, or with none when the sheet closed without them.
QFuture<std::optional<CvExportOptions>> askCvExport(QWidget* context, bool share,
                                                    ExportZipPreference preference = ExportZipPreference::appearance());

}  // namespace notes
