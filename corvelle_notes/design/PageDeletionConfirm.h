#pragma once

// The question the editor asks before it deletes pages: a glass dialog in a form sheet
// with a red "削除" button and "キャンセル".

#include <QFuture>
#include <QString>

class QWidget;

namespace notes {

// "ページを削除" for one page, else the count followed by "ページを削除".
QString pageDeletionTitle(int count);
// The single-page message, or "選択した" + count + "ページを削除します。元に戻すことはできません。".
QString pageDeletionMessage(int count);

// The dialog: title, message, the red delete button (key "confirm-page-delete") and the
// cancel button (key "cancel-page-delete"); they pop their sheet with true and false.
QWidget* makePageDeletionDialog(int count);

// True only when the user pressed the delete button; dismissing gives false.
QFuture<bool> confirmNotebookPageDeletion(QWidget* context, int count = 1);

}  // namespace notes
