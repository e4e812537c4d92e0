/*
 * Turns received bytes into a new notebook through a chain of asynchronous steps. Unwrapping leads
 * to reading the header, which decides whether a password is asked; decoding then gives a JSON map
 * that is renamed and built into a Notebook, and last the page references are compared with the
 * background PDF. The steps share one Import object, which carries the host's callbacks and the
 * promise for the outcome. Ids must be renamed before the notebook is built, and pages before the
 * references that point at them.
 */
#include "documents/CvLeafImport.h"

#include "documents/CvLeafCodec.h"
#include "documents/CvLeafJobs.h"
#include "documents/CvLeafTransport.h"
#include "documents/DocumentErrors.h"
#include "documents/FutureSteps.h"
#include "documents/PdfEngine.h"
#include "engine/Futures.h"
#include "model/Ids.h"

#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace notes {

namespace json = boost::json;

namespace {

using IdMap = std::unordered_map<std::string, std::string>;

json::object* objectAt(json::value& value) { return value.if_object(); }

// Null stands for both a missing member and one that is not a list, so callers skip either without
// an error.
json::array* arrayAt(json::object& object, std::string_view key) {
    json::value* value = object.if_contains(key);
    return value ? value->if_array() : nullptr;
}

// Replaces the text at `key` by its new name when the map has one.
void follow(json::object& object, std::string_view key, const IdMap& names) {
    json::value* value = object.if_contains(key);
    if (!value || !value->is_string())
        return;
    const auto renamed = names.find(std::string(value->get_string()));
    if (renamed != names.end())
        *value = renamed->second;
}

// Names the page's drawing layers after the page and makes its active layer, strokes and
// objects follow; ids that name no layer of the page stay as they are.
void renameLayers(json::object& page, const std::string& prefix) {
    IdMap layers;
    if (json::array* list = arrayAt(page, "drawingLayers")) {
        for (json::value& entry : *list) {
            json::object* layer = objectAt(entry);
            if (!layer)
                failType("A drawing layer is not a map");
            json::value* id = layer->if_contains("id");
            if (!id || !id->is_string())
                failType("A drawing layer's id is not text");
            const std::string old(id->get_string());
            auto [name, added] = layers.try_emplace(old, std::string());
            // The size already counts the entry just added, hence the minus one: with the prefix
            // "N-2-layer-" the first layer becomes "N-2-layer-0" and the next "N-2-layer-1". A
            // repeated old id adds nothing and gets the name given before.
            if (added)
                name->second = prefix + std::to_string(layers.size() - 1);
            *id = name->second;
        }
    }
    if (layers.empty())
        return;
    follow(page, "activeLayerId", layers);
    for (std::string_view list : {std::string_view("ink"), std::string_view("texts")}) {
        if (json::array* items = arrayAt(page, list))
            for (json::value& entry : *items)
                if (json::object* item = objectAt(entry))
                    follow(*item, "layerId", layers);
    }
}

// One import under way: the host, the destination's flag and the outcome.
struct Import {
    CvLeafImportHost host;
    bool hidden = false;
    // Each continuation holds the Import through a shared pointer, so the promise lives until the
    // last step has finished with it.
    std::shared_ptr<QPromise<NotebookPtr>> promise = engine::startedPromise<NotebookPtr>();

    bool shown() const { return !host.stillShown || host.stillShown(); }
    void cancel() const { engine::finishWith(promise, NotebookPtr()); }
};

// CvLeafCodec::validate requires a page reference to be at least 1 but does not know the PDF's
// length, so the upper end is tested here with the opened document. In a PDF of 3 pages a
// reference to 3 passes and one to 4 fails. A notebook without a PDF completes at once.
void checkPdfPages(const std::shared_ptr<Import>& import, NotebookPtr notebook) {
    if (!notebook->pdf) {
        engine::finishWith(import->promise, std::move(notebook));
        return;
    }
    const QFuture<PdfDocumentPtr> opening = openPdfDocumentWhenReady(*notebook->pdf);
    continueWith(opening, import->promise, [import, notebook](PdfDocumentPtr document) {
        // The count is taken and the document disposed of before the loop, because failFormat
        // would leave the loop early and skip a later dispose.
        const int count = document->pageCount();
        document->dispose();
        for (const NotePagePtr& page : notebook->pages)
            if (page->pdfPage && *page->pdfPage > count)
                failFormat("PDFのページ参照が不正です。");
        engine::finishWith(import->promise, notebook);
    });
}

void decode(const std::shared_ptr<Import>& import, QByteArray file, std::optional<QString> password) {
    const QFuture<json::object> decoding = decodeCvLeafJob(CvLeafDecodeMessage{std::move(file), std::move(password)});
    continueWith(decoding, import->promise, [import](json::object note) {
        // The screen may have closed while the worker ran; the decoded map is then dropped before
        // any new id is made.
        if (!import->shown()) {
            import->cancel();
            return;
        }
        NotebookPtr notebook =
            Notebook::fromJson(renewImportedNote(std::move(note), newId(), import->hidden, LocalDateTime::now()));
        checkPdfPages(import, std::move(notebook));
    });
}

// Reads just the header, because it tells whether a password is needed before any decoding starts.
// Errors in the entries or the header therefore come up before the password question.
void unwrapped(const std::shared_ptr<Import>& import, QByteArray file) {
    if (!import->shown()) {
        import->cancel();
        return;
    }
    const json::object header = CvLeafCodec::header(CvLeafCodec::entries(file));
    const json::value* encrypted = header.if_contains("encrypted");
    if (!(encrypted && encrypted->is_bool() && encrypted->get_bool())) {
        decode(import, std::move(file), std::nullopt);
        return;
    }
    if (!import->host.askPassword) {
        import->cancel();
        return;
    }
    const QFuture<std::optional<QString>> asking = import->host.askPassword();
    continueWith(asking, import->promise, [import, file = std::move(file)](std::optional<QString> password) mutable {
        if (!password || !import->shown()) {
            import->cancel();
            return;
        }
        decode(import, std::move(file), std::move(password));
    });
}

}  // namespace

