// Importing a cvleaf file: new ids that everything pointing at a page follows, the
// destination's hidden flag, the password step, the background PDF check.

#include "ImportTestSupport.h"
#include "PdfCraft.h"

#include "documents/CvLeafCodec.h"
#include "documents/CvLeafImport.h"
#include "documents/CvLeafTransport.h"
#include "documents/PdfEngine.h"
#include "engine/Futures.h"
#include "model/LocalDateTime.h"
#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"
#include "model/Notebook.h"

#include <QSet>

namespace json = boost::json;
using doctest::failureText;

namespace {

// Base64 of a 56-byte WAV header: 4 + 4 zero size bytes + 8 + 40 zero bytes, with no sound in it.
// The zero bytes come from the QByteArray(count, char) constructor because a C string literal
// would end at its first NUL.
std::string wave() {
    return ("RIFF" + QByteArray(4, '\0') + "WAVEfmt " + QByteArray(40, '\0')).toBase64().toStdString();
}

// The id is used as the name too; every entry is visible and unlocked, so entries differ in
// nothing else.
json::object layerEntry(const char* id) {
    return json::object{{"id", id}, {"name", id}, {"visible", true}, {"locked", false}};
}

// A notebook file's map with two layered pages, references to its own pages from a
// recording and an answer box, and the flags a library entry carries.
json::object layeredNote() {
    // Builds one page with the given numbers of strokes and text boxes. The boxes are 40 high and
    // start 60 apart, so two of them never overlap.
    const auto page = [](int strokes, int objects) {
        QList<notes::InkPtr> ink;
        for (int i = 0; i < strokes; ++i)
            ink.append(std::make_shared<notes::Ink>(QList<QPointF>{QPointF(1, 2), QPointF(3, 4)}, 0xFF000000u, 2.0));
        QList<notes::NoteTextPtr> texts;
        for (int i = 0; i < objects; ++i)
            texts.append(std::make_shared<notes::NoteText>(QStringLiteral("答え"), 0xFF000000u, 10, 20 + 60 * i,
                                                           notes::NoteTextOptions{.width = 100, .height = 40}));
        return std::make_shared<notes::NotePage>(notes::NotePageOptions{.ink = ink, .texts = texts});
    };
    // deleted, purged, hidden and sortOrder hold the opposite of what an import into a visible
    // destination must leave, so a flag that is merely copied shows up. favorite is set to prove
    // that the other values survive.
    const notes::Notebook notebook(QStringLiteral("物理"),
                                   notes::NotebookOptions{.id = QStringLiteral("file-note"),
                                                          .pages = {page(2, 2), page(1, 0)},
                                                          .favorite = true, .hidden = true, .deleted = true,
                                                          .purged = true, .sortOrder = 5});
    // Ids are patched in the map and not in the model, which lets a reference name something that
    // does not exist, such as "ghost" or "missing".
    json::object note = notebook.toJson();
    // Boost.JSON references die when the container holding them grows. So keys are added to a page
    // before references into its texts are taken, and "recordings" goes into the note last, when
    // `pages`, `first` and `second` are no longer used.
    json::array& pages = note["pages"].as_array();
    json::object& first = pages[0].as_object();
    first["id"] = "p-a";
    first["drawingLayers"] = json::array{layerEntry("L1"), layerEntry("L2")};
    // The second layer is chosen so that the expected answer has index 1; code that fell back to
    // the first layer would be noticed.
    first["activeLayerId"] = "L2";
    first["ink"].as_array()[0].as_object()["layerId"] = "L1";
    // No layer of this page has the id "ghost", so the stroke's reference has to come through as
    // it is.
    first["ink"].as_array()[1].as_object()["layerId"] = "ghost";
    json::object& answer = first["texts"].as_array()[0].as_object();
    answer["id"] = "t1";
    answer["layerId"] = "L2";
    // This box on the first page points forward to the second. Its new page id can be written only
    // if the ids of later pages are known when the first page's texts are rewritten.
    answer["coachReference"] = json::object{{"noteId", "file-note"}, {"pageId", "p-b"}};
    json::object& other = first["texts"].as_array()[1].as_object();
    other["layerId"] = "L1";
    // The same page id as in the other box, under another notebook's id. Page ids alone do not say
    // whose page is meant; the noteId has to be compared first.
    other["coachReference"] = json::object{{"noteId", "another-note"}, {"pageId", "p-b"}};
    json::object& second = pages[1].as_object();
    second["id"] = "p-b";
    // "L1" is also a layer of the first page. Layer ids are looked up per page: here it must
    // become "77-1-layer-0", and a map shared by all pages could give "77-0-layer-0".
    second["drawingLayers"] = json::array{layerEntry("L1")};
    second["activeLayerId"] = "missing";
    second["ink"].as_array()[0].as_object()["layerId"] = "L1";
    // The visits name both pages and one page that is not in the notebook; the bookmark and the
    // segment each carry a page reference of their own, so three separate lists must be rewritten.
    json::object recording = json::parse(R"({"id":"rec","created":"2024-05-06T07:08:09","seconds":30,"text":"",
           "pages":[{"ms":0,"pageId":"p-a"},{"ms":10,"pageId":"p-b"},{"ms":20,"pageId":"elsewhere"}],
           "bookmarks":[{"ms":15,"pageId":"p-b","label":"ここ"}],
           "segments":[{"ms":12,"endMs":14,"text":"はい","pageId":"p-b"}]})")
                                 .as_object();
    recording["audio"] = wave();
    note["recordings"] = json::array{recording};
    return note;
}

