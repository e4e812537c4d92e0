/*
 * Keeps notebooks as JSON files in one folder, with separately stored page updates laid over them
 * on reading and a library folder of cached summaries, covers and previews. A scan answers from a
 * summary whose stamp still matches the files; otherwise it reads the notebook, merges its page
 * updates and writes a fresh summary. A save replaces the notebook file first, then drops the page
 * updates and renews the summary. A manifest of page updates is applied only to the notebook
 * revision it names, and the revisions map remembers the token last read or written for an id.
 */
#include "model/LocalStoreFolder.h"

#include "model/JsonRead.h"
#include "model/LibrarySummary.h"
#include "model/LocalStoreError.h"
#include "model/LocalStorePaths.h"
#include "model/LocalStoreWriteQueue.h"
#include "model/RevisionToken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <boost/json.hpp>

#include <cerrno>
#include <dirent.h>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace notes {

namespace json = boost::json;
using namespace store_files;

namespace {

std::string_view viewOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text) { return text.toStdString(); }

// Decodes a JSON object, or nothing when the text is not one. The records' own reader,
// with its nesting limit: what it refuses here is refused on every other path too.
std::optional<json::object> tryParseObject(std::string_view text) {
    json::value value;
    try {
        value = jsonfield::parseText(QByteArrayView(text.data(), qsizetype(text.size())));
    } catch (const FormatError&) {
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;
    return std::move(value.get_object());
}

json::object parseObject(std::string_view text, const QString& message) {
    std::optional<json::object> object = tryParseObject(text);
    if (!object)
        throw LocalStoreError(message);
    return std::move(*object);
}

// False for a missing key or a value that is not a string, so callers need no check of their own.
// The comparison is on UTF-8 bytes.
bool isText(const json::object& map, std::string_view key, const QString& expected) {
    const auto it = map.find(key);
    return it != map.end() && it->value().is_string() &&
           std::string_view(it->value().get_string()) == utf8(expected);
}

// The parser may hold a whole number as signed or unsigned, so both kinds are compared. A value
// written as 1.0 is a double and does not match 1.
bool isInteger(const json::value& value, std::int64_t expected) {
    if (value.is_int64())
        return value.get_int64() == expected;
    // The sign test comes before the cast: without it an expected -1 would become
    // 18446744073709551615 and match that number.
    if (value.is_uint64())
        return expected >= 0 && value.get_uint64() == static_cast<std::uint64_t>(expected);
    return false;
}

bool isIntegerMember(const json::object& map, std::string_view key, std::int64_t expected) {
    const auto it = map.find(key);
    return it != map.end() && isInteger(it->value(), expected);
}

bool allDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

struct FolderEntry {
    QString name;
    bool plainFile = false;
};

// The folder's direct entries in the order the file system gives them.
QList<FolderEntry> listFolder(const QString& folder) {
    QList<FolderEntry> entries;
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        throw LocalStoreError(QStringLiteral("opendir ") + folder + QStringLiteral(": cannot list the folder"));
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool plain = entry->d_type == DT_REG;
        // Some file systems do not fill in d_type, so the kind is asked with lstat(), which like
        // d_type reports a link as a link.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            const QByteArray full = native + '/' + entry->d_name;
            plain = ::lstat(full.constData(), &info) == 0 && S_ISREG(info.st_mode);
        }
        entries.append({QFile::decodeName(entry->d_name), plain});
    }
    ::closedir(dir);
    return entries;
}

// "<digits>.tmp", and "<digits>.json.tmp" that the atomic writer leaves behind.
bool isNotebookTemporary(const QString& name) {
    const QByteArray latin = name.toLatin1();
    std::string_view view(latin.constData(), static_cast<std::size_t>(latin.size()));
    if (!view.ends_with(".tmp"))
        return false;
    // "12.json.tmp" loses ".tmp", then ".json", and "12" is all digits; "12.tmp" skips the second
    // cut; "a.tmp" and a bare ".tmp" fail the digit test.
    view.remove_suffix(4);
    if (view.ends_with(".json"))
        view.remove_suffix(5);
    return allDigits(view) && QString::fromLatin1(latin) == name;
}

json::value stampValue(const std::optional<FileStamp>& stamp, bool size) {
    if (!stamp)
        return nullptr;
    return size ? stamp->size : stamp->modifiedMicros;
}

}  // namespace

LocalStoreFolder::LocalStoreFolder(QString folder) : folder_(std::move(folder)) {}

