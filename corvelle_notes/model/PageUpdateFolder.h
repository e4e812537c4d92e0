#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <boost/json/object.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace notes {

// One changed page ready to be written into a notebook's page-update folder
// "<id>.pages": the page's compact JSON without images, the images to store (base64
// text, or none for an image now absent) under their asset keys ("image", "text:<id>"),
// and every asset key the page has now.
struct EncodedPageUpdate {
    QString pageId;
    QByteArray pageJson;
    std::vector<std::pair<QString, std::optional<QByteArray>>> assetTexts;
    QSet<QString> assetKeys;
};

// Lays a stored page over the notebook file's page: the stored page's members, with
// "image" and each page object's "photo" taken from the asset map when it has the key
// (null included), else from the base page (the object with the same "id"), else null.
boost::json::object mergeStoredPage(const boost::json::object& basePage,
                                    const boost::json::object& storedPage,
                                    const boost::json::object& assets);

}  // namespace notes
