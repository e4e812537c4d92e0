// The library screen's note card, its menu and the menu's actions, and the one guarded
// change of a notebook's metadata.

#include "library/LibraryScreenState.h"

#include "library/LibraryCloud.h"
#include "library/LibraryHiddenGate.h"
#include "library/LibraryHome.h"
#include "library/LibraryNoteCard.h"
#include "library/LibraryNoteMenu.h"
#include "library/LibraryScreen.h"
#include "library/NoteMetadataSnapshot.h"
#include "model/Library.h"
#include "model/LibraryActivity.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "design/NotesFormSheet.h"
#include "design/NotesMenu.h"
#include "design/PaperSettingsSheet.h"
#include "design/NotesSheetDialog.h"
#include "documents/CvLeafExport.h"
#include "engine/Futures.h"
#include "shell/ExportOptionsSheet.h"
#include "shell/NotesActionButton.h"
#include "shell/PdfExportProgress.h"
#include "shell/PlatformFiles.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPromise>

namespace notes {

namespace {

const QString kLoadFailed = QStringLiteral("ノートを読み込めませんでした。");
const QString kSaveFailed = QStringLiteral("変更を保存できませんでした。");
const QString kPurgeFailed = QStringLiteral("削除できませんでした。");
const QString kPurgeText = QStringLiteral("完全に削除すると、ゴミ箱から復元できなくなります。");
const QString kExportFailed = QStringLiteral("書き出せませんでした。保存先や空き容量を確認してください。");
const QString kPrintFailed = QStringLiteral("印刷データを準備できませんでした。");

// Qt counts milliseconds and LocalDateTime microseconds: 1500 becomes 1500000.
LocalDateTime localTime(const QDateTime& time) {
    return LocalDateTime::fromEpochMicroseconds(time.toMSecsSinceEpoch() * 1000);
}

// The purge confirmation: "キャンセル" answers no, the red "今すぐ削除" yes.
QWidget* purgeConfirmation() {
    auto* text = new QLabel(kPurgeText);
    text->setWordWrap(true);
    auto* cancel = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("キャンセル"));
    cancel->setObjectName(QStringLiteral("purge-cancel"));
    auto* purge = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("今すぐ削除"));
    purge->setObjectName(QStringLiteral("purge-confirm"));
    auto* dialog = new NotesSheetDialog(QStringLiteral("今すぐ削除"), text, {cancel, purge});
    // A changed copy of the dialog's theme, installed on the purge button alone, so "キャンセル" keeps
    // the normal colours.
    series::Theme red = series::SeriesTheme::of(dialog);
    red.colorScheme.primary = red.colorScheme.error;
    red.colorScheme.onPrimary = red.colorScheme.onError;
    series::SeriesTheme::install(purge, red);
    // The value given to notesPopSheet is the answer that the "purge" branch of noteAction reads
    // with toBool.
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, false); });
    QObject::connect(purge, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, true); });
    return dialog;
}

}  // namespace

