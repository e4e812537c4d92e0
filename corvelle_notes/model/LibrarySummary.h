#pragma once

#include <boost/json/object.hpp>

namespace notes {

// The summary form of a notebook that the library lists without decoding page content:
// every member of the notebook JSON in its order except "pdf", "pages", "recordings",
// "coverImage" and "_localRevision", then "_summary": true, then "pages" as the page
// summaries. A summary of a summary is the same summary.
// Throws LocalStoreError when "pages" is not a list of page objects or a page's texts
// are of the wrong type.
boost::json::object librarySummary(const boost::json::object& notebook);

// A page without its content: every member except "ink", "texts", "image", "comments",
// "draftingAids" and "drawingLayers", then empty "ink" and "texts", and "searchText" in
// the place of the page's own (last when it has none): the page's search text, each
// page object's "text" and each comment's "text", joined by single spaces.
boost::json::object libraryPageSummary(const boost::json::object& page);

}  // namespace notes