QString LocalStoreFolder::libraryFolder() const {
    return folder_ + QLatin1Char('/') + QLatin1String(store_paths::kLibraryFolder);
}

QString LocalStoreFolder::notebookPath(const QString& id) const {
    return folder_ + QLatin1Char('/') + store_paths::notebookFileName(id);
}

QString LocalStoreFolder::pageUpdateFolder(const QString& id) const {
    return folder_ + QLatin1Char('/') + store_paths::pageUpdateFolderName(id);
}

QByteArray LocalStoreFolder::damagedPlaceholder(const QString& id) {
    json::object placeholder;
    // Schema -1 fails the schema 1 checks of scanLibrary and cachedSummary, so this text does not
    // get summarised as a notebook; the id still tells which file failed.
    placeholder.emplace("schema", -1);
    placeholder.emplace("id", utf8(id));
    placeholder.emplace("_storageError", true);
    return bytesOf(json::serialize(placeholder));
}

// Turns one file's text into an entry and reports failure through the entry, not by throwing, so
// that one bad notebook does not stop the listing of the others. With a manifest present the text
// is serialised again from the merged map; otherwise the file's own bytes are handed on, and the
// map is set only when they hold a JSON object.
LocalStoreFolder::Entry LocalStoreFolder::takeEntry(const QString& id, QByteArray text) {
    Entry entry;
    entry.id = id;
    try {
        const QString revision = revision_token::ofNotebookText(text);
        // Recorded before the checks below, so a file found damaged by them still has its revision
        // in the map.
        revisions.insert(id, revision);
        if (QFile::exists(pageUpdateFolder(id) + QStringLiteral("/manifest.json"))) {
            json::object map = readNotebookMap(id, text, revision);
            if (!isText(map, "id", id))
                throw LocalStoreError(QStringLiteral("Notebook id differs from its file"));
            entry.text = bytesOf(json::serialize(map));
            entry.map = std::move(map);
            return entry;
        }
        std::optional<json::object> map = tryParseObject(viewOf(text));
        if (!map) {
            // Not a JSON object: handed on unchanged for the catalogue to count as
            // unreadable, unless it is not even UTF-8 text.
            if (!isValidUtf8(text))
                throw LocalStoreError(QStringLiteral("Notebook file is not UTF-8 text"));
            entry.text = std::move(text);
            return entry;
        }
        // A file whose inner id is not its name would be listed and saved under
        // another id: it is damaged.
        if (!isText(*map, "id", id))
            throw LocalStoreError(QStringLiteral("Notebook id differs from its file"));
        entry.text = std::move(text);
        entry.map = std::move(map);
        return entry;
    } catch (...) {
        Entry damaged;
        damaged.id = id;
        damaged.text = damagedPlaceholder(id);
        damaged.damaged = true;
        return damaged;
    }
}

// Without an id the whole folder is read; with one, only that notebook's file is looked at and the
// folder is not listed. A missing file then throws, while something there that is not a plain file
// gives an empty list, which scanLibrary checks for.
QList<LocalStoreFolder::Entry> LocalStoreFolder::readAllInline(const std::optional<QString>& only) {
    makeFolder(folder_);
    QList<FolderEntry> listing;
    if (only) {
        const QString name = store_paths::notebookFileName(*only);
        listing.append({name, isPlainFile(folder_ + QLatin1Char('/') + name)});
    } else {
        listing = listFolder(folder_);
    }

    QList<Entry> entries;
    for (const FolderEntry& item : listing) {
        const QString path = folder_ + QLatin1Char('/') + item.name;
        if (item.plainFile && isNotebookTemporary(item.name)) {
            QFile::remove(path);
            continue;
        }
        if (!item.plainFile || !item.name.endsWith(QLatin1String(".json"))) {
            if (only && !QFileInfo::exists(path))
                throw LocalStoreError(QStringLiteral("open ") + path + QStringLiteral(": No such file or directory"));
            continue;
        }
        if (beforeNotebookFileRead)
            beforeNotebookFileRead(path);
        std::optional<QByteArray> text = readIfExists(path);
        if (!text)
            throw LocalStoreError(QStringLiteral("open ") + path + QStringLiteral(": No such file or directory"));
        const QString id = item.name.chopped(5);
        // A .json file whose name is not a valid id is still handed on with its text, but without
        // a parsed map or a recorded revision; only its UTF-8 is checked.
        if (!store_paths::isValidNotebookId(id)) {
            Entry entry;
            entry.id = id;
            if (isValidUtf8(*text)) {
                entry.text = std::move(*text);
            } else {
                entry.text = damagedPlaceholder(id);
                entry.damaged = true;
            }
            entries.append(std::move(entry));
            continue;
        }
        entries.append(takeEntry(id, std::move(*text)));
    }
    return entries;
}

