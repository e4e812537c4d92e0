#pragma once

#include "model/LocalStoreFiles.h"
#include "model/PageUpdateFolder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <functional>
#include <optional>

namespace notes {

// The file work of the store on one notebook folder, done synchronously. A background
// worker builds one on the folder path it was given, runs one operation and hands back
// texts and the revisions it learned; the calling store merges them. Nothing here is
// shared between threads.
class LocalStoreFolder {
public:
    explicit LocalStoreFolder(QString folder);

    const QString& path() const { return folder_; }

    // One notebook text as the folder yields it: the file's text (still carrying its
    // revision member), the text with stored page updates applied, or the damaged-file
    // placeholder. `map` is the decoded text when decoding was needed to yield it.
    struct Entry {
        QString id;
        QByteArray text;
        std::optional<boost::json::object> map;
        bool damaged = false;
    };

    // The texts of the folder's notebook files (all, or only "<only>.json"); digit-named
    // temporary files are deleted on the way. A file that cannot be read fails the whole
    // call; a notebook that cannot be taken as it stands yields the placeholder.
    QList<Entry> readAllInline(const std::optional<QString>& only = std::nullopt);

    // The library scan: per notebook file its cached summary, or a full read that is then
    // summarised and cached. Counts the full reads.
    QList<QByteArray> scanLibrary();

    // The notebook JSON with the stored page updates of `revision` laid over it, without
    // its revision member. Throws when the text or the updates cannot be read.
    boost::json::object readNotebookMap(const QString& id, const QByteArray& text,
                                        const QString& revision);
    // The same for a text already decoded.
    boost::json::object readNotebookMap(const QString& id, boost::json::object map,
                                        const QString& revision);

    // The notebook file decoded with its page updates, for reading one notebook in full.
    // Throws on every failure, an inner id other than `id` included.
    boost::json::object readNotebookFile(const QString& id);

    // Writes the notebook file under `token` (the text must be a JSON object whose "id"
    // is `id`), removes the page-update folder and refreshes the summary cache; the last
    // two steps never fail the write.
    void writeNotebook(const QString& id, const QByteArray& text, const QString& token);

    // Summary cache of ".library".
    boost::json::array summaryStamp(const QString& id) const;
    void writeSummary(const QString& id, const boost::json::object& note, const QString& revision,
                      const std::optional<boost::json::array>& stamp = std::nullopt);
    struct CachedSummary {
        boost::json::object note;
        QString revision;
    };
    std::optional<CachedSummary> cachedSummary(const QString& id) const;
    void cacheFullSummary(const QString& id, const boost::json::object& notebook,
                          const QString& revision,
                          const std::optional<boost::json::array>& stamp = std::nullopt);
    // After a page save: replaces the saved pages' summaries when the record belongs to
    // `revision` and lists every saved page; otherwise leaves the record alone.
    void indexPages(const QString& id, const std::vector<EncodedPageUpdate>& updates,
                    const QString& updated, const QString& revision);

    // Library previews: the bytes when the stored version equals `version`.
    std::optional<QByteArray> readPreview(const QString& id, const QString& version) const;
    void writePreview(const QString& id, const QString& version, const QByteArray& bytes);

    // {"schema":-1,"id":"<id>","_storageError":true}
    static QByteArray damagedPlaceholder(const QString& id);

    QString libraryFolder() const;
    QString notebookPath(const QString& id) const;
    QString pageUpdateFolder(const QString& id) const;

    // What the calls learned: the revision of each notebook file read or written.
    QHash<QString, QString> revisions;
    // Notebook files read in full by scanLibrary (a valid summary costs no full read).
    int fullReads = 0;
    // Called before a notebook file is read; may throw (fault injection in tests).
    std::function<void(const QString&)> beforeNotebookFileRead;

private:
    Entry takeEntry(const QString& id, QByteArray text);

    QString folder_;
};

}  // namespace notes