// The old notebook id is saved before it is overwritten, since answer references are matched
// against it later. Pages are then renamed by position, page i becoming "N-page-i" for notebook id
// N, and their old ids collected in a map; references follow that map afterwards, and ids it lacks
// stay unchanged.
json::object renewImportedNote(json::object note, const QString& notebookId, bool hidden, const LocalDateTime& now) {
    std::optional<std::string> oldNotebookId;
    if (const json::value* id = note.if_contains("id"); id && id->is_string())
        oldNotebookId = std::string(id->get_string());
    const std::string newNotebookId = notebookId.toStdString();

    note["id"] = newNotebookId;
    note["deleted"] = false;
    note["purged"] = false;
    note["sortOrder"] = nullptr;
    note["updated"] = now.toIso8601().toStdString();
    note["hidden"] = hidden;

    // Pages and their layers, and the map from the file's page ids to the new ones.
    IdMap pages;
    // Looked up after the assignments above: adding a member to a Boost.JSON object can move its
    // values and leave an earlier pointer dangling.
    json::array* pageList = arrayAt(note, "pages");
    if (pageList) {
        for (std::size_t i = 0; i < pageList->size(); ++i) {
            json::object* page = objectAt((*pageList)[i]);
            if (!page)
                continue;
            const std::string index = std::to_string(i);
            const std::string pageId = newNotebookId + "-page-" + index;
            // When two pages carry the same old id, try_emplace keeps the first, so references go
            // to the earlier page. The old text is copied before the next line overwrites it.
            if (json::value* old = page->if_contains("id"); old && old->is_string())
                pages.try_emplace(std::string(old->get_string()), pageId);
            (*page)["id"] = pageId;
            renameLayers(*page, newNotebookId + "-" + index + "-layer-");
        }
    }

    // Answer references into this same notebook point at the new notebook and pages.
    if (pageList && oldNotebookId) {
        // A second pass, because an answer may point at a page further on, whose new name is not
        // in the map until the first pass has ended.
        for (json::value& entry : *pageList) {
            json::object* page = objectAt(entry);
            json::array* objects = page ? arrayAt(*page, "texts") : nullptr;
            if (!objects)
                continue;
            for (json::value& item : *objects) {
                json::object* object = objectAt(item);
                json::value* reference = object ? object->if_contains("coachReference") : nullptr;
                json::object* map = reference ? reference->if_object() : nullptr;
                const json::value* noteId = map ? map->if_contains("noteId") : nullptr;
                if (!noteId || !noteId->is_string() || noteId->get_string() != *oldNotebookId)
                    continue;
                (*map)["noteId"] = newNotebookId;
                follow(*map, "pageId", pages);
            }
        }
    }

    // Recording visits, bookmarks and transcript segments follow their pages.
    if (json::array* recordings = arrayAt(note, "recordings")) {
        for (json::value& entry : *recordings) {
            json::object* recording = objectAt(entry);
            if (!recording)
                continue;
            for (std::string_view list :
                 {std::string_view("pages"), std::string_view("bookmarks"), std::string_view("segments")}) {
                if (json::array* times = arrayAt(*recording, list))
                    for (json::value& time : *times)
                        if (json::object* mark = objectAt(time))
                            follow(*mark, "pageId", pages);
            }
        }
    }
    return note;
}

QFuture<NotebookPtr> importCvLeaf(CvLeafImportHost host, QByteArray bytes, bool hidden) {
    auto import = std::make_shared<Import>();
    import->host = std::move(host);
    import->hidden = hidden;
    const QFuture<QByteArray> unwrapping = unwrapCvLeafTransport(std::move(bytes));
    continueWith(unwrapping, import->promise, [import](QByteArray file) { unwrapped(import, std::move(file)); });
    return import->promise->future();
}

}  // namespace notes
