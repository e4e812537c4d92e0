/*
 * Builds notebook JSON in memory, moves it to and from bytes and files, and turns a future's
 * outcome into something a test can compare. A notebook object nests page objects, and compact()
 * and parse() convert between such objects and the bytes that readBytes() and writeBytes()
 * exchange with the disk. The future helpers first wait until the work is finished, and only then
 * ask for the result or the error.
 */
#pragma once

// Notebook texts and folder helpers for the file store's tests.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <exception>
#include <string>

namespace store_testing {

namespace json = boost::json;

// A page in the notebook file form, with one page object per text and one comment per
// comment text.
inline json::object pageMap(const std::string& id, const std::vector<std::string>& texts = {},
                            const std::vector<std::string>& comments = {}) {
    json::object page;
    page["id"] = id;
    page["paper"] = "grid";
    page["ruleSpacing"] = 32;
    page["ruleWidth"] = 0.8;
    page["ruleColor"] = 0xFFE2E8E3LL;
    page["whiteboard"] = false;
    page["width"] = 800;
    page["height"] = 1132;
    page["image"] = nullptr;
    page["pdfPage"] = nullptr;
    json::array ink;
    json::object stroke;
    stroke["p"] = json::array{10.0, 20.0, 30.5, 40.25};
    stroke["c"] = 0xFF000000LL;
    stroke["w"] = 2.5;
    ink.push_back(stroke);
    page["ink"] = ink;
    json::array objects;
    int n = 0;
    // Ids count up from zero in list order, so page "p" with two texts holds "p-t0" and "p-t1".
    // Tests use these ids to address a single text.
    for (const std::string& text : texts) {
        json::object object;
        object["id"] = id + "-t" + std::to_string(n++);
        object["text"] = text;
        object["x"] = 10;
        object["y"] = 10;
        object["color"] = 0xFF000000LL;
        object["photo"] = nullptr;
        objects.push_back(object);
    }
    page["texts"] = objects;
    page["bookmark"] = false;
    page["bookmarkColor"] = nullptr;
    page["memo"] = "";
    // The key is left out when there are no comments, so the default page has no "comments" member
    // instead of an empty list.
    if (!comments.empty()) {
        json::array list;
        for (const std::string& text : comments)
            list.push_back(json::object{{"id", id + "-c"}, {"text", text}});
        page["comments"] = list;
    }
    page["searchText"] = "";
    page["searchFingerprint"] = "";
    page["drawingLayers"] = json::array{json::object{{"id", "base"}, {"name", "Layer"}}};
    page["activeLayerId"] = "base";
    return page;
}

// A notebook in the form the catalogue writes (23 members, "schema" first).
inline json::object notebookMap(const QString& id, const std::string& title = "Notebook",
                                int pages = 1) {
    json::object note;
    // A Boost.JSON object keeps insertion order, so the order of these assignments is the order of
    // the keys in the serialized text.
    note["schema"] = 1;
    note["id"] = id.toStdString();
    note["title"] = title;
    note["folder"] = "";
    note["color"] = 0xFF48685FLL;
    note["coverStyle"] = nullptr;
    note["coverImage"] = nullptr;
    note["coverColor"] = nullptr;
    json::array list;
    // Notebook "n" with two pages gets pages "n-p0" and "n-p1", holding the texts "text 0" and
    // "text 1"; the first text's id is then "n-p0-t0".
    for (int i = 0; i < pages; ++i)
        list.push_back(pageMap(id.toStdString() + "-p" + std::to_string(i), {"text " + std::to_string(i)}));
    note["pages"] = list;
    note["favorite"] = false;
    note["hidden"] = false;
    note["privacyVersion"] = 1;
    note["deleted"] = false;
    note["purged"] = false;
    note["trashedAt"] = nullptr;
    note["pdf"] = nullptr;
    note["favoriteColors"] = json::array{0xFF243C37LL};
    note["quickColors"] = json::array{0xFF000000LL, 0xFFD73535LL, 0xFF2362DDLL, 0xFF8963A1LL};
    note["recordings"] = json::array();
    note["tags"] = json::array();
    note["autoSave"] = true;
    note["sortOrder"] = nullptr;
    note["updated"] = "2024-05-01T10:00:00.000";
    return note;
}

inline QByteArray compact(const json::value& value) {
    const std::string text = json::serialize(value);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Malformed JSON makes json::parse throw, which fails the calling test.
inline json::object parse(const QByteArray& text) {
    return json::parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))).as_object();
}

// The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// Hidden entries are listed too, so a leftover dot file shows up. Sorting by name lets a test
// compare the result with a fixed list.
inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The message a future failed with, or "<no error>".
template <typename T>
QString failureOf(QFuture<T> future) {
    // Once the future is finished, waitForFinished() returns at once or rethrows the stored
    // exception, whose text becomes the result.
    testing_support::waitUntil([&] { return future.isFinished(); });
    try {
        future.waitForFinished();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no error>");
}

template <typename T>
T valueOf(QFuture<T> future) {
    return testing_support::waitFor(future);
}

// A void future has no value to return, but waitForFinished() still rethrows a failure, so a
// failed write ends the test here.
inline void finish(QFuture<void> future) {
    testing_support::waitUntil([&] { return future.isFinished(); });
    future.waitForFinished();
}

}  // namespace store_testing