json::object LocalStoreFolder::readNotebookMap(const QString& id, const QByteArray& text,
                                               const QString& revision) {
    return readNotebookMap(id, parseObject(viewOf(text), QStringLiteral("Invalid notebook")), revision);
}

// Lays the stored page updates over the notebook's own pages. The manifest is used only if it
// names the revision passed in; one left from another revision is ignored and the map keeps its
// own pages. Page order and count come from the notebook: a page with no manifest entry is copied
// as it is, and an entry with no such page has no effect. Once the manifest applies, a missing or
// invalid piece throws, since an older page put in silently would pass for the current one.
json::object LocalStoreFolder::readNotebookMap(const QString& id, json::object map,
                                               const QString& revision) {
    const QString updates = pageUpdateFolder(id);
    if (std::optional<QByteArray> manifestText = readIfExists(updates + QStringLiteral("/manifest.json"))) {
        const json::object manifest = parseObject(viewOf(*manifestText), QStringLiteral("Invalid manifest"));
        if (isText(manifest, "revision", revision)) {
            const auto pagesIt = map.find("pages");
            if (pagesIt == map.end() || !pagesIt->value().is_array())
                throw LocalStoreError(QStringLiteral("Invalid notebook"));
            const auto entriesIt = manifest.find("pages");
            if (entriesIt == manifest.end() || !entriesIt->value().is_object())
                throw LocalStoreError(QStringLiteral("Invalid manifest"));
            const json::object& stored = entriesIt->value().get_object();

            json::array pages;
            pages.reserve(pagesIt->value().get_array().size());
            for (const json::value& pageValue : pagesIt->value().get_array()) {
                if (!pageValue.is_object())
                    throw LocalStoreError(QStringLiteral("Invalid notebook"));
                const json::object& page = pageValue.get_object();
                const auto pageId = page.find("id");
                const json::object::const_iterator entryIt =
                    pageId != page.end() && pageId->value().is_string()
                        ? stored.find(pageId->value().get_string())
                        : stored.end();
                if (entryIt == stored.end() || !entryIt->value().is_object()) {
                    pages.push_back(page);
                    continue;
                }
                const json::object& entry = entryIt->value().get_object();
                const auto file = entry.find("file");
                // The name becomes part of a path, so it must pass isSafe before the path is
                // built. The suffix is added here and is not part of the manifest's value.
                if (file == entry.end() || !file->value().is_string() ||
                    !revision_token::isSafe(std::string_view(file->value().get_string())))
                    throw LocalStoreError(QStringLiteral("Invalid page revision"));
                const QString pagePath = updates + QLatin1Char('/') +
                                         QString::fromUtf8(file->value().get_string().c_str()) +
                                         QStringLiteral(".page");
                std::optional<QByteArray> pageText = readIfExists(pagePath);
                // The manifest names this file, so its absence is an error and not a reason to
                // fall back to the page in the notebook.
                if (!pageText)
                    throw LocalStoreError(QStringLiteral("open ") + pagePath + QStringLiteral(": No such file or directory"));
                const json::object storedPage = parseObject(viewOf(*pageText), QStringLiteral("Invalid stored page"));

                json::object assets;
                if (const auto assetsIt = entry.find("assets");
                    assetsIt != entry.end() && !assetsIt->value().is_null()) {
                    if (!assetsIt->value().is_object())
                        throw LocalStoreError(QStringLiteral("Invalid asset revision"));
                    for (const json::key_value_pair& asset : assetsIt->value().get_object()) {
                        // A null asset has no file to read: the null is passed to mergeStoredPage
                        // under its key, which keeps it distinct from an absent key.
                        if (asset.value().is_null()) {
                            assets.emplace(asset.key(), nullptr);
                            continue;
                        }
                        if (!asset.value().is_string() ||
                            !revision_token::isSafe(std::string_view(asset.value().get_string())))
                            throw LocalStoreError(QStringLiteral("Invalid asset revision"));
                        const QString assetPath = updates + QLatin1Char('/') +
                                                  QString::fromUtf8(asset.value().get_string().c_str()) +
                                                  QStringLiteral(".asset");
                        std::optional<QByteArray> assetText = readIfExists(assetPath);
                        if (!assetText)
                            throw LocalStoreError(QStringLiteral("open ") + assetPath + QStringLiteral(": No such file or directory"));
                        if (!isValidUtf8(*assetText))
                            throw LocalStoreError(QStringLiteral("read ") + assetPath + QStringLiteral(": not UTF-8 text"));
                        assets.emplace(asset.key(), json::string(viewOf(*assetText)));
                    }
                }
                pages.push_back(mergeStoredPage(page, storedPage, assets));
            }
            map["pages"] = std::move(pages);
            if (const auto updated = manifest.find("updated"); updated != manifest.end())
                map["updated"] = updated->value();
            // Each stored page was within the limit on its own; inside the notebook it
            // sits deeper.
            if (!jsonfield::withinNestingLimit(map))
                throw LocalStoreError(QStringLiteral("Invalid notebook"));
        }
    }
    // Runs with or without a manifest, so the returned map does not carry this key and serialising
    // it again does not bring an old token back.
    map.erase("_localRevision");
    return map;
}