// Encodes the map as it stands, dangling references included. Without a password the file is
// written unprotected.
QByteArray fileOf(const json::object& note, std::optional<QString> password = std::nullopt) {
    return notes::CvLeafCodec::encode(note, doctest::pngThumbnail(), password, QStringLiteral("icon"));
}

// Walks down from `value`: a key starting with '#' is an array index, other keys are object
// members, so {"pages", "#1", "id"} reads pages[1].id. A key may not be empty, since its first
// character is read. An absent member or a last value that is not a string throws and fails the
// test. The returned reference lives as long as `value`.
const json::string& textAt(const json::value& value, std::initializer_list<json::string_view> path) {
    const json::value* at = &value;
    for (json::string_view key : path)
        at = key.front() == '#' ? &at->as_array().at(std::stoul(std::string(key.substr(1))))
                                : &at->as_object().at(key);
    return at->as_string();
}

// Plays the user at the password dialog and counts how often it is opened. An `answer` left unset
// means the dialog was cancelled, which is different from an empty string.
struct PasswordPrompt {
    int asked = 0;
    std::optional<QString> answer;

    // The callback keeps `this`, so the prompt must outlive the import that uses the host. The
    // answer is a future that is already complete, and stillShown stays empty.
    notes::CvLeafImportHost host() {
        return {.stillShown = {}, .askPassword = [this] {
                    ++asked;
                    return engine::readyFuture(answer);
                }};
    }
};

// Runs the import to its end on the test's thread. The result is null when the import stops
// without an error, as after a cancelled password.
notes::NotebookPtr imported(const QByteArray& bytes, bool hidden = false, notes::CvLeafImportHost host = {}) {
    return testing_support::waitFor(notes::importCvLeaf(std::move(host), bytes, hidden));
}

}  // namespace

