/*
 * Checks the notebook record: its JSON form, which members are strict or forgiving when read, the
 * trash countdown, the search, and the loading of content for a summary. Most reading tests build
 * JSON text, pass it through readNotebook to Notebook::fromJsonText and look at the fields or at
 * the FormatError. Writing is checked in two forms, the tree from toJson and the text from
 * toJsonText, which have to agree. The summary test depends on its order of calls, since one
 * record goes from no loader to a failing one and then to a working one.
 */
#include "model/Notebook.h"

#include "ModelTestSupport.h"
#include "support/TestSupport.h"
#include "bench/model/NotebookGenerator.h"

#include <QPromise>

using namespace notes;
using namespace model_test;

namespace {

// A small notebook file object; `extra` members are put in front and win over the
// defaults (later duplicates are dropped by the parser keeping the first... so the
// defaults go last and are only used when `extra` lacks them).
std::string notebookText(const std::string& members) {
    // The comma is added only when there are members, because a leading comma would not be valid
    // JSON. With "schema":1.0 as the argument, the object holds schema twice and the first one,
    // 1.0, counts.
    return "{" + members + (members.empty() ? "" : ",") +
           R"("schema":1,"title":"T","color":4282935391,"pages":[{"id":"p1","ink":[]}],"updated":"2024-05-06T07:08:09.123"})";
}

NotebookPtr readNotebook(const std::string& text) {
    // The view borrows the string's bytes without copying them here, and the string outlives the
    // call.
    return Notebook::fromJsonText(QByteArrayView(text.data(), qsizetype(text.size())));
}

QByteArray treeText(const Notebook& notebook) {
    // Writes the whole tree in one go, as a reference for the text that toJsonText produces.
    return notes::jsonfield::writeText(notebook.toJson());
}

std::string errorOf(const std::string& text) {
    return formatErrorOf([&] { readNotebook(text); });
}

}  // namespace

TEST(NotebookJson, WritesTwentyThreeMembersInOrderWithNulls) {
    // The last field of the time is in microseconds: 123000 is a whole number of milliseconds and
    // is written as .123. The round-trip test uses 123456 and gets all six digits.
    Notebook notebook("ノート", {.id = "42", .updated = LocalDateTime::fromFields(2024, 5, 6, 7, 8, 9, 123000)});
    const auto json = notebook.toJson();
    // The vectors are compared element by element, so a member that changes its place fails just
    // like one that is missing.
    EXPECT_EQ(keys(json), (std::vector<std::string>{"schema", "id", "title", "folder", "color", "coverStyle",
                                                     "coverImage", "coverColor", "pages", "favorite", "hidden",
                                                     "privacyVersion", "deleted", "purged", "trashedAt", "pdf",
                                                     "favoriteColors", "quickColors", "recordings", "tags",
                                                     "autoSave", "sortOrder", "updated"}));
    // These members stay in the object as null when unset, so the number of members does not
    // depend on the content.
    for (const char* key : {"coverStyle", "coverImage", "coverColor", "trashedAt", "pdf", "sortOrder"})
        EXPECT_TRUE(json.at(key).is_null()) << key;
    EXPECT_EQ(text(json.at("favoriteColors")), "[4280564791,4282678958,4290927701,4289893429,4287194017]");
    EXPECT_EQ(text(json.at("quickColors")), "[4278190080,4292293941,4280509149,4287194017]");
    EXPECT_EQ(text(json.at("updated")), R"("2024-05-06T07:08:09.123")");
    EXPECT_EQ(json.at("schema").as_int64(), 1);
    EXPECT_EQ(json.at("privacyVersion").as_int64(), 1);
}