// Gives one text for each plain file with a valid notebook id: the summary where one can be made,
// otherwise the entry's own text, which for a damaged file is the placeholder. Other names are
// skipped. A file that vanishes before it can be read is not turned into an entry but ends the
// scan with an error.
QList<QByteArray> LocalStoreFolder::scanLibrary() {
    makeFolder(folder_);
    QList<QByteArray> texts;
    for (const FolderEntry& item : listFolder(folder_)) {
        if (!item.plainFile || !item.name.endsWith(QLatin1String(".json")))
            continue;
        const QString id = item.name.chopped(5);
        if (!store_paths::isValidNotebookId(id))
            continue;

        if (std::optional<CachedSummary> cached = cachedSummary(id)) {
            texts.append(bytesOf(json::serialize(cached->note)));
            // The notebook file was not opened, so its token comes from the summary; without this
            // line the map could lack it.
            revisions.insert(id, cached->revision);
            continue;
        }

        // The stamp is taken before the read, so a file that changes while it is read
        // leaves a summary whose stamp no longer matches.
        std::optional<json::array> stamp;
        try {
            stamp = summaryStamp(id);
        } catch (...) {
        }
        QList<Entry> read = readAllInline(id);
        if (read.size() != 1)
            throw LocalStoreError(QStringLiteral("Notebook file vanished: ") + notebookPath(id));
        ++fullReads;
        Entry& entry = read.first();
        // The throws in this block only lead to the catch below, where the entry's text is
        // appended in place of a summary. A failed cache write ends there too, so that notebook is
        // returned in full. This is why only the map is moved out and entry.text stays intact.
        try {
            if (entry.damaged)
                throw LocalStoreError(QStringLiteral("Invalid notebook"));
            json::object map = entry.map ? std::move(*entry.map)
                                         : parseObject(viewOf(entry.text), QStringLiteral("Invalid notebook"));
            if (!isIntegerMember(map, "schema", 1))
                throw LocalStoreError(QStringLiteral("Invalid notebook"));
            const QString revision = revisions.value(id, QString::fromLatin1(revision_token::kLegacy));
            // The summary is a write of the notebook's file: never beside a save of it.
            store_writes::holding(notebookPath(id), [&] { cacheFullSummary(id, map, revision, stamp); });
            texts.append(bytesOf(json::serialize(librarySummary(map))));
        } catch (...) {
            texts.append(entry.text);
        }
    }
    return texts;
}

// Reads a single notebook and, unlike takeEntry, throws for a damaged file. The revision is
// recorded last, after the merge and the id check, so a failed read leaves the earlier token in
// place.
json::object LocalStoreFolder::readNotebookFile(const QString& id) {
    makeFolder(folder_);
    const QString path = notebookPath(id);
    std::optional<QByteArray> text = readIfExists(path);
    if (!text)
        throw LocalStoreError(QStringLiteral("open ") + path + QStringLiteral(": No such file or directory"));
    if (!isValidUtf8(*text))
        throw LocalStoreError(QStringLiteral("read ") + path + QStringLiteral(": not UTF-8 text"));
    const QString revision = revision_token::ofNotebookText(*text);
    json::object map = readNotebookMap(id, *text, revision);
    if (!isText(map, "id", id))
        throw LocalStoreError(QStringLiteral("Invalid notebook"));
    revisions.insert(id, revision);
    return map;
}

