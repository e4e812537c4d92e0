// The state files of the features and the catalogue's folder and order files: small
// JSON texts the features own, kept directly in the application-support folder.

#include "model/LocalStore.h"

#include "model/LocalStoreError.h"
#include "model/LocalStoreFiles.h"
#include "model/LocalStorePaths.h"
#include "model/LocalStoreWriteQueue.h"
#include "model/NativeInstallationIdentity.h"

#include "engine/Futures.h"

#include <QFile>

#include <boost/json/parse.hpp>

namespace notes {

namespace {

// Bare names without a folder; the read and write functions join them to supportFolder() on each
// call.
const QString kFolders = QStringLiteral("notes_folders.json");
const QString kOrder = QStringLiteral("notes_library_order.json");
const QString kActivity = QStringLiteral("notes_activity.json");
const QString kAppearance = QStringLiteral("notes_appearance.json");
const QString kReviewUsage = QStringLiteral("notes_review_usage.json");
const QString kDriveState = QStringLiteral("notes_drive_state.json");
const QString kCloudState = QStringLiteral("notes_icloud_state.json");
const QString kGuestCoach = QStringLiteral("notes_guest_coach.json");
const QString kWebShortcuts = QStringLiteral("notes_web_shortcuts.json");

// What a state file must hold to count as readable.
enum class Document { Object, Array };

// The kind counts as well as the syntax: [] passes as Array but fails as Object. Empty bytes fail
// the parse, so keepAsideIfUnreadable deals with them before asking.
bool holdsDocument(const QByteArray& bytes, Document kind) {
    if (!store_files::isValidUtf8(bytes))
        return false;
    boost::system::error_code error;
    const boost::json::value root =
        boost::json::parse(boost::json::string_view(bytes.constData(), std::size_t(bytes.size())), error);
    if (error)
        return false;
    return kind == Document::Object ? root.is_object() : root.is_array();
}

// The name an unreadable "<stem>.json" is kept under: "<stem>.unreadable.json", then
// "<stem>.unreadable-2.json" and so on, never replacing an earlier copy.
QString asidePath(const QString& support, const QString& fileName, int attempt) {
    QString stem = fileName;
    // Cuts five characters without looking at them, so every name handed in must end in ".json".
    stem.chop(5);  // ".json"
    const QString suffix = attempt <= 1 ? QStringLiteral(".unreadable.json")
                                        : QStringLiteral(".unreadable-%1.json").arg(attempt);
    return support + QLatin1Char('/') + stem + suffix;
}

// Before a state file is replaced: when it holds something other than the expected JSON
// document (bytes that are not UTF-8, not JSON, or JSON of another kind), it is renamed
// aside so that what the user had survives the rewrite. An empty file holds nothing and
// is simply replaced.
void keepAside(const QString& support, const QString& fileName) {
    // The content is not examined here: whatever the file holds is moved. The test for readability
    // is in keepAsideIfUnreadable, and the keep-aside calls for study files come here directly.
    const QString path = support + QLatin1Char('/') + fileName;
    // A missing file counts as done, so a repeated call does no harm.
    if (!QFile::exists(path))
        return;
    // Tries the names of attempts 1 to 999 and takes the first free one. With ".unreadable.json"
    // and ".unreadable-2.json" present, the file becomes ".unreadable-3.json".
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString aside = asidePath(support, fileName, attempt);
        if (QFile::exists(aside))
            continue;
        // QFile::rename does not overwrite an existing target. When it fails for a name that
        // looked free, the loop ends instead of trying further names.
        if (QFile::rename(path, aside))
            return;
        break;
    }
    // In a queued write this also prevents the replacement that would follow, so a file that could
    // not be moved is not overwritten.
    throw LocalStoreError(QStringLiteral("Cannot keep the unreadable file aside: ") + path);
}

void keepAsideIfUnreadable(const QString& support, const QString& fileName, Document kind) {
    const QString path = support + QLatin1Char('/') + fileName;
    const std::optional<QByteArray> bytes = store_files::readIfExists(path);
    // A missing file must be ruled out first, since the other two tests dereference the optional.
    if (!bytes || bytes->isEmpty() || holdsDocument(*bytes, kind))
        return;
    keepAside(support, fileName);
}

// Gives a refusal the same form as a failed file operation, so callers find every error in the
// future and nothing is queued.
template <typename T>
QFuture<T> refused(const QString& message) {
    return engine::failedFuture<T>(std::make_exception_ptr(LocalStoreError(message)));
}

}  // namespace