// Builds the card for one notebook, which must not be null. The callbacks keep a guarded pointer
// to the screen state, because the card may outlive it. With feedback set, the card gets no menu
// key and leaves the menu anchor alone.
QWidget* LibraryScreenState::noteCard(const NotebookPtr& notebook, bool feedback) {
    const QString id = notebook->id();
    // Also true when notebooks are selected without the selecting mode. The tap and star callbacks
    // capture this value, so a card keeps the behaviour it was built with.
    const bool selectionActive = selecting || !selection.isEmpty();
    const QPointer<LibraryScreenState> self(this);

    // A tap, or the star while selecting: toggles the notebook in the selection.
    auto toggleSelection = [self, id] {
        if (!self)
            return;
        if (self->selection.contains(id))
            self->selection.remove(id);
        else
            self->selection.insert(id);
        self->rebuild();
    };

    LibraryNoteCardOptions options;
    options.notebook = notebook;
    options.library = library.get();
    options.listLayout = listLayout;
    options.feedback = feedback;
    options.selectionActive = selectionActive;
    options.selected = selection.contains(id);
    // An empty folder id means the notebook lies in no folder, so there is no title to look up.
    options.folderTitle = notebook->folder.isEmpty() || !library ? QString() : library->folderTitle(notebook->folder);
    options.trashDaysRemaining = notebook->trashDaysRemaining(localTime(clock().now()));
    if (!feedback)
        options.menuKey = QStringLiteral("note-menu-") + id;
    options.onTap = [self, notebook, selectionActive, toggleSelection] {
        if (!self || self->busy)
            return;
        if (selectionActive)
            return toggleSelection();
        // A notebook in the trash doesn't open on a tap; its menu still works.
        if (!notebook->deleted)
            self->open(notebook);
    };
    options.onFavorite = [self, notebook, selectionActive, toggleSelection] {
        if (!self || self->busy)
            return;
        if (selectionActive)
            return toggleSelection();
        // The last argument marks the change as quiet, which updateNoteMetadata stores in the
        // screen's quiet flag while it saves.
        self->updateNoteMetadata(notebook, [](Notebook& n) { n.favorite = !n.favorite; }, true);
    };
    // The choices are worked out on each call, so they reflect the notebook's state at that time
    // and not when the card was built.
    options.menuChoices = [self, notebook] {
        return self ? self->noteChoices(notebook) : QList<series::SeriesChoiceOption>();
    };
    options.menuSubOptions = [self, notebook](const QVariant& value) {
        return self ? self->noteSubmenu(notebook, value.toString()) : std::nullopt;
    };
    options.onMenuChoice = [self, notebook](const QString& value) {
        if (self)
            self->noteAction(notebook, value);
    };

    auto* card = new LibraryNoteCard(std::move(options));
    if (!feedback) {
        // The key for an id is created once and then reused; each new card only attaches its own
        // menu button. menuRect can thus find the button through the same key after a rebuild.
        auto anchor = noteAnchors.find(id);
        if (anchor == noteAnchors.end())
            anchor = noteAnchors.insert(id, LibraryViewKey());
        anchor->attach(card->menuButton());
    }
    return card;
}

QList<series::SeriesChoiceOption> LibraryScreenState::noteChoices(const NotebookPtr& notebook) {
    // Writing by keyboard is offered on every platform here, while drive sync depends on what the
    // platform supports.
    return libraryNoteChoices(*notebook,
                              LibraryNoteMenuPlatform{.keyboardWriting = true, .driveSyncSupported = NotesDriveSync::supported()});
}

std::optional<QList<series::SeriesChoiceOption>> LibraryScreenState::noteSubmenu(const NotebookPtr& notebook,
                                                                                const QString& value) {
    return libraryNoteSubmenu(*notebook, value);
}

