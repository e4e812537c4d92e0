#pragma once

#include "model/Notebook.h"
#include "model/PageUpdateFolder.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace notes {

// Where a store keeps its files. Without a fixed notebook folder the notebook folder is
// "<support>/notes_v1", and <support> is asked anew on every operation.
struct LocalStoreOptions {
    // The notebook folder to use instead of "<support>/notes_v1".
    std::optional<QString> fixedDirectory{};
    // The application-support folder; the platform's when empty. Tests point it at a
    // temporary folder.
    std::function<QString()> supportFolder{};
    // Microseconds since the Unix epoch for revision tokens; the system clock when empty.
    std::function<qint64()> clock{};
    // Called with the path of every page, image and manifest file a page save is about
    // to write; it may throw to make that write fail (fault injection in tests).
    std::function<void(const QString&)> beforePageFileWrite{};
    // Called with the path of every notebook file the library scan is about to read; it
    // may throw to make that read fail (fault injection in tests).
    std::function<void(const QString&)> beforeNotebookFileRead{};
};

// How a page save ended: written, or refused without writing anything because the
// notebook file on disk is not the one this store knows (another writer replaced it) or
// the page-update folder cannot be added to; the notebook then needs a full save.
enum class PageUpdateOutcome { Saved, NeedsFullSave };

// The file store of the application: one JSON file per notebook in "notes_v1" under the
// application-support folder, each beginning with its revision token; the library scan
// over cached summaries; the catalogue's folder and order files; library previews; and
// the small state files of the other features.
//
// Operations are called on the UI thread and return futures; continuations that update
// the store run on the UI thread, so wait with the event loop running. File work runs
// in background workers that take and return values. Writes of one file run one after
// another in call order, across every store of the process (see LocalStoreWriteQueue.h);
// a notebook's page updates, summary and preview count as writes of its file.
class LocalStore {
public:
    LocalStore();
    explicit LocalStore(LocalStoreOptions options);
    virtual ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // True only for a store of exactly this kind (a derived kind may say so too, for
    // example a test double that only injects failures). Only the base kind keeps page
    // updates, reads the library through summaries and keeps library previews.
    virtual bool isBaseKind() const;
    bool supportsPageUpdates() const { return isBaseKind(); }

    // The application-support folder as the platform gives it now (empty when none).
    QString supportFolder() const;
    // The notebook folder's path (not created).
    QString notebookFolder() const;

    // Notebook files ------------------------------------------------------------------

    // Writes the notebook file "<id>.json" under a new revision token. The text must be
    // the notebook's JSON object naming the same id. Fails with "Invalid ID" or
    // "Invalid notebook" (nothing written) or the file system's error (old file kept).
    virtual QFuture<void> save(const QString& id, const QByteArray& text);

    // One text per notebook file: its summary while the cached one is valid, else the
    // full text (summarised and cached on the way), or the damaged-file placeholder.
    virtual QFuture<QList<QByteArray>> readLibrary();
    // The full text of every notebook file; deletes digit-named temporary files.
    virtual QFuture<QList<QByteArray>> readAll();
    // One notebook's text with its stored page updates applied (or the placeholder).
    virtual QFuture<QByteArray> readNotebook(const QString& id);

    // One notebook in full as a record, its stored page updates applied. Every failure
    // reaches the caller: a missing or unreadable file, a damaged notebook, updates that
    // cannot be applied, a record the reader refuses (FormatError).
    virtual QFuture<NotebookPtr> readNotebookModel(const QString& id);

    // Writes changed pages and images into "<id>.pages" and commits them with the
    // manifest. Fails with "Notebook base is missing" when the store knows no revision of
    // the notebook, or with the file system's error (the previous manifest and its files
    // stay; the files of this save are removed).
    QFuture<PageUpdateOutcome> savePageUpdates(const QString& id, std::vector<EncodedPageUpdate> updates,
                                               const QString& updated);

    // Refreshes the summary of a notebook after its pages were saved (failures ignored).
    QFuture<void> indexPages(const QString& id, std::vector<EncodedPageUpdate> updates,
                             const QString& updated);

    // The revision token of each notebook file as this store last wrote or read it
    // ("legacy" for a file without one); empty when unknown.
    QString revision(const QString& id) const;
    const QHash<QString, QString>& revisions() const;
    // A new revision token of this store.
    QString takeToken();
    // Notebook files the library scans of this store read in full (a valid summary
    // costs none).
    int fullReadCount() const;

    // The catalogue's files beside the notebook folder --------------------------------

