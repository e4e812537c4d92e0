#pragma once

// A notebook's file text in two halves, so that a full save spends little time on the UI
// thread: the snapshot takes the records as they are at the call (their JSON without
// images, and the image and PDF bytes, which are shared, not copied), and text() makes
// the file text from it in a background worker, where the base64 of the PDF and of every
// image is written.

#include "model/Notebook.h"

#include <QByteArray>
#include <QList>

#include <boost/json/object.hpp>

#include <optional>
#include <vector>

namespace notes {

class NotebookSnapshot {
public:
    // On the UI thread. Throws like Notebook::toJson (a summary-only record).
    explicit NotebookSnapshot(Notebook& notebook);

    // The same text as Notebook::toJsonText at the time of the snapshot; any thread.
    // Throws a FormatError when a number is not finite.
    QByteArray text() const;

private:
    struct Page {
        boost::json::object json;  // "image" and each object's "photo" null
        std::optional<QByteArray> image;
        QList<std::optional<QByteArray>> photos;  // in the order of "texts"
    };

    boost::json::object head_;  // "pages" empty, "pdf" null
    std::optional<QByteArray> pdf_;
    std::vector<Page> pages_;
};

}  // namespace notes
