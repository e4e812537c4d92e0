/*
 * Reduces a notebook's JSON to a light record that can still be listed and searched.
 * librarySummary copies the notebook's members except the heavy or local ones and passes each page
 * through libraryPageSummary, which folds the text of objects and comments into the page's search
 * text before dropping them. Both build new objects and leave their input as it was; a member they
 * read that has the wrong type ends the whole summary with a LocalStoreError.
 */
#include "model/LibrarySummary.h"

#include "model/LocalStoreError.h"

#include <boost/json.hpp>

#include <string>
#include <string_view>

namespace notes {

namespace json = boost::json;

namespace {

// A text member that may be missing or null (then empty); any other type is refused.
std::string_view optionalText(const json::object& map, std::string_view key, const char* what) {
    const auto it = map.find(key);
    if (it == map.end() || it->value().is_null())
        return {};
    if (!it->value().is_string())
        throw LocalStoreError(QStringLiteral("Invalid %1").arg(QLatin1String(what)));
    // The view points into the map's own string, so it is valid only while the map lives
    // unchanged.
    const json::string& text = it->value().get_string();
    return {text.data(), text.size()};
}

// A list of objects that may be missing or null (then empty).
const json::array* optionalObjects(const json::object& map, std::string_view key, const char* what) {
    const auto it = map.find(key);
    if (it == map.end() || it->value().is_null())
        return nullptr;
    if (!it->value().is_array())
        throw LocalStoreError(QStringLiteral("Invalid %1").arg(QLatin1String(what)));
    const json::array& list = it->value().get_array();
    // Checking each item here lets callers use get_object(), which does not check the type itself.
    for (const json::value& item : list) {
        if (!item.is_object())
            throw LocalStoreError(QStringLiteral("Invalid %1").arg(QLatin1String(what)));
    }
    return &list;
}

// Of these, "ink" and "texts" return as empty arrays in libraryPageSummary.
bool leftOutOfPageSummary(std::string_view key) {
    return key == "ink" || key == "texts" || key == "image" || key == "comments" ||
           key == "draftingAids" || key == "drawingLayers";
}

bool leftOutOfSummary(std::string_view key) {
    return key == "pdf" || key == "pages" || key == "recordings" || key == "coverImage" ||
           key == "_localRevision";
}

}  // namespace

json::object libraryPageSummary(const json::object& page) {
    // Joins with one space per item, even for an item without text: "a" with objects "b" and "c"
    // and an empty comment gives "a b c ".
    std::string search(optionalText(page, "searchText", "page search text"));
    if (const json::array* texts = optionalObjects(page, "texts", "page objects")) {
        for (const json::value& item : *texts) {
            search += ' ';
            search += optionalText(item.get_object(), "text", "page object text");
        }
    }
    if (const json::array* comments = optionalObjects(page, "comments", "comments")) {
        for (const json::value& item : *comments) {
            search += ' ';
            search += optionalText(item.get_object(), "text", "comment text");
        }
    }

    json::object summary;
    // Room for the three members that may be added below: "ink", "texts" and "searchText".
    summary.reserve(page.size() + 3);
    bool placed = false;
    for (const json::key_value_pair& member : page) {
        const std::string_view key = member.key();
        if (leftOutOfPageSummary(key))
            continue;
        // Replaced where it stands, which keeps the member order; a null value becomes a string
        // too.
        if (key == "searchText") {
            summary.emplace(key, json::string(search));
            placed = true;
        } else {
            summary.emplace(key, member.value());
        }
    }
    // emplace does not overwrite an existing key, so this relies on the loop having skipped "ink"
    // and "texts".
    summary.emplace("ink", json::array());
    summary.emplace("texts", json::array());
    if (!placed)
        summary.emplace("searchText", json::string(search));
    return summary;
}

json::object librarySummary(const json::object& notebook) {
    const auto pagesIt = notebook.find("pages");
    // Unlike the optional lists within a page, a missing or null "pages" is refused.
    if (pagesIt == notebook.end() || !pagesIt->value().is_array())
        throw LocalStoreError(QStringLiteral("Invalid pages"));
    json::array pages;
    pages.reserve(pagesIt->value().get_array().size());
    for (const json::value& page : pagesIt->value().get_array()) {
        if (!page.is_object())
            throw LocalStoreError(QStringLiteral("Invalid pages"));
        pages.emplace_back(libraryPageSummary(page.get_object()));
    }

    json::object summary;
    summary.reserve(notebook.size() + 2);
    for (const json::key_value_pair& member : notebook) {
        if (!leftOutOfSummary(member.key()))
            summary.emplace(member.key(), member.value());
    }
    // Assigned rather than emplaced, so a "_summary" copied from the input is overwritten.
    summary["_summary"] = true;
    summary.emplace("pages", std::move(pages));
    return summary;
}

}  // namespace notes