    // Writes keep an unreadable file (not UTF-8, or not a JSON array) aside first, as
    // "<name>.unreadable.json" (or "-2", "-3" ... when that name is taken).
    virtual QFuture<std::optional<QString>> readLibraryFolders();
    virtual QFuture<void> writeLibraryFolders(const QString& text);
    virtual QFuture<std::optional<QString>> readLibraryOrder();
    virtual QFuture<void> writeLibraryOrder(const QString& text);

    // Library previews: the bytes when they were written for this version, else none.
    // A derived kind or an invalid id keeps none.
    virtual QFuture<std::optional<QByteArray>> readLibraryPreview(const QString& id, const QString& version);
    virtual QFuture<void> writeLibraryPreview(const QString& id, const QString& version, const QByteArray& bytes);
    // Deletes a notebook's preview and its version file (best effort, never fails).
    QFuture<void> removeLibraryPreview(const QString& id);

    // State files of the features, in the application-support folder -----------------
    // Reads give the whole text, or none before the first write (creating nothing).
    // Writes replace the file whole, one after another in call order.

    virtual QFuture<std::optional<QString>> readOrganization();  // notes_activity.json
    virtual QFuture<void> writeOrganization(const QString& text);
    // notes_appearance.json; a write first keeps a file that holds no JSON object aside
    // as "notes_appearance.unreadable.json" (numbered when taken).
    virtual QFuture<std::optional<QString>> readAppearance();
    virtual QFuture<void> writeAppearance(const QString& text);
    virtual QFuture<std::optional<QString>> readReviewUsage();  // notes_review_usage.json
    virtual QFuture<void> writeReviewUsage(const QString& text);
    virtual QFuture<std::optional<QString>> readDriveState();  // notes_drive_state.json
    virtual QFuture<void> writeDriveState(const QString& text);
    virtual QFuture<void> writeCloudState(const QString& text);  // notes_icloud_state.json
    virtual QFuture<std::optional<QString>> readGuestCoach();  // notes_guest_coach.json
    virtual QFuture<void> writeGuestCoach(const QString& text);
    virtual QFuture<std::optional<QString>> readWebShortcuts();  // notes_web_shortcuts.json
    // A write keeps a file that holds no JSON array aside first.
    virtual QFuture<void> writeWebShortcuts(const QString& text);
    // "notes_coach_<owner>.json" and "study_<owner>.json", the owner percent-encoded.
    virtual QFuture<std::optional<QString>> readStudyCoach(const QString& owner);
    virtual QFuture<void> writeStudyCoach(const QString& owner, const QString& text);
    // Renames the owner's study-coach file aside ("notes_coach_<owner>.unreadable.json",
    // numbered when taken), after the writes queued before; nothing when there is none.
    virtual QFuture<void> keepStudyCoachAside(const QString& owner);
    virtual QFuture<std::optional<QString>> readStudyState(const QString& owner);
    // A study-state write keeps a file that holds no JSON object aside first.
    virtual QFuture<void> writeStudyState(const QString& owner, const QString& text);
    // Renames the owner's study file aside ("study_<owner>.unreadable.json", numbered when
    // taken), after the writes queued before; nothing when there is none.
    virtual QFuture<void> keepStudyStateAside(const QString& owner);
    // "notes_avatar_<key>.json"; the key must be 64 lower-case hexadecimal characters
    // (the SHA-256 digest of the account), anything else fails with "Invalid avatar key".
    virtual QFuture<std::optional<QString>> readAccountAvatar(const QString& key);
    virtual QFuture<void> writeAccountAvatar(const QString& key, const QString& text);

    // The installation id (64 lower-case hexadecimal characters, stable for the
    // installation), kept in "<support>/notes_installation_id" and in secure storage by
    // the installation identity service.
    QFuture<QString> installationId();

    // The file name a state operation uses, or empty when the owner or key is refused.
    static QString studyCoachFileName(const QString& owner);
    static QString studyStateFileName(const QString& owner);
    static QString accountAvatarFileName(const QString& key);

protected:
    QFuture<std::optional<QString>> readStateFile(const QString& fileName);
    QFuture<void> writeStateFile(const QString& fileName, const QString& text);
    // Like writeStateFile, after keeping aside a file that holds no JSON object (or
    // array): what the user had survives the rewrite.
    QFuture<void> writeKeepingUnreadableAside(const QString& fileName, const QString& text, bool object);

private:
    struct State;
    LocalStoreOptions options_;
    std::shared_ptr<State> state_;
};

}  // namespace notes
