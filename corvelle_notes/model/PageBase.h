#pragma once

#include "model/JsonMap.h"
#include "model/Notebook.h"
#include "model/NotePage.h"
#include "model/PageUpdateFolder.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace notes {

// The images of a page by asset key, in page order: "image" (the background image)
// first, then "text:<object id>" (each page object's photo, or none) in object order.
using AssetMap = std::vector<std::pair<QString, std::optional<QByteArray>>>;

AssetMap pageAssets(const NotePage& page);

// Two image values are the same only when they hold the same bytes object (the shared
// data of a QByteArray), not merely equal contents: an unchanged image is never compared
// byte by byte, and a changed one always counts as changed.
bool sameImage(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b);

// The value of a key in an asset map; none (outer) when the map has no such key.
std::optional<std::optional<QByteArray>> assetValue(const AssetMap& assets, const QString& key);

// What a notebook was when the catalogue last wrote or read it in full: page saves may
// go beside the notebook file only while nothing but the pages' contents changed since.
struct PageBase {
    // Compact JSON of the page-independent fields, the cover included.
    QByteArray metadata;
    std::optional<QByteArray> pdf;
    QStringList pageIds;
    QList<JsonMap> recordings;
    // The asset map of every page as last stored, by page id.
    QHash<QString, AssetMap> assets;

    static PageBase of(const Notebook& notebook);
    static QByteArray metadataOf(const Notebook& notebook);

    // True while the notebook's metadata (cover included), PDF (same bytes object), page
    // ids in order and recordings (same contents) equal the base's.
    bool compatible(const Notebook& notebook) const;
};

// One changed page as taken when a page save is asked for: its JSON without images (the
// strokes in their state at that moment), every asset key it has, and the images that
// differ from the base.
struct PageUpdateSnapshot {
    QString pageId;
    boost::json::object lightweight;
    QSet<QString> assetKeys;
    AssetMap changedAssets;

    PageUpdateSnapshot(const NotePage& page, const AssetMap& baseAssets);
};

// Encodes the snapshots (page JSON and the base64 text of each changed image); runs in a
// background worker. Fails with a FormatError when a number is not finite.
std::vector<EncodedPageUpdate> encodePageUpdates(const std::vector<PageUpdateSnapshot>& snapshots);

// Base64 texts of images (none stays none).
std::vector<std::pair<QString, std::optional<QByteArray>>> encodeAssetUpdates(const AssetMap& assets);

}  // namespace notes