// An empty result means the owner cannot be encoded, and callers must test for it. The flag
// decides, not the encoded text, because an empty owner encodes to an empty text and still gets
// the name "notes_coach_.json".
QString LocalStore::studyCoachFileName(const QString& owner) {
    bool ok = false;
    const QString encoded = store_paths::encodeOwnerComponent(owner, &ok);
    return ok ? QStringLiteral("notes_coach_") + encoded + QStringLiteral(".json") : QString();
}

// Follows the same rule with another prefix, so one owner's two files stay apart: "a/b" gives
// "study_a%2Fb.json".
QString LocalStore::studyStateFileName(const QString& owner) {
    bool ok = false;
    const QString encoded = store_paths::encodeOwnerComponent(owner, &ok);
    return ok ? QStringLiteral("study_") + encoded + QStringLiteral(".json") : QString();
}

// An accepted key holds only digits and the letters a to f, so it goes into the name without
// encoding.
QString LocalStore::accountAvatarFileName(const QString& key) {
    return store_paths::isValidAvatarKey(key) ? QStringLiteral("notes_avatar_") + key + QStringLiteral(".json")
                                              : QString();
}

// Without a support folder the answer is the same as for a missing file: no text, no error. The
// read does not go through the write queue, so a caller that needs the result of its own write
// must wait for that write first.
QFuture<std::optional<QString>> LocalStore::readStateFile(const QString& fileName) {
    const QString support = supportFolder();
    if (support.isEmpty())
        return engine::readyFuture<std::optional<QString>>(std::nullopt);
    const QString path = support + QLatin1Char('/') + fileName;
    return engine::runInWorker<std::optional<QString>>([path] { return store_files::readUtf8TextIfExists(path); });
}

// Replaces the file without looking at what it held. Files whose old content must survive when
// unreadable are written through writeKeepingUnreadableAside instead.
QFuture<void> LocalStore::writeStateFile(const QString& fileName, const QString& text) {
    const QString support = supportFolder();
    const QByteArray bytes = text.toUtf8();
    const QString path = support + QLatin1Char('/') + fileName;
    return store_writes::inOrder<void>(path, [support, path, bytes] {
        store_files::makeFolder(support);
        store_files::writeAtomically(path, bytes);
    });
}

// The flag says whether the old file should hold an object or an array; the new text is not
// checked against it. An appearance file holding [] is therefore moved aside, because an object is
// expected there.
QFuture<void> LocalStore::writeKeepingUnreadableAside(const QString& fileName, const QString& text, bool object) {
    const QString support = supportFolder();
    const QByteArray bytes = text.toUtf8();
    const Document kind = object ? Document::Object : Document::Array;
    // Check, rename and write form one job under the same key that writeStateFile uses, so no
    // other queued write of this file comes between them. If the rename fails, the write is not
    // reached and the error travels in the future.
    return store_writes::inOrder<void>(support + QLatin1Char('/') + fileName, [support, fileName, bytes, kind] {
        store_files::makeFolder(support);
        keepAsideIfUnreadable(support, fileName, kind);
        store_files::writeAtomically(support + QLatin1Char('/') + fileName, bytes);
    });
}

QFuture<std::optional<QString>> LocalStore::readLibraryFolders() { return readStateFile(kFolders); }
// False stands for an array: a stored object or broken text is moved aside before the new list is
// written.
QFuture<void> LocalStore::writeLibraryFolders(const QString& text) {
    return writeKeepingUnreadableAside(kFolders, text, false);
}
QFuture<std::optional<QString>> LocalStore::readLibraryOrder() { return readStateFile(kOrder); }
QFuture<void> LocalStore::writeLibraryOrder(const QString& text) {
    return writeKeepingUnreadableAside(kOrder, text, false);
}