TEST(CvLeafImportIds, PagesLayersAndEveryPageReferenceFollowTheNewIds) {
    const auto now = *notes::LocalDateTime::parse(u"2026-03-04T05:06:07.123");
    // The new id and the time are arguments, so the outcome can be compared with literal text. The
    // file's own hidden flag is true while false is passed here.
    const json::value renewed = notes::renewImportedNote(layeredNote(), QStringLiteral("77"), false, now);
    const json::object& note = renewed.as_object();

    EXPECT_EQ(note.at("id"), "77");
    EXPECT_EQ(note.at("deleted"), false);
    EXPECT_EQ(note.at("purged"), false);
    // The key must remain with a null value: at() would throw if it had been removed.
    EXPECT_TRUE(note.at("sortOrder").is_null());
    EXPECT_EQ(note.at("updated"), "2026-03-04T05:06:07.123");
    EXPECT_EQ(note.at("hidden"), false);
    EXPECT_EQ(note.at("favorite"), true);  // everything else keeps the file's values
    EXPECT_EQ(note.at("title"), "物理");

    // The path's elements live as long as `table` because each row is initialized in place with
    // braces. A row built in a function and returned would be left pointing at a dead array.
    struct Expected {
        std::initializer_list<json::string_view> path;
        const char* text;
    };
    // New page ids are the note id, "-page-" and the page's index; new layer ids are the note id,
    // the page's index, "-layer-" and the layer's index. The old text plays no part in them.
    const Expected table[] = {
        {{"pages", "#0", "id"}, "77-page-0"},
        {{"pages", "#1", "id"}, "77-page-1"},
        {{"pages", "#0", "drawingLayers", "#0", "id"}, "77-0-layer-0"},
        {{"pages", "#0", "drawingLayers", "#1", "id"}, "77-0-layer-1"},
        {{"pages", "#1", "drawingLayers", "#0", "id"}, "77-1-layer-0"},
        {{"pages", "#0", "activeLayerId"}, "77-0-layer-1"},
        {{"pages", "#1", "activeLayerId"}, "missing"},  // names no layer: stays
        {{"pages", "#0", "ink", "#0", "layerId"}, "77-0-layer-0"},
        {{"pages", "#0", "ink", "#1", "layerId"}, "ghost"},
        {{"pages", "#1", "ink", "#0", "layerId"}, "77-1-layer-0"},
        {{"pages", "#0", "texts", "#0", "layerId"}, "77-0-layer-1"},
        {{"pages", "#0", "texts", "#0", "id"}, "t1"},
        // An answer box that refers to a page of this notebook follows it.
        {{"pages", "#0", "texts", "#0", "coachReference", "noteId"}, "77"},
        {{"pages", "#0", "texts", "#0", "coachReference", "pageId"}, "77-page-1"},
        // One that refers to another notebook is left alone.
        {{"pages", "#0", "texts", "#1", "coachReference", "noteId"}, "another-note"},
        {{"pages", "#0", "texts", "#1", "coachReference", "pageId"}, "p-b"},
        {{"recordings", "#0", "pages", "#0", "pageId"}, "77-page-0"},
        {{"recordings", "#0", "pages", "#1", "pageId"}, "77-page-1"},
        {{"recordings", "#0", "pages", "#2", "pageId"}, "elsewhere"},
        {{"recordings", "#0", "bookmarks", "#0", "pageId"}, "77-page-1"},
        {{"recordings", "#0", "segments", "#0", "pageId"}, "77-page-1"},
        {{"recordings", "#0", "id"}, "rec"},
    };
    for (const Expected& row : table) {
        std::string where;
        for (json::string_view key : row.path)
            where += "/" + std::string(key);
        // Rows share this one check, so the joined path, such as /pages/#0/id, tells which of them
        // failed.
        EXPECT_EQ(textAt(renewed, row.path), row.text) << where;
    }

    EXPECT_EQ(notes::renewImportedNote(layeredNote(), QStringLiteral("78"), true, now).at("hidden"), true);

    json::object badLayer = layeredNote();
    // A number where the layer's id should be text. Renewal must raise a type error and not skip
    // the layer or turn 3 into a string.
    badLayer["pages"].as_array()[1].as_object()["drawingLayers"].as_array()[0].as_object()["id"] = 3;
    EXPECT_TRUE(doctest::formatErrorOf([&] {
                    notes::renewImportedNote(badLayer, QStringLiteral("1"), false, now);
                }).startsWith("<type error"));
}

TEST(CvLeafImport, ImportingOneFileTwiceGivesTwoNotebooksOfTheirOwn) {
    // Both imports start from the same bytes, so any difference between the two ids comes from the
    // import itself.
    const QByteArray file = fileOf(layeredNote());
    const notes::NotebookPtr first = imported(file);
    // Wrapped in a one-file ZIP it imports the same way.
    const notes::NotebookPtr second =
        imported(notes::CvLeafTransport::wrap(QStringLiteral("ノート.cvleaf"), file), /*hidden=*/true);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id(), second->id());
    // Repeats part of the id table after the map has become model objects, with each notebook's
    // generated id where the table has "77". It shows that the renewed references survive parsing.
    for (const notes::NotebookPtr& notebook : {first, second}) {
        ASSERT_EQ(notebook->pages.size(), 2);
        EXPECT_EQ(notebook->pages[1]->id, notebook->id() + "-page-1");
        EXPECT_EQ(notebook->pages[0]->activeLayerId, notebook->id() + "-0-layer-1");
        EXPECT_EQ(notebook->pages[0]->ink[0]->layerId(), notebook->id() + "-0-layer-0");
        EXPECT_EQ(notebook->pages[0]->texts[0]->coachReferenceValue(u"pageId"), notebook->id() + "-page-1");
        // The model keeps a recording as a JSON map, so its bookmarks are reached by key and
        // compared as UTF-8 text.
        EXPECT_EQ(notebook->recordings[0].object().at("bookmarks").as_array()[0].as_object().at("pageId").as_string(),
                  (notebook->id() + "-page-1").toStdString());
        EXPECT_FALSE(notebook->deleted);
        EXPECT_FALSE(notebook->sortOrder);
        EXPECT_EQ(notebook->title, "物理");
    }
    // The destination decides whether the notebook is hidden, not the file.
    EXPECT_FALSE(first->hidden);
    EXPECT_TRUE(second->hidden);
}