void LocalStoreFolder::writeNotebook(const QString& id, const QByteArray& text, const QString& token) {
    makeFolder(folder_);
    if (!text.startsWith('{'))
        throw LocalStoreError(QStringLiteral("Invalid notebook"));
    // Nothing is written that the readers would refuse: the text must be one JSON object
    // that names this notebook.
    std::optional<json::object> map = tryParseObject(viewOf(text));
    if (!map || map->empty() || !isText(*map, "id", id))
        throw LocalStoreError(QStringLiteral("Invalid notebook"));
    QByteArray body = text;
    // The token goes in through prefixNotebookText, so a _localRevision brought along by the
    // caller is taken out first. Without one, the caller's bytes are kept as they are and not
    // serialised again.
    if (map->erase("_localRevision") > 0)
        body = bytesOf(json::serialize(*map));

    // The order matters. The file with its new token goes first: if the process stops right after
    // it, the page updates left behind name the earlier revision and readNotebookMap ignores them,
    // provided the token differs from that revision. Removing them first would lose those edits if
    // the write then failed. The summary comes last, so that a stamp taken for it already shows
    // the manifest gone.
    writeAtomically(notebookPath(id), revision_token::prefixNotebookText(token, body));
    revisions.insert(id, token);

    QDir(pageUpdateFolder(id)).removeRecursively();
    try {
        cacheFullSummary(id, *map, token);
    } catch (...) {
        // A summary that could not be refreshed is made again by the next scan, whose
        // stamp check finds it stale.
    }
}

// Four values in a fixed order: size and time of the notebook, then of the manifest, for example
// [120,5001234,null,null] when there is no manifest. The manifest is included because it can
// change what the notebook reads as without touching the notebook file. cachedSummary compares the
// serialised text, so a change of order or count makes stored summaries stale.
json::array LocalStoreFolder::summaryStamp(const QString& id) const {
    const std::optional<FileStamp> notebook = stampOf(notebookPath(id));
    if (!notebook)
        throw LocalStoreError(QStringLiteral("open ") + notebookPath(id) + QStringLiteral(": No such file or directory"));
    const std::optional<FileStamp> manifest = stampOf(pageUpdateFolder(id) + QStringLiteral("/manifest.json"));
    json::array stamp;
    stamp.reserve(4);
    stamp.emplace_back(notebook->size);
    stamp.emplace_back(notebook->modifiedMicros);
    stamp.emplace_back(stampValue(manifest, true));
    stamp.emplace_back(stampValue(manifest, false));
    return stamp;
}

void LocalStoreFolder::writeSummary(const QString& id, const json::object& note, const QString& revision,
                                    const std::optional<json::array>& stamp) {
    makeFolder(libraryFolder());
    json::object record;
    record.emplace("version", 1);
    // A caller that read the notebook earlier passes the stamp from before that read. Otherwise
    // the files are stamped now, which is right only when the note already matches what is on
    // disk.
    record.emplace("stamp", stamp ? *stamp : summaryStamp(id));
    record.emplace("revision", utf8(revision));
    record.emplace("note", note);
    writeAtomically(libraryFolder() + QLatin1Char('/') + id + QStringLiteral(".json"),
                    bytesOf(json::serialize(record)));
}

// Answers only when the record passes all the checks below; a missing, stale, malformed or
// unreadable one gives nothing, and the scan then reads the notebook itself.
std::optional<LocalStoreFolder::CachedSummary> LocalStoreFolder::cachedSummary(const QString& id) const {
    try {
        std::optional<QByteArray> text = readIfExists(libraryFolder() + QLatin1Char('/') + id + QStringLiteral(".json"));
        if (!text)
            return std::nullopt;
        std::optional<json::object> record = tryParseObject(viewOf(*text));
        if (!record || !isIntegerMember(*record, "version", 1))
            return std::nullopt;
        const auto stamp = record->find("stamp");
        if (stamp == record->end() || json::serialize(stamp->value()) != json::serialize(summaryStamp(id)))
            return std::nullopt;
        const auto revision = record->find("revision");
        if (revision == record->end() || !revision->value().is_string())
            return std::nullopt;
        const std::string_view revisionText = revision->value().get_string();
        // kLegacy is also what scanLibrary falls back to when the map holds no revision, so it is
        // let through beside tokens that pass isSafe.
        if (revisionText != revision_token::kLegacy && !revision_token::isSafe(revisionText))
            return std::nullopt;
        const auto note = record->find("note");
        if (note == record->end() || !note->value().is_object())
            return std::nullopt;
        const json::object& noteMap = note->value().get_object();
        const auto pages = noteMap.find("pages");
        if (!isText(noteMap, "id", id) || !isIntegerMember(noteMap, "schema", 1) || pages == noteMap.end() ||
            !pages->value().is_array() || pages->value().get_array().empty())
            return std::nullopt;
        CachedSummary cached;
        cached.note = librarySummary(noteMap);
        // Added to the result only, not to the stored record: the text of the stamp, which follows
        // changes of the notebook file and the manifest.
        cached.note["_libraryVersion"] = json::serialize(stamp->value());
        cached.revision = QString::fromLatin1(revisionText.data(), static_cast<qsizetype>(revisionText.size()));
        return cached;
    } catch (...) {
        return std::nullopt;
    }
}