// Runs one menu choice. The returned future finishes when the action is over and says nothing
// about success; problems are reported through notice. Each branch has to reach finish on all its
// paths, early refusals included, or a waiting caller would never go on.
QFuture<void> LibraryScreenState::noteAction(const NotebookPtr& notebook, const QString& value) {
    const QPointer<LibraryScreenState> self(this);
    auto promise = engine::startedPromise<void>();
    QFuture<void> future = promise->future();
    auto finish = [promise] { promise->finish(); };
    // Ends the action once the metadata change has run.
    auto afterUpdate = [this, self, finish](QFuture<bool> saved, std::function<void(bool)> then = {}) {
        // The optional follow-up runs before finish, and only while the screen state exists. It
        // gets the outcome, so it is also called after a failed save.
        engine::whenDone(saved, [self, finish, then](QFuture<bool> done) {
            const bool ok = engine::answeredYes(done);
            if (self && then)
                then(ok);
            finish();
        });
    };

    if (value == QLatin1String("keyboard")) {
        // The outcome of opening is not passed on.
        engine::whenDone(open(notebook, true), [finish](QFuture<void>) { finish(); });
    } else if (value == QLatin1String("drive")) {
        // The action counts as over once the drive view has been asked for, not when it closes.
        if (services().showDriveSync && screen_)
            services().showDriveSync(screen_, library);
        finish();
    } else if (value == QLatin1String("hidden")) {
        // The same gate object is carried through the callbacks, so the one unlocked is the one
        // asked for its error and locked again.
        const LibraryHiddenGate gate = LibraryHiddenGate::installed();
        // Unlocking comes first in both directions, for hiding a notebook and for showing it
        // again.
        engine::whenDone(gate.unlock(), [this, self, notebook, gate, finish, afterUpdate](QFuture<bool> unlocked) {
            const bool ok = engine::answeredYes(unlocked);
            if (!self)
                return finish();
            if (!ok || !mounted()) {
                notice(gate.lastError().value_or(LibraryHome::kUnlockRequired));
                return finish();
            }
            const QString id = notebook->id();
            afterUpdate(updateNoteMetadata(notebook, [](Notebook& n) { n.hidden = !n.hidden; }),
                        [this, id, gate](bool saved) {
                            if (saved) {
                                // The notebook moves between the normal and the hidden lists, so
                                // it must not stay in a selection made in the old one.
                                selection.remove(id);
                                if (library)
                                    library->activity().synchronize(library->notebooks());
                            }
                            // Outside the hidden destination the unlock served this one change, so
                            // the gate is locked again whether or not the save worked. Inside it
                            // the gate stays open.
                            if (!hiddenDestination)
                                gate.lock();
                        });
        });
    } else if (value == QLatin1String("name")) {
        if (!screen_)
            return finish(), future;
        engine::whenDone(renameNotebookSheet(screen_, notebook->title),
                         [this, self, notebook, finish, afterUpdate](QFuture<std::optional<QString>> answered) {
                             // A cancelled or empty future has no result to read, so it is checked
                             // first and treated as no answer.
                             const std::optional<QString> title =
                                 !answered.isCanceled() && answered.resultCount() > 0 ? answered.result() : std::nullopt;
                             // An empty title is dropped as well, and the notebook keeps its old
                             // one.
                             if (!self || !title || title->isEmpty())
                                 return finish();
                             const QString newTitle = *title;
                             afterUpdate(updateNoteMetadata(notebook, [newTitle](Notebook& n) { n.title = newTitle; }));
                         });
    } else if (value == QLatin1String("folder")) {
        // Any answer, the current folder included, is saved; no answer changes nothing.
        engine::whenDone(chooseMoveDestination(notebook->folder),
                         [this, self, notebook, finish, afterUpdate](QFuture<std::optional<QString>> chosen) {
                             std::optional<QString> folder;
                             // A failed or cancelled choice throws here; leaving folder unset
                             // turns it into "no answer".
                             try {
                                 folder = engine::takeResult(chosen);
                             } catch (...) {
                             }
                             // Only a missing answer stops the move. An empty string is a valid
                             // choice and takes the notebook out of its folder.
                             if (!self || !folder || !mounted())
                                 return finish();
                             const QString target = *folder;
                             afterUpdate(updateNoteMetadata(notebook, [target](Notebook& n) { n.folder = target; }));
                         });
    } else if (value == QLatin1String("star")) {
        afterUpdate(updateNoteMetadata(notebook, [](Notebook& n) { n.favorite = !n.favorite; }, true));
    } else if (value == QLatin1String("trash")) {
        // One choice serves both directions: it moves the notebook to the trash or brings it back.
        // updateNoteMetadata then stamps the trash time.
        afterUpdate(updateNoteMetadata(notebook, [](Notebook& n) { n.deleted = !n.deleted; }));
    } else if (value == QLatin1String("purge")) {
        // Only a notebook already in the trash can be purged, and not while a cloud sync or
        // another operation runs.
        if (!notebook->deleted || busy || (icloud && icloud->syncing()) || !screen_)
            return finish(), future;
        engine::whenDone(showNotesFormSheet(screen_, [] { return purgeConfirmation(); }),
                         [this, self, notebook, finish](QFuture<QVariant> answered) {
                             // Only the red button answers true; a sheet closed in some other way
                             // counts as no.
                             const bool yes = !answered.isCanceled() && answered.resultCount() > 0 &&
                                              answered.result().toBool();
                             if (!self || !yes || !mounted())
                                 return finish();
                             busy = true;
                             rebuild();
                             engine::whenDone(library->purge(notebook), [this, self, notebook, finish](QFuture<bool> done) {
                                 if (!self || !mounted())
                                     return finish();
                                 const bool ok = engine::answeredYes(done);
                                 // The selection and the cloud follow only after the library has
                                 // really removed the notebook; a failed purge leaves both as they
                                 // were.
                                 if (ok) {
                                     selection.remove(notebook->id());
                                     syncCloud();
                                 } else {
                                     notice(library->error().value_or(kPurgeFailed));
                                 }
                                 busy = false;
                                 rebuild();
                                 finish();
                             });
                         });
    } else if (value == QLatin1String("pdf") || value == QLatin1String("cvleaf") || value == QLatin1String("print")) {
        if (busy || !screen_ || !mounted())
            return finish(), future;
        // Stays set from here until done runs, so other guarded operations are refused during the
        // whole export, its dialogs included.
        busy = true;
        quiet = false;
        rebuild();
        // The last step of every outcome: the report (when there is one) and busy off.
        auto done = [this, self, finish](std::optional<QString> report) {
            if (self && mounted()) {
                if (report)
                    notice(*report);
                busy = false;
                rebuild();
            }
            finish();
        };
        runExport(notebook, value, done);
    } else {
        // An unknown value does nothing, but the future must still finish.
        finish();
    }
    return future;
}

