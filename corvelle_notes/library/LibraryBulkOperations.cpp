// What the library screen does with several notebooks at once: the selected notebooks in
// the library's order, moving them into one folder, sharing them as one PDF or one
// Quillvane file each, moving them to the trash or purging them, and the destination
// chooser that the bulk move and the note menu share.

#include "library/LibraryScreenState.h"
#include "library/NotebookSaveSteps.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "design/NotesWorkspaceSheet.h"
#include "documents/CvLeafExport.h"
#include "engine/Async.h"
#include "engine/AsyncTask.h"
#include "engine/Futures.h"
#include "library/LibraryCloud.h"
#include "library/LibraryFilter.h"
#include "library/LibraryGlyph.h"
#include "library/LibraryScreen.h"
#include "model/Library.h"
#include "shell/ExportOptionsSheet.h"
#include "shell/NotesActionButton.h"
#include "shell/PdfExportProgress.h"
#include "shell/PlatformFiles.h"
#include "shell/SettingsRows.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

namespace notes {

using engine::AsyncTask;
using namespace library_destination;

const QString LibraryScreenState::kShareFailed = QStringLiteral("共有ファイルを作成できませんでした。");
const QString LibraryScreenState::kTopLevelLabel = QStringLiteral("ライブラリ（フォルダなし）");

namespace {

const QString kLoadFailed = QStringLiteral("ノートを読み込めませんでした。");
const QString kMoveSaveFailed = QStringLiteral("移動を保存できませんでした。");
const QString kDeleteFailed = QStringLiteral("削除できませんでした");
const QString kPurgeText = QStringLiteral(
    "Quillvaneのゴミ箱から復元できなくなります。同期先への反映にはiCloud同期が必要です。別途書き出したファイルやバックアップは削除されません。");

// Converts Qt's milliseconds to the microseconds of LocalDateTime, so 1500 ms become 1500000 and
// the last three digits are zero for every result.
LocalDateTime localTime(const QDateTime& time) {
    return LocalDateTime::fromEpochMicroseconds(time.toMSecsSinceEpoch() * 1000);
}

// The bulk delete's question: "キャンセル" answers no, the red "削除" yes.
QWidget* bulkDeleteConfirmation(const QString& title, const QString& text) {
    auto* body = new QLabel(text);
    body->setObjectName(QStringLiteral("bulk-delete-text"));
    body->setWordWrap(true);
    auto* cancel = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("キャンセル"));
    cancel->setObjectName(QStringLiteral("bulk-delete-cancel"));
    auto* remove = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("削除"));
    remove->setObjectName(QStringLiteral("bulk-delete-confirm"));
    auto* dialog = new NotesSheetDialog(title, body, {cancel, remove});
    // The theme is copied and only the delete button receives the changed copy, so the cancel
    // button and the rest of the dialog keep their normal colours.
    series::Theme red = series::SeriesTheme::of(dialog);
    red.colorScheme.primary = red.colorScheme.error;
    red.colorScheme.onPrimary = red.colorScheme.onError;
    series::SeriesTheme::install(remove, red);
    // Both buttons close the sheet with a bool. The caller accepts only a bool that is true, so a
    // sheet that ends without such a value counts as a refusal.
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, false); });
    QObject::connect(remove, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, true); });
    return dialog;
}

// The share choice: one PDF of everything, or one Quillvane file per notebook.
QWidget* bulkShareChoice() {
    QList<QWidget*> rows;
    // The rows have to exist before the dialog that contains them, but their tap handlers need
    // that dialog. They share this holder, which is filled once the dialog is built. The QPointer
    // inside becomes null when the dialog is destroyed, and a tap then does nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto row = [&](const QString& value, const QString& title, const QString& icon) {
        SettingsRowOptions options;
        options.key = QStringLiteral("bulk-share-") + value;
        options.title = title;
        options.icon = icon;
        options.onTap = [holder, value] {
            if (*holder)
                notesPopSheet(*holder, value);
        };
        auto* widget = new SettingsRow(options);
        widget->setObjectName(options.key);
        rows.append(widget);
    };
    row(QStringLiteral("pdf"), QStringLiteral("PDFにまとめて端末から共有"), QStringLiteral("file-pdf"));
    row(QStringLiteral("cvleaf"), QStringLiteral("Quillvane形式（1冊＝1ファイル）"), QStringLiteral("file-quillvane"));
    auto* dialog = new NotesSheetSimpleDialog(QStringLiteral("まとめて共有"), {new SettingsRowGroup(rows, true)});
    *holder = dialog;
    return dialog;
}