// The cover goes first and the summary last: if the cover fails, no summary with a current stamp
// is written over the stale one, and a later scan tries again. A notebook without a cover has its
// old cover file deleted.
void LocalStoreFolder::cacheFullSummary(const QString& id, const json::object& notebook,
                                        const QString& revision, const std::optional<json::array>& stamp) {
    makeFolder(libraryFolder());
    const QString cover = libraryFolder() + QLatin1Char('/') + id + QStringLiteral(".cover");
    const auto coverImage = notebook.find("coverImage");
    if (coverImage != notebook.end() && coverImage->value().is_string()) {
        const json::string& text = coverImage->value().get_string();
        writeAtomically(cover, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    } else {
        removeFileIfExists(cover);
    }
    writeSummary(id, librarySummary(notebook), revision, stamp);
}

// Replaces the changed pages in the cached summary without reading the notebook. It is all or
// nothing: the pages are edited in a copy, so another revision or an unknown page returns with the
// stored summary untouched. The new manifest must already be in place, because a stamp taken
// before it changes would no longer match at the next scan.
void LocalStoreFolder::indexPages(const QString& id, const std::vector<EncodedPageUpdate>& updates,
                                  const QString& updated, const QString& revision) {
    std::optional<QByteArray> text = readIfExists(libraryFolder() + QLatin1Char('/') + id + QStringLiteral(".json"));
    if (!text)
        return;
    const json::object record = parseObject(viewOf(*text), QStringLiteral("Invalid summary"));
    if (!isText(record, "revision", revision))
        return;
    const auto noteIt = record.find("note");
    if (noteIt == record.end() || !noteIt->value().is_object())
        return;
    json::object note = noteIt->value().get_object();
    const auto pagesIt = note.find("pages");
    if (pagesIt == note.end() || !pagesIt->value().is_array())
        return;
    json::array pages = pagesIt->value().get_array();
    const std::string updatedText = utf8(updated);
    for (const EncodedPageUpdate& update : updates) {
        const std::string pageId = utf8(update.pageId);
        json::value* target = nullptr;
        for (json::value& page : pages) {
            if (page.is_object() && isText(page.get_object(), "id", update.pageId)) {
                target = &page;
                break;
            }
        }
        if (!target)
            return;
        *target = libraryPageSummary(parseObject(viewOf(update.pageJson), QStringLiteral("Invalid page")));
    }
    note["pages"] = std::move(pages);
    note["updated"] = updatedText;
    writeSummary(id, note, revision);
}

// The bytes are returned only when the stored version equals the wanted one exactly; a missing
// file or a failed read counts as no preview.
std::optional<QByteArray> LocalStoreFolder::readPreview(const QString& id, const QString& version) const {
    try {
        const QString base = libraryFolder() + QLatin1Char('/') + id;
        std::optional<QByteArray> stored = readIfExists(base + QStringLiteral(".preview-version"));
        if (!stored || !isValidUtf8(*stored) || QString::fromUtf8(*stored) != version)
            return std::nullopt;
        return readIfExists(base + QStringLiteral(".preview"));
    } catch (...) {
        return std::nullopt;
    }
}

void LocalStoreFolder::writePreview(const QString& id, const QString& version, const QByteArray& bytes) {
    makeFolder(libraryFolder());
    const QString base = libraryFolder() + QLatin1Char('/') + id;
    // The bytes go first: written the other way round, a stop between the two writes would leave
    // the new version naming the old bytes.
    writeAtomically(base + QStringLiteral(".preview"), bytes);
    writeAtomically(base + QStringLiteral(".preview-version"), version.toUtf8());
}

}  // namespace notes