// Exports or prints one notebook and hands the outcome to done: a sentence to show, or nothing.
// noteAction has set busy before calling and relies on done to clear it, so every path here must
// end in done.
void LibraryScreenState::runExport(const NotebookPtr& notebook, const QString& value,
                                  std::function<void(std::optional<QString>)> done) {
    const QPointer<LibraryScreenState> self(this);
    const QString generic = value == QLatin1String("print") ? kPrintFailed : kExportFailed;
    // A cancelled export is the user's own decision and stays silent; other failures get a
    // sentence, with the general one for this kind of action as the fallback.
    auto failed = [done, generic](const std::exception_ptr& failure) {
        done(isCancelledPdfExport(failure) ? std::nullopt
                                           : std::optional<QString>(exportFailureSentence(failure, generic)));
    };

    if (value == QLatin1String("cvleaf")) {
        CvExportSteps steps;
        // If the screen has gone, the export receives no options, the same form as an unanswered
        // options sheet.
        steps.askOptions = [self] {
            return self && self->screen_
                       ? askCvExport(self->screen_, false, ExportZipPreference::appearance(&self->appearance()))
                       : engine::readyFuture(std::optional<CvExportOptions>());
        };
        steps.save = [](CvExportFile file) { return saveFileAs(std::move(file.bytes), file.name, file.mimeType); };
        steps.stillShown = [self] { return self && self->mounted(); };
        engine::whenDone(exportCvLeafs({notebook}, false, std::move(steps)), [done, failed](QFuture<QString> exported) {
            if (const std::exception_ptr failure = engine::failureOf(exported))
                return failed(failure);
            // The exporter words its own result, which is shown as it stands; without a result
            // nothing is reported.
            done(exported.isCanceled() || exported.resultCount() == 0 ? std::nullopt
                                                                       : std::optional<QString>(exported.result()));
        });
        return;
    }

    const bool print = value == QLatin1String("print");
    // Copied now, because the print job starts only after the PDF has been made.
    const QString title = notebook->title;
    engine::whenDone(createPdfWithProgress(screen_, {notebook}), [self, print, title, done,
                                                                  failed](QFuture<QByteArray> made) {
        if (const std::exception_ptr failure = engine::failureOf(made))
            return failed(failure);
        // With the screen gone or no bytes made, the PDF is dropped without a save or print
        // dialog, yet done still runs so that the action ends.
        if (!self || !self->mounted() || made.isCanceled() || made.resultCount() == 0)
            return done(std::nullopt);
        if (print) {
            // A dismissed print dialog is not reported; neither is a finished job.
            engine::whenDone(printPdf(title, made.result()), [done, failed](QFuture<PrintOutcome> printed) {
                if (const std::exception_ptr failure = engine::failureOf(printed))
                    return failed(failure);
                done(std::nullopt);
            });
            return;
        }
        engine::whenDone(saveFileAs(made.result(), QStringLiteral("Quillvane.pdf"), QStringLiteral("application/pdf")),
                         [done, failed](QFuture<bool> saved) {
                             if (const std::exception_ptr failure = engine::failureOf(saved))
                                 return failed(failure);
                             // Unlike a dismissed print dialog, a declined save is reported.
                             done(engine::answeredYes(saved) ? QStringLiteral("PDFを保存しました。")
                                                             : QStringLiteral("保存をキャンセルしました。"));
                         });
    });
}

