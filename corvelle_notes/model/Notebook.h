#pragma once

#include "model/JsonMap.h"
#include "model/LocalDateTime.h"
#include "model/NotePage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace boost::json {
class object;
class storage_ptr;
}  // namespace boost::json

namespace notes {

class FoldedPageTexts;

// The named values of a new notebook, with their defaults (designated members in this
// order).
struct NotebookOptions {
    std::optional<QString> id{};  // none: a new id
    QStringList tags{};
    QString folder{};
    quint32 color = 0xFF48685F;
    std::optional<QString> coverStyle{};
    std::optional<QString> coverImage{};
    std::optional<quint32> coverColor{};
    QList<NotePagePtr> pages{};  // empty: one new page
    bool favorite = false;
    bool hidden = false;
    bool deleted = false;
    bool purged = false;
    std::optional<LocalDateTime> trashedAt{};
    std::optional<QByteArray> pdf{};
    std::optional<QList<quint32>> favoriteColors{};  // none: the five default colours
    std::optional<QList<quint32>> quickColors{};     // none or not 4: the four defaults
    QList<JsonMap> recordings{};
    bool autoSave = true;
    std::optional<qint64> sortOrder{};
    std::optional<LocalDateTime> updated{};  // none: now
};

// One notebook of the library. A full record holds everything; a summary-only record
// (read from the library's summary form) has page summaries instead of pages and no PDF,
// recordings or cover picture until its content is loaded into the same object.
// Notebooks are shared objects (NotebookPtr) that the catalogue and the screens hold.
class Notebook {
public:
    static const QList<quint32>& defaultFavoriteColors();
    static const QList<quint32>& defaultQuickColors();

    explicit Notebook(QString title, NotebookOptions options = {});
    Notebook(const Notebook&) = delete;
    Notebook& operator=(const Notebook&) = delete;
    ~Notebook();

    const QString& id() const { return id_; }

    QString title;
    QStringList tags;
    QString folder;  // folder key; empty at top level
    quint32 color;
    std::optional<QString> coverStyle;  // "plain", "grid", "dots", "image"
    std::optional<QString> coverImage;
    std::optional<quint32> coverColor;
    QList<NotePagePtr> pages;  // never empty
    bool favorite;
    bool hidden;
    bool deleted;
    bool purged;
    std::optional<LocalDateTime> trashedAt;
    std::optional<QByteArray> pdf;
    QList<quint32> favoriteColors;
    QList<quint32> quickColors;  // exactly 4
    QList<JsonMap> recordings;   // kept unchanged
    bool autoSave;
    std::optional<qint64> sortOrder;  // none sorts as -1
    LocalDateTime updated;
    // The "_libraryVersion" text a summary record was read with, kept with the record.
    std::optional<QString> libraryVersion;

    bool summaryOnly() const { return summaryOnly_; }
    // Loads the content of a summary-only record (set by the catalogue); it completes
    // once adoptContent has put the content into this object.
    std::function<QFuture<void>()> contentLoader;

    // Reads a notebook file's object, a document payload or a summary record. Fails with
    // FormatError: "未対応のノート形式です" when "schema" is not 1, "ページ数が範囲外です"
    // for an empty "pages", or the underlying type error.
    static std::shared_ptr<Notebook> fromJson(const boost::json::object& object);
    // The same from JSON text; text that is not JSON fails with a FormatError too.
    static std::shared_ptr<Notebook> fromJsonText(QByteArrayView text);

    // The notebook file form: 23 members, always all, in order. Throws StateError
    // "Cannot serialize a library summary" for a summary-only record.
    boost::json::object toJson() const;
    boost::json::object toJson(const boost::json::storage_ptr& storage) const;
    // The compact text of toJson. Throws FormatError when a number is not finite.
    QByteArray toJsonText() const;

    // Completes at once for a full record; runs the loader of a summary-only record and
    // fails with its error (StateError "Notebook content is not loaded" without one).
    QFuture<void> ensureContent();
    // Takes the content of the full record of this notebook: pages, PDF, recordings,
    // colours and cover picture; the record is then full and has no loader.
    void adoptContent(const Notebook& full);

    // Days left before a trashed notebook is purged (0..30; 30 without a trash date).
    int trashDaysRemaining(const LocalDateTime& now) const;
    // The library's text search: title, folder key, tags and the pages' texts, compared
    // in lower case; an empty query matches.
    bool matches(const QString& query) const;

    // Images and PDF one notebook may hold together, in bytes.
    static constexpr qint64 kMediaLimit = 26'214'400;
    // The bytes of its background PDF, page images and photos.
    qint64 mediaTotal() const;
    // What it may still take before kMediaLimit (never below 0).
    qint64 mediaRoom() const { return std::max<qint64>(0, kMediaLimit - mediaTotal()); }

    // The lower-cased title, tags and page texts that page search reads, kept with the
    // notebook between searches and brought up to date with it at each call (UI thread).
    const FoldedPageTexts& foldedPageTexts() const;
    // Asks for the memory that foldedPageTexts() reads first, in steps a walk over many
    // notebooks takes one notebook apart: 0 three notebooks ahead, 1 two ahead, 2 for the
    // next one (FoldedPageTexts::prefetch).
    void prefetchFoldedPageTexts(int step) const;

private:
    boost::json::object toJson(const boost::json::storage_ptr& storage, bool includePages) const;

    QString id_;
    bool summaryOnly_ = false;
    mutable std::unique_ptr<FoldedPageTexts> folded_;
};

using NotebookPtr = std::shared_ptr<Notebook>;

}  // namespace notes