TEST(NotebookJson, FullRecordRoundTripsInEveryField) {
    // Most values differ from what a bare notebook would get, so a member that is not written or
    // not read shows up below. The four quick colours are needed: a list of three would be
    // replaced by the defaults on reading.
    NotebookOptions options{.id = "7",
                            .tags = {"a", "b"},
                            .folder = "F",
                            .color = 0xFF010203,
                            .coverStyle = "image",
                            .coverImage = "cover-text",
                            .coverColor = 0xFF0000FF,
                            .pages = {std::make_shared<NotePage>(NotePageOptions{.id = "p1"}),
                                      std::make_shared<NotePage>(NotePageOptions{.id = "p2", .pdfPage = 2})},
                            .favorite = true,
                            .hidden = true,
                            .deleted = true,
                            .purged = false,
                            .trashedAt = LocalDateTime::fromFields(2024, 1, 2, 3, 4, 5, 6),
                            .pdf = QByteArray("%PDF-1.7 bytes"),
                            .favoriteColors = QList<quint32>{1, 2},
                            .quickColors = QList<quint32>{5, 6, 7, 8},
                            .recordings = {JsonMap(object(R"({"id":"r","seconds":1.5,"audio":"AAA="})"))},
                            .autoSave = false,
                            .sortOrder = -4,
                            .updated = LocalDateTime::fromFields(2024, 5, 6, 7, 8, 9, 123456)};
    // The options are moved into the notebook here, so later comparisons of the times use the
    // notebook's own fields.
    Notebook notebook("Title", std::move(options));
    const QByteArray written = notebook.toJsonText();
    const NotebookPtr read = Notebook::fromJsonText(written);
    EXPECT_EQ(read->id(), "7");
    EXPECT_EQ(read->title, "Title");
    EXPECT_EQ(read->tags, (QStringList{"a", "b"}));
    EXPECT_EQ(read->folder, "F");
    EXPECT_EQ(read->color, 0xFF010203u);
    EXPECT_EQ(read->coverStyle, "image");
    EXPECT_EQ(read->coverImage, "cover-text");
    EXPECT_EQ(read->coverColor, 0xFF0000FFu);
    ASSERT_EQ(read->pages.size(), 2);
    EXPECT_EQ(read->pages[1]->pdfPage, 2);
    EXPECT_TRUE(read->favorite && read->hidden && read->deleted && !read->purged);
    EXPECT_EQ(read->trashedAt, notebook.trashedAt);
    EXPECT_EQ(read->pdf, QByteArray("%PDF-1.7 bytes"));
    EXPECT_EQ(read->favoriteColors, (QList<quint32>{1, 2}));
    EXPECT_EQ(read->quickColors, (QList<quint32>{5, 6, 7, 8}));
    ASSERT_EQ(read->recordings.size(), 1);
    // The recording comes back with its members in the same order and with the same text,
    // including a key this test does not otherwise interpret.
    EXPECT_EQ(read->recordings[0].encoded(), R"({"id":"r","seconds":1.5,"audio":"AAA="})");
    EXPECT_FALSE(read->autoSave);
    EXPECT_EQ(read->sortOrder, -4);
    EXPECT_EQ(read->updated, notebook.updated);
    EXPECT_EQ(read->updated.toIso8601(), "2024-05-06T07:08:09.123456");
    EXPECT_FALSE(read->summaryOnly());
    // Besides the fields, the second text has to equal the first byte for byte, which also covers
    // members not compared above.
    EXPECT_EQ(read->toJsonText(), written);
}

TEST(NotebookJson, FormatErrorsWithTheirSentences) {
    const std::string unsupported = "未対応のノート形式です";
    // The schema is judged before the rest: the second case also has an empty page list, yet the
    // message is about the format. Text, another number, a negative number and a missing schema
    // all give the same sentence.
    EXPECT_EQ(errorOf(R"({"schema":"1","title":"T"})"), unsupported);
    EXPECT_EQ(errorOf(R"({"schema":2,"pages":[]})"), unsupported);
    EXPECT_EQ(errorOf(R"({"schema":-1})"), unsupported);
    EXPECT_EQ(errorOf(R"({"title":"T"})"), unsupported);
    // This text also lacks color and updated, but the page count is reported, so that check comes
    // before those two.
    EXPECT_EQ(errorOf(R"({"schema":1,"pages":[],"title":"T"})"), "ページ数が範囲外です");
    // A schema written as 1.0 is accepted as the number 1; errorOf gives "<no error>" when the
    // text reads.
    EXPECT_EQ(errorOf(notebookText(R"("schema":1.0)")), "<no error>");
}