// The one path for changing a notebook's metadata: load if needed, snapshot, change, save, and
// restore on failure. The future gives true after a successful save and false when the change was
// refused, the content didn't load or the save answered no; a save that throws passes its
// exception on.
QFuture<bool> LibraryScreenState::updateNoteMetadata(const NotebookPtr& notebook,
                                                     std::function<void(Notebook&)> change, bool quietly) {
    // Refused without a notice, so a caller that wants to explain this must do so itself.
    if (busy || !mounted() || !library)
        return engine::readyFuture(false);
    auto promise = engine::startedPromise<bool>();
    QFuture<bool> future = promise->future();
    const QPointer<LibraryScreenState> self(this);

    // Shared by both paths below: run at once for a loaded notebook, or after loading for a
    // summary.
    auto apply = [this, self, notebook, change = std::move(change), quietly, promise]() {
        // Another operation may have started while the content loaded.
        if (!self || busy || !mounted())
            return engine::finishWith(promise, false);
        // Taken before the change, since it is what a failed save restores. The order of snapshot,
        // change, trash stamp and save must be kept.
        const NoteMetadataSnapshot snapshot = NoteMetadataSnapshot::of(*notebook);
        busy = true;
        quiet = quietly;
        rebuild();
        change(*notebook);
        // Runs after the change, because it compares the notebook with the snapshot's state to
        // handle the trash time.
        snapshot.stampTrash(*notebook, localTime(clock().now()));
        engine::whenDone(library->save(notebook), [self, notebook, snapshot, promise](QFuture<bool> saved) {
            const std::exception_ptr failure = engine::failureOf(saved);
            // failure is tested first because result() would throw the stored exception again.
            const bool ok = !failure && saved.result();
            // A save that failed or threw leaves the notebook as it was.
            if (!ok)
                snapshot.restore(*notebook);
            if (self && self->mounted()) {
                // Only a plain no is reported here; a thrown failure travels to the caller through
                // the promise.
                if (!ok && !failure)
                    self->notice(self->library->error().value_or(kSaveFailed));
                self->busy = false;
                self->quiet = false;
                self->rebuild();
            }
            if (failure) {
                // Setting the exception doesn't complete the promise, so finish has to follow.
                promise->setException(failure);
                promise->finish();
                return;
            }
            engine::finishWith(promise, ok);
        });
    };

    // A notebook with its content in memory is changed at once, so busy is already set when this
    // call returns.
    if (!notebook->summaryOnly()) {
        apply();
        return future;
    }
    // busy is not set while the content loads, which is why apply tests it again before touching
    // the notebook.
    engine::whenDone(library->ensureLoaded(notebook), [this, self, promise, apply](QFuture<void> loaded) {
        if (!self)
            return engine::finishWith(promise, false);
        if (engine::failureOf(loaded) || loaded.isCanceled()) {
            // Nothing has been changed at this point, so there is nothing to restore.
            notice(kLoadFailed);
            return engine::finishWith(promise, false);
        }
        apply();
    });
    return future;
}

// The place a menu opens from: the attached button if it still exists, otherwise a fixed spot near
// the top right. In a window 800 wide that spot runs from 728 to 768, leaving 32 to the edge.
QRectF LibraryScreenState::menuRect(const LibraryViewKey& key) const {
    if (QWidget* carrier = key.widget())
        return series::seriesAnchorRect(carrier);
    const double width = screen_ ? screen_->window()->width() : 0;
    return QRectF(width - 72, 80, 40, 40);
}

}  // namespace notes
