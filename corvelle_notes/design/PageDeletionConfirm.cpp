/*
 * Asks whether pages may be deleted and gives the answer as a future.
 * confirmNotebookPageDeletion() hands a builder for the dialog to the form sheet, a button pops
 * the sheet with true or false, and that value is turned into a plain bool. Whatever else ends the
 * sheet counts as a no.
 */
#include "design/PageDeletionConfirm.h"

#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"

#include "engine/Futures.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace notes {

QString pageDeletionTitle(int count) {
    // Only exactly 1 gets the wording without a number: 3 gives "3ページを削除", and 0 would show its
    // number too.
    return count == 1 ? QStringLiteral("ページを削除") : QString::number(count) + QStringLiteral("ページを削除");
}

QString pageDeletionMessage(int count) {
    return count == 1 ? QStringLiteral("このページを削除します。元に戻すことはできません。")
                      : QStringLiteral("選択した") + QString::number(count) +
                            QStringLiteral("ページを削除します。元に戻すことはできません。");
}

QWidget* makePageDeletionDialog(int count) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* message = new QLabel(pageDeletionMessage(count), body);
    message->setObjectName(QStringLiteral("page-delete-message"));
    message->setWordWrap(true);
    column->addWidget(message);
    auto* confirm = new QPushButton(QStringLiteral("削除"));
    confirm->setObjectName(QStringLiteral("confirm-page-delete"));
    confirm->setFixedHeight(50);
    confirm->setCursor(Qt::PointingHandCursor);
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: #F05B52; color: white; border: none;"
                                          " border-radius: 14px; font-weight: 600; font-size: 15px; }"
                                          " QPushButton:pressed { background: #D84B43; }"));
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"));
    cancel->setObjectName(QStringLiteral("cancel-page-delete"));
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 8px;"
                                         " font-size: 14px; font-weight: 600; color: palette(window-text); }"));

    GlassDialogOptions options;
    options.title = pageDeletionTitle(count);
    options.content = body;
    options.actions = {cancel, confirm};  // shown with the delete button on top
    options.maxWidth = 420;
    options.padding = QMarginsF(22, 22, 22, 22);
    options.scrollable = false;
    auto* dialog = new GlassDialog(options);
    dialog->setObjectName(QStringLiteral("page-delete-confirm"));
    // The dialog is also the context object of both connections, so they end with it and the
    // captured pointer is not used after its deletion.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { notesPopSheet(dialog, true); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { notesPopSheet(dialog, false); });
    return dialog;
}

QFuture<bool> confirmNotebookPageDeletion(QWidget* context, int count) {
    // The callback below keeps its own copy of this pointer, so the promise outlives this
    // function, which returns before the user answers.
    auto promise = engine::startedPromise<bool>();
    QFuture<bool> future = promise->future();
    // The count is captured by value, so the builder does not depend on this call's stack.
    engine::whenDone(showNotesFormSheet(context, [count] { return makePageDeletionDialog(count); }),
                     [promise](QFuture<QVariant> asked) {
                         // The order matters: result() is read only once the future is known to
                         // have finished, not been cancelled and hold a result. Without a result
                         // there would be nothing to read. An empty variant differs from true and
                         // so gives false.
                         const bool yes = asked.isFinished() && !asked.isCanceled() && asked.resultCount() > 0 &&
                                          asked.result() == QVariant(true);
                         // The result has to be added before finish(), since a finished promise
                         // takes no more results.
                         promise->addResult(yes);
                         promise->finish();
                     });
    return future;
}

}  // namespace notes