TEST(NotebookJson, FailsOnMissingOrMistypedRequiredMembers) {
    // Each case spoils one thing and leaves the remaining required members valid. The shorter date
    // "2024-05-06" in the later cases is accepted by the reader, so it is not the reason they
    // fail. An empty page object fails because it has no ink, and the last case is not an object
    // at all.
    for (const char* json : {
             R"({"schema":1,"color":1,"pages":[{"ink":[]}],"updated":"2024-05-06T07:08:09.123"})",
             R"({"schema":1,"title":"T","pages":[{"ink":[]}],"updated":"2024-05-06T07:08:09.123"})",
             R"({"schema":1,"title":"T","color":1.5,"pages":[{"ink":[]}],"updated":"2024-05-06T07:08:09.123"})",
             R"({"schema":1,"title":"T","color":1,"updated":"2024-05-06T07:08:09.123"})",
             R"({"schema":1,"title":"T","color":1,"pages":{},"updated":"2024-05-06T07:08:09.123"})",
             R"({"schema":1,"title":"T","color":1,"pages":[1],"updated":"2024-05-06T07:08:09.123"})",
             R"({"schema":1,"title":"T","color":1,"pages":[{}],"updated":"2024-05-06T07:08:09.123"})",
             R"({"schema":1,"title":"T","color":1,"pages":[{"ink":[]}]})",
             R"({"schema":1,"title":"T","color":1,"pages":[{"ink":[]}],"updated":"not a date"})",
             R"({"schema":1,"title":"T","color":1,"pages":[{"ink":[]}],"updated":12})",
             R"({"schema":1,"title":3,"color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"({"schema":1,"id":5,"title":"T","color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"({"schema":1,"folder":5,"title":"T","color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"({"schema":1,"tags":"a","title":"T","color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"({"schema":1,"sortOrder":"1","title":"T","color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"({"schema":1,"trashedAt":5,"title":"T","color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"({"schema":1,"pdf":"%%","title":"T","color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"({"schema":1,"pdf":7,"title":"T","color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"({"schema":1,"favoriteColors":[1.5],"title":"T","color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"({"schema":1,"quickColors":{},"title":"T","color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"({"schema":1,"recordings":[1],"title":"T","color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"({"schema":1,"recordings":[{"seconds":1e999}],"title":"T","color":1,"pages":[{"ink":[]}],"updated":"2024-05-06"})",
             R"([1])",
         }) {
        SCOPED_TRACE(json);
        EXPECT_THROW(readNotebook(json), FormatError);
    }
}