QFuture<std::optional<QString>> LocalStore::readOrganization() { return readStateFile(kActivity); }
// Takes the plain way, so the old activity text is replaced whatever it holds.
QFuture<void> LocalStore::writeOrganization(const QString& text) { return writeStateFile(kActivity, text); }
QFuture<std::optional<QString>> LocalStore::readAppearance() { return readStateFile(kAppearance); }
// Unlike the folder and order files, this one is expected to hold an object, hence true.
QFuture<void> LocalStore::writeAppearance(const QString& text) {
    return writeKeepingUnreadableAside(kAppearance, text, true);
}
QFuture<std::optional<QString>> LocalStore::readReviewUsage() { return readStateFile(kReviewUsage); }
QFuture<void> LocalStore::writeReviewUsage(const QString& text) { return writeStateFile(kReviewUsage, text); }
QFuture<std::optional<QString>> LocalStore::readDriveState() { return readStateFile(kDriveState); }
QFuture<void> LocalStore::writeDriveState(const QString& text) { return writeStateFile(kDriveState, text); }
QFuture<void> LocalStore::writeCloudState(const QString& text) { return writeStateFile(kCloudState, text); }
QFuture<std::optional<QString>> LocalStore::readGuestCoach() { return readStateFile(kGuestCoach); }
QFuture<void> LocalStore::writeGuestCoach(const QString& text) {
    return writeKeepingUnreadableAside(kGuestCoach, text, false);
}
QFuture<std::optional<QString>> LocalStore::readWebShortcuts() { return readStateFile(kWebShortcuts); }
QFuture<void> LocalStore::writeWebShortcuts(const QString& text) {
    return writeKeepingUnreadableAside(kWebShortcuts, text, false);
}

// An owner that cannot be encoded gives an error and not an absent text, so it cannot be mistaken
// for an owner with nothing stored yet.
QFuture<std::optional<QString>> LocalStore::readStudyCoach(const QString& owner) {
    const QString name = studyCoachFileName(owner);
    return name.isEmpty() ? refused<std::optional<QString>>(QStringLiteral("Invalid owner")) : readStateFile(name);
}

// Does not look at the old file. A caller that wants to keep it calls keepStudyCoachAside first.
QFuture<void> LocalStore::writeStudyCoach(const QString& owner, const QString& text) {
    const QString name = studyCoachFileName(owner);
    return name.isEmpty() ? refused<void>(QStringLiteral("Invalid owner")) : writeStateFile(name, text);
}

// Moves the file even when it is valid JSON, after which a read finds nothing. It shares the queue
// key of writeStudyCoach, so when called before that write it also runs before it.
QFuture<void> LocalStore::keepStudyCoachAside(const QString& owner) {
    const QString name = studyCoachFileName(owner);
    if (name.isEmpty())
        return refused<void>(QStringLiteral("Invalid owner"));
    const QString support = supportFolder();
    return store_writes::inOrder<void>(support + QLatin1Char('/') + name,
                                       [support, name] { keepAside(support, name); });
}

QFuture<std::optional<QString>> LocalStore::readStudyState(const QString& owner) {
    const QString name = studyStateFileName(owner);
    return name.isEmpty() ? refused<std::optional<QString>>(QStringLiteral("Invalid owner")) : readStateFile(name);
}

// In contrast to writeStudyCoach, the check of the old file is part of the write: anything but a
// JSON object is moved aside.
QFuture<void> LocalStore::writeStudyState(const QString& owner, const QString& text) {
    const QString name = studyStateFileName(owner);
    return name.isEmpty() ? refused<void>(QStringLiteral("Invalid owner"))
                          : writeKeepingUnreadableAside(name, text, true);
}

// Needed for a file that is a proper JSON object and is to be kept all the same, since
// writeStudyState alone would replace it.
QFuture<void> LocalStore::keepStudyStateAside(const QString& owner) {
    const QString name = studyStateFileName(owner);
    if (name.isEmpty())
        return refused<void>(QStringLiteral("Invalid owner"));
    const QString support = supportFolder();
    return store_writes::inOrder<void>(support + QLatin1Char('/') + name,
                                       [support, name] { keepAside(support, name); });
}

QFuture<std::optional<QString>> LocalStore::readAccountAvatar(const QString& key) {
    const QString name = accountAvatarFileName(key);
    return name.isEmpty() ? refused<std::optional<QString>>(QStringLiteral("Invalid avatar key"))
                          : readStateFile(name);
}

// The key is checked before any path is built, so a malformed one fails without touching the disk.
QFuture<void> LocalStore::writeAccountAvatar(const QString& key, const QString& text) {
    const QString name = accountAvatarFileName(key);
    return name.isEmpty() ? refused<void>(QStringLiteral("Invalid avatar key")) : writeStateFile(name, text);
}

QFuture<QString> LocalStore::installationId() {
    const QString support = supportFolder();
    // An error here, where readStateFile would answer with no text: the result is a plain QString
    // with no way to say "none", and an empty folder would make a path at the file system's root.
    if (support.isEmpty())
        return refused<QString>(QStringLiteral("The application-support folder is not available"));
    return NativeInstallationIdentity::instance().load(support + QStringLiteral("/notes_installation_id"));
}

}  // namespace notes
