#pragma once

// The sheet that tells the user about versions: what is new in the installed version
// ("アップデート情報"), a newer version that may be installed later, or one that must be.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace notes {

class NotesActionButton;

struct NotesUpdateSheetOptions {
    bool required = false;
    bool storeOpenFailed = false;
    bool whatsNew = false;
    QString version;
    QString releaseNotes;
    std::function<void()> onUpdate;
    std::function<void()> onClose;
};

class NotesUpdateSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 88;
    static constexpr int kIconRadius = 22;
    static constexpr int kMaxWidth = 540;
    static constexpr int kMaxHeight = 660;
    static constexpr int kActionHeight = 52;

    // The versions the what's-new sheet lists, newest first, with their bullets.
    static const std::vector<std::pair<QString, QStringList>>& whatsNewList();
    // The release sentence shown for 2.1.0 when a prompt brings no notes of its own.
    static const QString kDefaultReleaseSentence;
    static const QString kStoreFailed;

    explicit NotesUpdateSheet(NotesUpdateSheetOptions options, QWidget* parent = nullptr);

    const NotesUpdateSheetOptions& options() const { return options_; }
    QString title() const;
    QString headline() const;
    // The close control, or null when the update is required.
    QWidget* closeControl() const { return close_; }
    NotesActionButton* primaryButton() const { return primary_; }
    NotesActionButton* secondaryButton() const { return secondary_; }
    // Every text of the body, top to bottom (for tests and assistive reading).
    QStringList bodyTexts() const { return texts_; }

private:
    NotesUpdateSheetOptions options_;
    QWidget* close_ = nullptr;
    NotesActionButton* primary_ = nullptr;
    NotesActionButton* secondary_ = nullptr;
    QStringList texts_;
};

// Opens the what's-new sheet of this version in a dismissible form sheet; both of its
// actions close it. Ends when the sheet has closed.
QFuture<void> showNotesWhatsNew(QWidget* context);

}  // namespace notes
