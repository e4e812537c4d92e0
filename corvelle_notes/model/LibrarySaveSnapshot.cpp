/*
 * Builds a notebook's file text in two stages. The constructor reads the notebook once into a JSON
 * head, the PDF bytes and one record per page. text() then walks the head's members in their order
 * and, on meeting the PDF and pages keys, writes the stored parts there instead of the head's
 * placeholders. It reads the snapshot alone, so later edits to the notebook's records do not reach
 * the text.
 */
#include "model/LibrarySaveSnapshot.h"

#include "model/JsonWrite.h"
#include "model/NoteText.h"

#include <QScopeGuard>

#include <utility>

namespace notes {

namespace json = boost::json;

namespace {

// The notebook's file form without its pages and PDF: the two parts whose encoding is
// left to the worker. Both are put back before this returns.
json::object headOf(Notebook& notebook) {
    QList<NotePagePtr> pages = std::exchange(notebook.pages, {});
    std::optional<QByteArray> pdf = std::exchange(notebook.pdf, std::nullopt);
    // Runs once the return value is built, and also when toJson throws, so the notebook gets both
    // parts back either way.
    const auto restore = qScopeGuard([&] {
        notebook.pages = std::move(pages);
        notebook.pdf = std::move(pdf);
    });
    return notebook.toJson();
}

json::value imageValue(const std::optional<QByteArray>& bytes) {
    if (!bytes)
        return nullptr;
    return jsonfield::base64String(*bytes);
}

}  // namespace

// head_ is declared before pdf_, so headOf has already put the PDF back when pdf_ copies it.
NotebookSnapshot::NotebookSnapshot(Notebook& notebook) : head_(headOf(notebook)), pdf_(notebook.pdf) {
    pages_.reserve(std::size_t(notebook.pages.size()));
    for (const NotePagePtr& page : std::as_const(notebook.pages)) {
        Page taken{page->toJson(false, true), page->image, {}};
        taken.photos.reserve(page->texts.size());
        for (const NoteTextPtr& object : std::as_const(page->texts))
            taken.photos.append(object->photo);
        pages_.push_back(std::move(taken));
    }
}

QByteArray NotebookSnapshot::text() const {
    jsonfield::TextWriter out;
    out.beginObject();
    bool first = true;
    for (const json::key_value_pair& member : head_) {
        if (!first)
            out.separator();
        first = false;
        out.key(member.key());
        if (member.key() == "pdf") {
            out.value(imageValue(pdf_));
            continue;
        }
        if (member.key() != "pages") {
            out.value(member.value());
            continue;
        }
        // One page at a time, so that a large notebook never exists as one tree.
        out.beginArray();
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            if (i > 0)
                out.separator();
            // A copy, because text() is const: the base64 texts go into it and are freed before
            // the next page.
            json::object page = pages_[i].json;
            page["image"] = imageValue(pages_[i].image);
            json::array& objects = page["texts"].as_array();
            // Photos pair with objects by position: photos[2] fills the third object. The loop
            // stops at the shorter list.
            for (qsizetype k = 0; k < pages_[i].photos.size() && std::size_t(k) < objects.size(); ++k)
                objects[std::size_t(k)].as_object()["photo"] = imageValue(pages_[i].photos[k]);
            out.value(page);
        }
        out.endArray();
    }
    out.endObject();
    return out.take();
}

}  // namespace notes
