/*
 * Records what a notebook looked like when last stored and works out which pages and images differ
 * from that. PageBase::of takes the record, and compatible tells whether a notebook still matches
 * it outside its pages' contents. For a changed page, PageUpdateSnapshot compares the current
 * images with the page's recorded asset map, and encodePageUpdates then turns the snapshots into
 * text. Image comparison rests on QByteArray's implicit sharing: the record holds copies that
 * share their bytes with the notebook.
 */
#include "model/PageBase.h"

#include "model/JsonWrite.h"
#include "model/NoteText.h"

namespace notes {

namespace json = boost::json;

namespace {

json::array colorArray(const QList<quint32>& colors) {
    json::array array;
    for (quint32 color : colors)
        array.push_back(std::int64_t(color));
    return array;
}

}  // namespace

// An absent image still gets an entry, with none as its value, so the keys tell which objects
// exist and the values which of them have a picture.
AssetMap pageAssets(const NotePage& page) {
    AssetMap assets;
    assets.reserve(std::size_t(page.texts.size()) + 1);
    assets.emplace_back(QStringLiteral("image"), page.image);
    for (const NoteTextPtr& text : page.texts)
        assets.emplace_back(QStringLiteral("text:") + text->id(), text->photo);
    return assets;
}

bool sameImage(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b) {
    if (!a || !b)
        return !a && !b;
    // The address is a dependable mark of identity while both sides hold their reference: the
    // buffer cannot be freed and reused, and a write through a QByteArray that shares it detaches
    // to a new one.
    return a->constData() == b->constData() && a->size() == b->size();
}

// The two levels of optional differ: outer none means the key is unknown, inner none means the key
// is known but has no image.
std::optional<std::optional<QByteArray>> assetValue(const AssetMap& assets, const QString& key) {
    for (const auto& [name, value] : assets) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

// The result is compared as text, so the order of the members is part of it and absent values are
// written as null. The notebook's "updated" time is not included, so a new time alone does not
// make a base incompatible.
QByteArray PageBase::metadataOf(const Notebook& notebook) {
    json::object map;
    map["title"] = notebook.title.toStdString();
    map["folder"] = notebook.folder.toStdString();
    map["color"] = std::int64_t(notebook.color);
    map["favorite"] = notebook.favorite;
    map["hidden"] = notebook.hidden;
    map["deleted"] = notebook.deleted;
    map["purged"] = notebook.purged;
    if (notebook.trashedAt)
        map["trashedAt"] = notebook.trashedAt->toIso8601().toStdString();
    else
        map["trashedAt"] = nullptr;
    map["autoSave"] = notebook.autoSave;
    if (notebook.sortOrder)
        map["sortOrder"] = *notebook.sortOrder;
    else
        map["sortOrder"] = nullptr;
    map["favoriteColors"] = colorArray(notebook.favoriteColors);
    map["quickColors"] = colorArray(notebook.quickColors);
    json::array tags;
    for (const QString& tag : notebook.tags)
        tags.push_back(json::string(tag.toStdString()));
    map["tags"] = std::move(tags);
    // A cover change must reach the notebook file as well.
    if (notebook.coverStyle)
        map["coverStyle"] = notebook.coverStyle->toStdString();
    else
        map["coverStyle"] = nullptr;
    if (notebook.coverImage)
        map["coverImage"] = notebook.coverImage->toStdString();
    else
        map["coverImage"] = nullptr;
    if (notebook.coverColor)
        map["coverColor"] = std::int64_t(*notebook.coverColor);
    else
        map["coverColor"] = nullptr;
    return QByteArray::fromStdString(json::serialize(map));
}

// The PDF and images are shared, not duplicated, which is what lets sameImage recognise them
// later.
PageBase PageBase::of(const Notebook& notebook) {
    PageBase base;
    base.metadata = metadataOf(notebook);
    base.pdf = notebook.pdf;
    base.recordings = notebook.recordings;
    for (const NotePagePtr& page : notebook.pages) {
        base.pageIds.append(page->id);
        base.assets.insert(page->id, pageAssets(*page));
    }
    return base;
}

bool PageBase::compatible(const Notebook& notebook) const {
    // The cheap checks come first, and equal page counts make the indexing below valid; the
    // metadata is serialized only when all else matches.
    if (!sameImage(notebook.pdf, pdf) || notebook.pages.size() != pageIds.size())
        return false;
    for (int i = 0; i < pageIds.size(); ++i) {
        if (notebook.pages[i]->id != pageIds[i])
            return false;
    }
    // Recordings by content: a recording changed in place must reach the notebook file.
    if (notebook.recordings.size() != recordings.size())
        return false;
    for (int i = 0; i < recordings.size(); ++i) {
        if (!(notebook.recordings[i] == recordings[i]))
            return false;
    }
    return metadataOf(notebook) == metadata;
}

// The strokes and fields are turned into JSON here, so later edits to the page do not reach the
// snapshot.
PageUpdateSnapshot::PageUpdateSnapshot(const NotePage& page, const AssetMap& baseAssets)
    : pageId(page.id), lightweight(page.toJson(false, true)) {
    for (auto& [key, value] : pageAssets(page)) {
        assetKeys.insert(key);
        const std::optional<std::optional<QByteArray>> base = assetValue(baseAssets, key);
        // A key the base lacks counts as changed even without an image, so a new object "a1" with
        // no photo gives ("text:a1", none). A removed photo gives the same entry, while an image
        // absent on both sides gives none.
        if (!base || !sameImage(*base, value))
            changedAssets.emplace_back(key, value);
    }
}

std::vector<std::pair<QString, std::optional<QByteArray>>> encodeAssetUpdates(const AssetMap& assets) {
    std::vector<std::pair<QString, std::optional<QByteArray>>> texts;
    texts.reserve(assets.size());
    // None stays distinct from an empty image, which becomes an empty text.
    for (const auto& [key, bytes] : assets)
        texts.emplace_back(key, bytes ? std::optional<QByteArray>(bytes->toBase64()) : std::nullopt);
    return texts;
}

// Reads only the snapshots, never the live pages, and keeps their order.
std::vector<EncodedPageUpdate> encodePageUpdates(const std::vector<PageUpdateSnapshot>& snapshots) {
    std::vector<EncodedPageUpdate> updates;
    updates.reserve(snapshots.size());
    for (const PageUpdateSnapshot& snapshot : snapshots) {
        EncodedPageUpdate update;
        update.pageId = snapshot.pageId;
        update.pageJson = jsonfield::writeText(snapshot.lightweight);
        update.assetTexts = encodeAssetUpdates(snapshot.changedAssets);
        update.assetKeys = snapshot.assetKeys;
        updates.push_back(std::move(update));
    }
    return updates;
}

}  // namespace notes