// Offers the top level first, under the empty key, and then the library's folders. The answer
// therefore has two different blank cases: an empty string means "move out of all folders", while
// no value means that nothing was chosen or that the picker failed.
AsyncTask<std::optional<QString>> runChooser(LibraryScreenState* state, std::optional<QString> selected) {
    QList<QString> items{QString()};
    items.append(state->library->folders());
    // The two callbacks hold their own shared pointer, so the library stays alive for as long as
    // the picker may still ask them for an icon or a label.
    std::shared_ptr<Library> library = state->library;
    std::function<QWidget*(const QString&)> icon = [library](const QString& key) -> QWidget* {
        if (key.isEmpty())
            return new LibraryGlyph(QStringLiteral("books"), std::nullopt, 24);
        return new LibraryGlyph(QStringLiteral("folder"), library->folderColor(key), 24);
    };
    std::function<QString(const QString&)> label = [library](const QString& key) {
        return key.isEmpty() ? LibraryScreenState::kTopLevelLabel : library->folderTitle(key);
    };
    const QFuture<std::optional<QString>> picking =
        showNotesWorkspacePicker<QString>(state->screen(), icon, label, items, selected);
    try {
        co_return co_await picking;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Moves the batch one notebook after another: load it, set its folder, save it, and go on only
// when the save succeeded. The screen stays marked busy from the chosen destination to the end of
// the loop.
AsyncTask<void> runBulkMove(LibraryScreenState* state) {
    // The list is taken before the chooser opens, so a selection that changes while it is open
    // does not alter which notebooks are moved.
    const QList<NotebookPtr> notebooks = state->batch();
    const QFuture<std::optional<QString>> choosing = state->chooseMoveDestination(std::nullopt);
    std::optional<QString> answer;
    try {
        answer = co_await choosing;
    } catch (...) {
    }
    // busy is not set while the chooser is open, so another operation may have started in the
    // meantime and the check made by bulkMove has to be repeated. An empty target passes, because
    // it stands for the top level.
    if (!answer || !state->mounted() || state->busy)
        co_return;
    const QString target = *answer;
    state->busy = true;
    state->quiet = false;
    state->rebuild();
    bool failed = false;
    for (const NotebookPtr& notebook : notebooks) {
        const QFuture<bool> loading = loadForSave(state, notebook);
        const bool loaded = co_await loading;
        if (!loaded) {
            failed = true;
            break;
        }
        // The folder is changed in the notebook itself before the save. Both old values are kept
        // so that a failed save leaves the notebook in memory as it was.
        const QString folder = notebook->folder;
        const LocalDateTime updated = notebook->updated;
        notebook->folder = target;
        const QFuture<bool> saving = saveQuietly(state, notebook);
        const bool saved = co_await saving;
        if (!saved) {
            notebook->folder = folder;
            notebook->updated = updated;
            failed = true;
            // The first failure ends the loop, and earlier moves are not undone. If the third of
            // five notebooks fails, the first two stay in the new folder and the last two are
            // never touched.
            break;
        }
    }
    if (!state->mounted())
        co_return;
    // The selection is cleared only after a complete success. Otherwise it stays as it is, and the
    // library's own error text is preferred to the general sentence.
    if (!failed && !state->library->error())
        state->selection.clear();
    else
        state->notice(state->library->error().value_or(kMoveSaveFailed));
    state->busy = false;
    state->rebuild();
}

// Asks for the format, then runs one of two exports. Both leave their outcome in one optional
// report, which is shown at the end; no report, or an empty one, shows nothing.
AsyncTask<void> runBulkShare(LibraryScreenState* state) {
    const QList<NotebookPtr> notebooks = state->batch();
    const QFuture<QVariant> choosing = showNotesFormSheet(state->screen(), [] { return bulkShareChoice(); });
    QString answer;
    try {
        const QVariant chosen = co_await choosing;
        answer = chosen.toString();
    } catch (...) {
    }
    // A dismissed or failed sheet leaves the answer without one of the two known values, so it
    // ends here before the screen is marked busy.
    if ((answer != QLatin1String("pdf") && answer != QLatin1String("cvleaf")) || !state->mounted() || state->busy)
        co_return;
    state->busy = true;
    state->quiet = false;
    state->rebuild();
    std::optional<QString> report;
    if (answer == QLatin1String("cvleaf")) {
        // The export steps can run after the screen state has been destroyed. They hold a QPointer
        // and test it first, where the raw pointer would dangle.
        QPointer<LibraryScreenState> self(state);
        CvExportSteps steps;
        // Without a screen to ask on, the step returns a finished future with no options instead
        // of opening a sheet.
        steps.askOptions = [self] {
            return self && self->screen()
                       ? askCvExport(self->screen(), true, ExportZipPreference::appearance(&self->appearance()))
                       : engine::readyFuture(std::optional<CvExportOptions>());
        };
        steps.save = [](CvExportFile file) { return saveFileAs(std::move(file.bytes), file.name, file.mimeType); };
        // No share sheet on this desktop: the files go through the save dialog.
        steps.share = [](QList<CvExportFile>) { return engine::readyFuture(CvShareOutcome::Unavailable); };
        steps.stillShown = [self] { return self && self->mounted(); };
        const QFuture<QString> exporting = exportCvLeafs(notebooks, true, std::move(steps));
        try {
            report = co_await exporting;
        } catch (...) {
            report = exportFailureSentence(std::current_exception(), LibraryScreenState::kShareFailed);
        }
    } else {
        const QFuture<QByteArray> making = createPdfWithProgress(state->screen(), notebooks);
        std::optional<QByteArray> pdf;
        try {
            pdf = co_await making;
        } catch (...) {
            // The exception also carries a cancellation by the user. That case leaves the report
            // empty, so no error message appears for it.
            const std::exception_ptr failure = std::current_exception();
            if (!isCancelledPdfExport(failure))
                report = exportFailureSentence(failure, LibraryScreenState::kShareFailed);
        }
        // Checked before the file is handed over, so a PDF that was finished for a closed screen
        // does not open a save dialog.
        if (!state->mounted())
            co_return;
        if (pdf) {
            // The number in the name is the count of notebooks: three notebooks give
            // "Quillvane-3.pdf".
            const QString name = QStringLiteral("Quillvane-") + QString::number(notebooks.size()) + QStringLiteral(".pdf");
            const QFuture<bool> sharing = shareFiles({PlatformFile{name, QStringLiteral("application/pdf"), *pdf}});
            try {
                co_await sharing;
            } catch (...) {
                report = LibraryScreenState::kShareFailed;
            }
        }
    }
    if (!state->mounted())
        co_return;
    if (report && !report->isEmpty())
        state->notice(*report);
    state->busy = false;
    state->rebuild();
}

// Serves both the deletion of the selection and the emptying of the trash. It builds the list,
// asks once for the whole list, and then either purges each notebook or marks it as deleted and
// saves it.
AsyncTask<void> runBulkDelete(LibraryScreenState* state, bool all) {
    QList<NotebookPtr> notebooks;
    if (all) {
        // Emptying the trash ignores the selection. Notebooks that are already purged are left
        // out, and so are hidden ones, which would otherwise be removed without having been
        // mentioned.
        for (const NotebookPtr& notebook : state->library->notebooks())
            if (notebook->deleted && !notebook->purged && !notebook->hidden)
                notebooks.append(notebook);
    } else {
        notebooks = state->batch();
    }
    if (notebooks.isEmpty())
        co_return;
    // In the trash view even a selection is purged, because its notebooks have no further place to
    // go. The same flag picks the wording of the question, so the text and the action agree.
    const bool purge = all || state->view == kTrash;
    const QString count = QString::number(notebooks.size());
    const QString title = purge ? count + QStringLiteral("冊を削除しますか？") : QStringLiteral("ゴミ箱へ移動しますか？");
    const QString text =
        purge ? kPurgeText : count + QStringLiteral("冊をゴミ箱へ移動します。30日後に自動削除されるまで復元できます。");
    const QFuture<QVariant> asking =
        showNotesFormSheet(state->screen(), [title, text] { return bulkDeleteConfirmation(title, text); });
    bool confirmed = false;
    try {
        const QVariant answer = co_await asking;
        // The type is tested as well as the value, because QVariant would also convert a number or
        // a non-empty string to true.
        confirmed = answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (...) {
    }
    if (!confirmed || !state->mounted() || state->busy)
        co_return;
    state->busy = true;
    state->quiet = false;
    state->rebuild();
    bool failed = false;
    for (const NotebookPtr& notebook : notebooks) {
        bool ok = false;
        if (purge) {
            try {
                const QFuture<bool> purging = state->library->purge(notebook);
                ok = co_await purging;
            } catch (...) {
                // An exception from the purge is treated like a false result, so it ends the loop
                // below and busy is still reset.
                ok = false;
            }
        } else if (notebook->deleted) {
            // Already in the trash (the hidden view lists it too): it keeps its time there.
            ok = true;
        } else {
            const QFuture<bool> loading = loadForSave(state, notebook);
            const bool loaded = co_await loading;
            if (loaded) {
                // Kept for undoing a failed save. The deleted flag needs no copy, because this
                // branch is reached only when it was false.
                const std::optional<LocalDateTime> trashedAt = notebook->trashedAt;
                const LocalDateTime updated = notebook->updated;
                notebook->deleted = true;
                // The time comes from the screen's clock and not from the system directly, so a
                // test with its own clock controls the start of the time in the trash.
                notebook->trashedAt = localTime(state->clock().now());
                const QFuture<bool> saving = saveQuietly(state, notebook);
                ok = co_await saving;
                if (!ok) {
                    notebook->deleted = false;
                    notebook->trashedAt = trashedAt;
                    notebook->updated = updated;
                }
            }
        }
        if (!ok) {
            failed = true;
            break;
        }
        // Each finished notebook leaves the selection at once. If the third of five fails, the
        // third, fourth and fifth are still selected for another attempt.
        state->selection.remove(notebook->id());
    }
    if (!state->mounted())
        co_return;
    if (const std::optional<QString>& error = state->library->error())
        state->notice(*error);
    else if (failed)
        state->notice(kDeleteFailed);
    // Runs after a failure too, since notebooks before the failed one may already have changed.
    state->syncCloud();
    state->busy = false;
    state->rebuild();
}

}  // namespace

// Walks the library's ordered list and not the selection, which gives the result its order. A
// selected id that is missing from that list is dropped silently.
QList<NotebookPtr> LibraryScreenState::batch() const {
    QList<NotebookPtr> chosen;
    if (!library)
        return chosen;
    for (const NotebookPtr& notebook : library->orderedNotes())
        if (selection.contains(notebook->id()))
            chosen.append(notebook);
    return chosen;
}

// Without a library or a screen the result is the same empty answer as a cancelled choice, so
// callers need no extra case.
QFuture<std::optional<QString>> LibraryScreenState::chooseMoveDestination(const std::optional<QString>& selected) {
    if (!library || !screen())
        return engine::readyFuture(std::optional<QString>());
    return runChooser(this, selected);
}

QFuture<void> LibraryScreenState::bulkMove() {
    if (busy || !library || !mounted() || selection.isEmpty())
        return engine::readyFuture();
    return runBulkMove(this);
}

QFuture<void> LibraryScreenState::bulkShare() {
    if (busy || !library || !mounted() || batch().isEmpty())
        return engine::readyFuture();
    return runBulkShare(this);
}

// Also refuses while iCloud is syncing. An empty selection is not tested here, because with "all"
// set it does not matter; runBulkDelete checks the list it has built.
QFuture<void> LibraryScreenState::bulkDelete(bool all) {
    if (busy || (icloud && icloud->syncing()) || !library || !mounted())
        return engine::readyFuture();
    return runBulkDelete(this, all);
}

}  // namespace notes