TEST(NotebookJson, ForgivingMembers) {
    const NotebookPtr plain = readNotebook(notebookText(""));
    EXPECT_EQ(plain->folder, "");
    EXPECT_FALSE(plain->id().isEmpty());
    // The text has no notebook id, so reading makes one from digits; the check above keeps this
    // loop from passing on an empty id.
    for (QChar c : plain->id())
        EXPECT_TRUE(c.isDigit());
    EXPECT_EQ(plain->favoriteColors, Notebook::defaultFavoriteColors());
    EXPECT_EQ(plain->quickColors, Notebook::defaultQuickColors());

    // An unknown style, or a value that is not text, leaves the cover style unset instead of
    // failing the notebook. The cover image and cover colour are treated the same way, so a
    // damaged cover does not make a notebook unreadable.
    EXPECT_FALSE(readNotebook(notebookText(R"("coverStyle":"fancy")"))->coverStyle);
    EXPECT_FALSE(readNotebook(notebookText(R"("coverStyle":3)"))->coverStyle);
    EXPECT_EQ(readNotebook(notebookText(R"("coverStyle":"dots")"))->coverStyle, "dots");
    EXPECT_FALSE(readNotebook(notebookText(R"("coverImage":5)"))->coverImage);
    EXPECT_FALSE(readNotebook(notebookText(R"("coverColor":1.5)"))->coverColor);
    EXPECT_FALSE(readNotebook(notebookText(R"("coverColor":"red")"))->coverColor);
    // Quick colours need four entries; with three the whole list is replaced by the defaults, not
    // filled up.
    EXPECT_EQ(readNotebook(notebookText(R"("quickColors":[1,2,3])"))->quickColors, Notebook::defaultQuickColors());
    EXPECT_EQ(readNotebook(notebookText(R"("quickColors":[1,2,3,4])"))->quickColors, (QList<quint32>{1, 2, 3, 4}));
    // An empty list is a valid choice for the favourite colours and stays empty; the defaults
    // apply when the member is absent.
    EXPECT_EQ(readNotebook(notebookText(R"("favoriteColors":[])"))->favoriteColors, QList<quint32>());
    // Entries that are not text are skipped and the others keep their order.
    EXPECT_EQ(readNotebook(notebookText(R"("tags":["a",3,null,"b"])"))->tags, (QStringList{"a", "b"}));
    // Text that is not a date leaves the notebook outside the trash. A number in the same member
    // is a FormatError, as the test above shows.
    EXPECT_FALSE(readNotebook(notebookText(R"("trashedAt":"gestern")"))->trashedAt);
    EXPECT_TRUE(readNotebook(notebookText(R"("trashedAt":"2024-05-06T07:08:09.000")"))->trashedAt);
    struct AutoSave {
        const char* member;
        bool expected;
    };
    // Only a literal false turns saving off. An absent member, null, 0 and the text "false" all
    // leave it on.
    for (const AutoSave& c : {AutoSave{"", true}, AutoSave{R"("autoSave":null)", true},
                              AutoSave{R"("autoSave":0)", true}, AutoSave{R"("autoSave":"false")", true},
                              AutoSave{R"("autoSave":false)", false}}) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(readNotebook(notebookText(c.member))->autoSave, c.expected);
    }
}

TEST(NotebookJson, CoverImageUpToItsLimit) {
    // 6291456 is 6 * 1024 * 1024. An image of exactly this length is kept; one more character
    // drops the image, while the rest of the notebook still reads.
    const std::string atLimit(6291456, 'a');
    const NotebookPtr accepted = readNotebook(notebookText(R"("coverImage":")" + atLimit + "\""));
    ASSERT_TRUE(accepted->coverImage);
    EXPECT_EQ(accepted->coverImage->size(), 6291456);
    const NotebookPtr dropped = readNotebook(notebookText(R"("coverImage":")" + atLimit + "a\""));
    EXPECT_FALSE(dropped->coverImage);
    EXPECT_EQ(dropped->title, "T");
}

TEST(NotebookTrash, DaysRemaining) {
    // The same moment is used to set the trash time and to ask for the days left, so the clock
    // cannot move between the two.
    const LocalDateTime now = LocalDateTime::now();
    // A day in microseconds is 86,400,000,000, which does not fit 32 bits; the LL suffix makes the
    // multiplication 64 bits wide.
    constexpr qint64 day = 86400LL * 1000000;
    struct Case {
        const char* name;
        // Microseconds before now. A negative value puts the trash time in the future, and no
        // value means the notebook is not in the trash.
        std::optional<qint64> trashedAgo;
        int expected;
    };
    // Only full days count against the 30: after 29 days and 1 second the answer is 30 - 29 = 1.
    // The result stays between 0 and 30, so 400 days ago gives 0 and 5 days in the future gives
    // 30, not 35.
    for (const Case& c : {Case{"not trashed", std::nullopt, 30}, Case{"just now", 0, 30},
                          Case{"29 days 1 s ago", 29 * day + 1000000, 1}, Case{"30 days ago", 30 * day, 0},
                          Case{"long ago", 400 * day, 0}, Case{"in the future", -5 * day, 30},
                          Case{"one day ago", day, 29}}) {
        SCOPED_TRACE(c.name);
        Notebook notebook("T", {.trashedAt = c.trashedAgo ? std::optional(now.addMicroseconds(-*c.trashedAgo))
                                                          : std::nullopt});
        EXPECT_EQ(notebook.trashDaysRemaining(now), c.expected);
    }
}