TEST(CvLeafImport, PasswordStep) {
    const QByteArray file = fileOf(layeredNote(), QStringLiteral("鍵"));

    // With no answer set the prompt acts as cancelled: the import gives null and no error, and it
    // does not ask a second time.
    PasswordPrompt cancelled;
    EXPECT_EQ(imported(file, false, cancelled.host()), nullptr);
    EXPECT_EQ(cancelled.asked, 1);

    // An empty QString is an answer, not a cancellation. Its zero UTF-8 bytes fall below the
    // minimum of 1, so the import fails with the length message.
    PasswordPrompt empty{.answer = QString()};
    EXPECT_EQ(failureText(notes::importCvLeaf(empty.host(), file, false)),
              "パスワードはUTF-8で1〜1024バイトにしてください。");

    // One character, but three bytes in UTF-8, the unit in which the limit is counted.
    PasswordPrompt right{.answer = QStringLiteral("鍵")};
    const notes::NotebookPtr opened = imported(file, false, right.host());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->pages[0]->id, opened->id() + "-page-0");

    // An unprotected file never asks.
    PasswordPrompt unasked;
    EXPECT_TRUE(imported(fileOf(layeredNote()), false, unasked.host()));
    EXPECT_EQ(unasked.asked, 0);
}

TEST(CvLeafImport, ScreenGoneEndsWithNothing) {
    int checks = 0;
    // The first call raises checks to 1, and 1 < 1 is false, so the screen counts as gone at once.
    // The final count of 1 shows that the import stopped there without asking again.
    const notes::CvLeafImportHost gone{.stillShown = [&] { return ++checks < 1; }, .askPassword = {}};
    EXPECT_EQ(imported(fileOf(layeredNote()), false, gone), nullptr);
    EXPECT_EQ(checks, 1);
}

TEST(CvLeafImport, PdfPageReferencesAreCheckedAgainstTheBackgroundPdf) {
    const QList<doctest::CraftedPdfPage> fourPages(4, doctest::CraftedPdfPage{QSizeF(200, 300)});
    const QByteArray pdf = doctest::craftPdf(fourPages);
    // Events still queued from earlier work run first, so documents they release are not counted
    // in the baseline.
    testing_support::drainPostedEvents();
    const qint64 openBefore = notes::PdfDocument::liveDocuments();
    // pdfPage counts from 1. In a PDF of four pages 4 is the last valid reference and 5 is the
    // first one past the end.
    for (const int pdfPage : {4, 5}) {
        json::object note = layeredNote();
        note["pdf"] = pdf.toBase64().toStdString();
        note["pages"].as_array()[1].as_object()["pdfPage"] = pdfPage;
        const auto importing = notes::importCvLeaf({}, fileOf(note), false);
        if (pdfPage == 4) {
            const notes::NotebookPtr notebook = testing_support::waitFor(importing);
            ASSERT_TRUE(notebook);
            EXPECT_EQ(notebook->pages[1]->pdfPage, 4);
        } else {
            EXPECT_EQ(failureText(importing), "PDFのページ参照が不正です。");
        }
        // Run the queued events before counting, since a document may be released through one. The
        // count must return to the baseline after the success as well as after the failure.
        testing_support::drainPostedEvents();
        EXPECT_EQ(notes::PdfDocument::liveDocuments(), openBefore) << pdfPage;
    }
}

TEST(CvLeafImport, DecodingFailuresReachTheCallerUnchanged) {
    // These 27 bytes are enough to pass the size check, so the structure is what gets refused; the
    // 10 bytes of the next case already fail on size.
    EXPECT_EQ(failureText(notes::importCvLeaf({}, QByteArray("this is not a notebook file"), false)),
              "対応していないアーカイブ構造です。");
    EXPECT_EQ(failureText(notes::importCvLeaf({}, QByteArray(10, 'x'), false)),
              "ノートファイルのサイズが範囲外です。");
    QByteArray damaged = fileOf(layeredNote());
    // XOR with a non-zero mask changes the byte whatever it held. The operands are promoted to
    // int, hence the cast back to char.
    damaged[45] = char(damaged[45] ^ 0x55);  // inside the header's data: the CRC no longer holds
    EXPECT_EQ(failureText(notes::importCvLeaf({}, damaged, false)), "ファイルが破損しています。");
}
