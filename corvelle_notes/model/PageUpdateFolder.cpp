/*
 * Rebuilds a complete page from a stored page without images, the asset map and the notebook
 * file's page. The stored page decides which members and objects exist; the other two only supply
 * pictures, with the asset map asked first. The inputs are left unchanged.
 */
#include "model/PageUpdateFolder.h"

#include <boost/json.hpp>

#include <string>
#include <string_view>
#include <unordered_map>

namespace notes {

namespace json = boost::json;

namespace {

const json::array* listOf(const json::object& map, std::string_view key) {
    const auto it = map.find(key);
    return it != map.end() && it->value().is_array() ? &it->value().get_array() : nullptr;
}

// An id that is not a string is compared by its JSON text, so the number 7 and the string "7"
// match; a missing id gives an empty text.
std::string idText(const json::object& object) {
    const auto it = object.find("id");
    if (it == object.end())
        return {};
    if (it->value().is_string())
        return std::string(it->value().get_string());
    return json::serialize(it->value());
}

}  // namespace

json::object mergeStoredPage(const json::object& basePage, const json::object& storedPage,
                             const json::object& assets) {
    json::object merged = storedPage;

    // The test is for the key, not the value: a null asset means the image was removed and must
    // not bring back the base's image.
    if (const auto asset = assets.find("image"); asset != assets.end()) {
        merged["image"] = asset->value();
    } else if (const auto base = basePage.find("image"); base != basePage.end()) {
        merged["image"] = base->value();
    } else {
        merged["image"] = nullptr;
    }

    std::unordered_map<std::string, const json::object*> baseObjects;
    if (const json::array* texts = listOf(basePage, "texts")) {
        for (const json::value& item : *texts) {
            // The pointers refer into basePage, which outlives the map; for a repeated id the last
            // object wins.
            if (item.is_object())
                baseObjects[idText(item.get_object())] = &item.get_object();
        }
    }

    json::array objects;
    if (const json::array* texts = listOf(storedPage, "texts")) {
        objects.reserve(texts->size());
        // Walking the stored list keeps its order and drops objects that only the base page has.
        for (const json::value& item : *texts) {
            if (!item.is_object()) {
                objects.push_back(item);
                continue;
            }
            json::object copy = item.get_object();
            const std::string id = idText(copy);
            const std::string key = "text:" + id;
            if (const auto asset = assets.find(key); asset != assets.end()) {
                copy["photo"] = asset->value();
            } else if (const auto base = baseObjects.find(id); base != baseObjects.end()) {
                const auto photo = base->second->find("photo");
                copy["photo"] = photo != base->second->end() ? photo->value() : json::value(nullptr);
            } else {
                copy["photo"] = nullptr;
            }
            objects.push_back(std::move(copy));
        }
    }
    // Written even when the stored page has no list, so the result always has a "texts" array.
    merged["texts"] = std::move(objects);
    return merged;
}

}  // namespace notes