TEST(NotebookSearch, MatchesIgnoringCase) {
    // The test keeps its own pointer to this page, so the changes made further down reach the page
    // the notebook holds. It is the second page, so the search has to go past the first.
    auto second = std::make_shared<NotePage>(NotePageOptions{
        .texts = {std::make_shared<NoteText>("photosynthesis notes", 1, 0, 0)}});
    Notebook notebook("Biology", {.tags = {"exam"}, .folder = "SCIENCE", .pages = {std::make_shared<NotePage>(), second}});
    EXPECT_TRUE(notebook.matches("PHOTOSYNTHESIS"));
    EXPECT_TRUE(notebook.matches("science"));
    EXPECT_TRUE(notebook.matches("Exam"));
    // An empty query matches, so an empty search field hides no notebook.
    EXPECT_TRUE(notebook.matches(""));
    EXPECT_FALSE(notebook.matches("chemistry"));
    // The comment uses full-width letters and the query their lower-case forms, so folding only
    // ASCII letters would not find it.
    second->comments.append(std::make_shared<ObjectComment>(std::nullopt, QStringList{}, "Ｃｈｌｏｒｏｐｈｙｌｌ"));
    second->memo = "Memo";
    second->searchText = "recognised";
    EXPECT_TRUE(notebook.matches("ｃｈｌｏｒｏｐｈｙｌｌ"));
    EXPECT_TRUE(notebook.matches("memo"));
    EXPECT_TRUE(notebook.matches("RECOGNISED"));
}

TEST(NotebookSummary, LoadsItsContentOnDemand) {
    const std::string summary =
        R"({"schema":1,"id":"n","title":"T","color":1,"_summary":true,"_libraryVersion":"[1,2,null,null]",)"
        R"("pages":[{"id":"p1","ink":[],"texts":[],"searchText":"x"}],"updated":"2024-05-06T07:08:09.123"})";
    const NotebookPtr record = readNotebook(summary);
    ASSERT_TRUE(record->summaryOnly());
    EXPECT_EQ(record->libraryVersion, "[1,2,null,null]");
    try {
        // Writing a summary has to fail: the result would otherwise look like a complete notebook
        // with its content missing.
        record->toJson();
        FAIL() << "a summary was written";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Cannot serialize a library summary");
    }

    // Without a loader.
    QFuture<void> missing = record->ensureContent();
    testing_support::waitUntil([&] { return missing.isFinished(); });
    try {
        // The error does not come from ensureContent itself; it is stored in the future, and
        // waitForFinished throws it again here.
        missing.waitForFinished();
        FAIL() << "no error";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Notebook content is not loaded");
    }

    // A loader that fails leaves the record as it is; the next call tries again.
    int calls = 0;
    bool fail = true;
    const NotebookPtr full = readNotebook(
        R"({"schema":1,"id":"n","title":"T","color":1,"pdf":"JVBERg==","recordings":[{"id":"r"}],"coverImage":"c",)"
        R"("pages":[{"id":"p1","ink":[{"p":[[1,2]],"c":1,"w":1}]}],"updated":"2024-05-06T07:08:09.123"})");
    // The loader is stored in the record, so it captures a plain pointer; a shared pointer to the
    // record would make the record keep itself alive. calls and fail are captured by reference and
    // have to outlive the loader.
    Notebook* target = record.get();
    record->contentLoader = [&calls, &fail, full, target]() {
        ++calls;
        QPromise<void> promise;
        // The promise has to be started and finished on both paths, with the exception or the
        // adopted content set in between, so the returned future is already complete.
        promise.start();
        if (fail)
            promise.setException(FormatError("broken"));
        else
            target->adoptContent(*full);
        promise.finish();
        return promise.future();
    };
    QFuture<void> failed = record->ensureContent();
    EXPECT_THROW(failed.waitForFinished(), FormatError);
    // The failure changes neither the summary state nor the loader, which is what lets the next
    // call try again.
    EXPECT_TRUE(record->summaryOnly());
    fail = false;
    QFuture<void> loaded = record->ensureContent();
    loaded.waitForFinished();
    // One failing and one successful load; the first call of ensureContent came before the loader
    // was set and is not counted.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(record->summaryOnly());
    // A successful load also removes the loader, which releases the full notebook it had captured.
    EXPECT_FALSE(record->contentLoader);
    const std::string written = record->toJsonText().toStdString();
    EXPECT_NE(written.find(R"("pdf":"JVBERg==")"), std::string::npos);
    EXPECT_NE(written.find(R"("recordings":[{"id":"r"}])"), std::string::npos);
    // The summary had an empty ink list, so this stroke can only come from the loaded notebook.
    // Its whole numbers are written as 1.0 and 2.0.
    EXPECT_NE(written.find(R"("p":[[1.0,2.0]])"), std::string::npos);
    EXPECT_NE(written.find(R"("coverImage":"c")"), std::string::npos);
    // A full record completes at once.
    EXPECT_TRUE(record->ensureContent().isFinished());
}

TEST(NotebookGenerator, TwoHundredPagesReadAndWriteBackByteIdentical) {
    const NotebookPtr generated = notes_bench::generateNotebook({.pages = 200, .strokesPerPage = 12, .pointsPerStroke = 60, .seed = 11});
    const QByteArray text = generated->toJsonText();
    // A second run with the same settings and seed has to give the same text; otherwise figures
    // measured on generated notebooks could not be compared.
    EXPECT_EQ(notes_bench::generateNotebook({.pages = 200, .strokesPerPage = 12, .pointsPerStroke = 60, .seed = 11})->toJsonText(),
              text);
    const NotebookPtr read = Notebook::fromJsonText(text);
    ASSERT_EQ(read->pages.size(), 200);
    EXPECT_EQ(read->pages[0]->ink.size(), 12);
    EXPECT_EQ(read->pages[0]->ink[0]->pressures.size(), 60);
    EXPECT_TRUE(read->pdf.has_value());
    EXPECT_EQ(read->recordings.size(), 2);
    // The text written page by page is the text of the whole tree.
    EXPECT_TRUE(treeText(*generated) == text);
    const QByteArray again = read->toJsonText();
    // The sizes are compared first because a difference prints two short numbers, while the check
    // of the full text prints no content.
    EXPECT_EQ(again.size(), text.size());
    EXPECT_TRUE(again == text);
}

TEST(NotebookJson, CommentWithOverflowingOffsetAndSizeOpensAndSavesFiniteValues) {
    // Each of the four numbers is too large for a double. In a stroke such a number is a
    // FormatError, but here the comment falls back to an offset of 0 and a size of 260 by 180.
    const std::string text =
        R"({"schema":1,"title":"T","color":4282935391,"updated":"2024-05-06T07:08:09.123","pages":[{"id":"p1","ink":[],)"
        R"("comments":[{"id":"c","dx":1e400,"dy":-1e400,"width":1e400,"height":-1e400,"anchor":[5,6]}]}]})";
    const NotebookPtr notebook = readNotebook(text);
    ASSERT_EQ(notebook->pages.size(), 1);
    ASSERT_EQ(notebook->pages[0]->comments.size(), 1);
    const ObjectComment& comment = *notebook->pages[0]->comments[0];
    EXPECT_EQ(comment.offset, QPointF(0, 0));
    EXPECT_EQ(comment.width, 260);
    EXPECT_EQ(comment.height, 180);
    const QByteArray saved = notebook->toJsonText();
    // Saving has to write the replaced values, since JSON has no form for infinity and the file
    // could not be opened again.
    EXPECT_TRUE(saved.contains(R"("width":260.0,"height":180.0)")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(R"("dx":0.0,"dy":0.0)")) << saved.toStdString();
    // The valid anchor next to the damaged numbers survives both reading and saving.
    EXPECT_EQ(readNotebook(saved.toStdString())->pages[0]->comments[0]->anchor, QPointF(5, 6));
}
