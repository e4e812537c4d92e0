/*
 * Checks that notebooks saved by LocalStore come back from disk as the same decoded records, with
 * or without separately stored pages, and that damaged files are reported. A store saves a
 * generated notebook first, then the tests rewrite its files by hand and read them, mostly through
 * a new store so that the answer comes from the disk. Two ways of reading are compared: the
 * library scan, which yields one summary text for a notebook, and the opening, which yields the
 * full record.
 */
#include "model/CreationPreviewStore.h"
#include "model/LocalStore.h"
#include "model/Notebook.h"

#include "LocalStoreTestData.h"
#include "bench/model/NotebookGenerator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace store_testing;
using notes::LocalStore;
using notes::LocalStoreOptions;
using notes::NotebookPtr;

namespace {

// The scratch folder belongs to the fixture, so each test starts with an empty one and it is
// deleted when the test ends. Stores made from options() in one test share it, which is how a
// second store sees what the first one wrote.
class LocalStoreModels : public ::testing::Test {
protected:
    LocalStoreOptions options() const {
        LocalStoreOptions result;
        // The path is captured by value, so the function does not depend on the fixture when a
        // store calls it later.
        result.supportFolder = [path = dir.filePath(QStringLiteral("support"))] { return path; };
        return result;
    }
    QString file(const QString& name) const { return dir.filePath(QStringLiteral("support/notes_v1/")) + name; }

    // Saves the notebook's JSON text and returns the record it was made from, which the tests use
    // as the expected value. The save is finished before the return, so callers may read or
    // overwrite the files at once.
    NotebookPtr savedNotebook(LocalStore& store, std::uint64_t seed = 7) {
        NotebookPtr notebook = notes_bench::generateNotebook({.pages = 3, .strokesPerPage = 4, .pointsPerStroke = 12, .seed = seed});
        finish(store.save(notebook->id(), notebook->toJsonText()));
        return notebook;
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(LocalStoreModels, ASavedNotebookReadsBackAsTheSameRecord) {
    LocalStore store(options());
    const NotebookPtr notebook = savedNotebook(store);

    // A second store has saved nothing itself, so both the record and the revision compared below
    // must come from the files.
    LocalStore reader(options());
    const NotebookPtr read = valueOf(reader.readNotebookModel(notebook->id()));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->summaryOnly());
    EXPECT_EQ(read->toJsonText(), notebook->toJsonText());
    EXPECT_EQ(reader.revision(notebook->id()), store.revision(notebook->id()));

    // The scan's summary is a summary-only record of the same notebook.
    const QList<QByteArray> texts = valueOf(LocalStore(options()).readLibrary());
    ASSERT_EQ(texts.size(), 1);
    const NotebookPtr summary = notes::Notebook::fromJsonText(texts.first());
    EXPECT_TRUE(summary->summaryOnly());
    EXPECT_EQ(summary->id(), notebook->id());
    EXPECT_EQ(summary->title, notebook->title);
    EXPECT_EQ(summary->pages.size(), notebook->pages.size());
    EXPECT_FALSE(summary->pdf.has_value());
    EXPECT_TRUE(summary->libraryVersion.has_value());
    // The summary still finds a heading from page 3, so its search text covers the page contents
    // although it is only a summary.
    EXPECT_TRUE(summary->matches(QStringLiteral("ページ3の見出し")));
}

// Builds by hand what a page save leaves on disk: a page file and a manifest beside the notebook's
// main file, which still holds the old page. The opening must put the stored page in place of the
// old one.
TEST_F(LocalStoreModels, StoredPagesReachTheRecord) {
    LocalStore store(options());
    const NotebookPtr notebook = savedNotebook(store);
    // This pointer is shared with the notebook, so the memo set here also changes the record that
    // the last check compares with.
    const notes::NotePagePtr page = notebook->pages[1];
    page->memo = QStringLiteral("後で保存したメモ");
    json::object stored = page->toJson(false, true);
    writeBytes(file(notebook->id() + QStringLiteral(".pages/30-1.page")), compact(stored));
    // The manifest carries the revision of the main file just saved, and names the page file
    // without its ending: "30-1" stands for 30-1.page.
    json::object manifest{{"revision", store.revision(notebook->id()).toStdString()},
                          {"updated", "2024-08-01T12:00:00.000"},
                          {"pages", json::object{{page->id.toStdString(),
                                                  json::object{{"file", "30-1"}, {"assets", json::object()}}}}}};
    writeBytes(file(notebook->id() + QStringLiteral(".pages/manifest.json")), compact(manifest));

    const NotebookPtr read = valueOf(LocalStore(options()).readNotebookModel(notebook->id()));
    EXPECT_EQ(read->pages[1]->memo, QStringLiteral("後で保存したメモ"));
    EXPECT_EQ(read->updated.toIso8601(), QStringLiteral("2024-08-01T12:00:00.000"));
    // The manifest's time replaces the one in the main file. The expected record takes it over, so
    // that the texts can be compared as a whole.
    notebook->updated = read->updated;
    EXPECT_EQ(read->toJsonText(), notebook->toJsonText());
}

TEST_F(LocalStoreModels, EveryFailureReachesTheCallerAndNothingChanges) {
    LocalStore store(options());
    const NotebookPtr notebook = savedNotebook(store);
    const QString id = notebook->id();
    // The undamaged bytes, from which each case starts again.
    const QByteArray good = readBytes(file(id + QStringLiteral(".json")));
    const QString pages = file(id + QStringLiteral(".pages"));

    struct Case {
        const char* name;
        std::function<void()> damage;
        QString error;  // empty: any error
    };
    // Some cases keep valid JSON and break a rule of the notebook instead: the id inside must
    // match the file name, and the schema must be supported. The bytes FF FE cannot occur in
    // UTF-8, so they spoil the text wherever they stand.
    const Case cases[] = {
        {"missing file", [&] { QFile::remove(file(id + QStringLiteral(".json"))); }, {}},
        {"not JSON", [&] { writeBytes(file(id + QStringLiteral(".json")), "{\"schema\":"); }, QStringLiteral("Invalid notebook")},
        {"not UTF-8", [&] { writeBytes(file(id + QStringLiteral(".json")), QByteArray(good).replace("生成", "\xff\xfe")); }, {}},
        {"another id inside", [&] { writeBytes(file(id + QStringLiteral(".json")), QByteArray(good).replace(id.toUtf8(), "99")); },
         QStringLiteral("Invalid notebook")},
        {"schema 2", [&] { writeBytes(file(id + QStringLiteral(".json")), QByteArray(good).replace("\"schema\":1", "\"schema\":2")); },
         QStringLiteral("未対応のノート形式です")},
        {"missing page file",
         [&] {
             // The manifest names page file 1-1, but no such file is written. The main file is
             // intact here, so the failure can only come from the page.
             writeBytes(pages + QStringLiteral("/manifest.json"),
                        compact(json::object{{"revision", store.revision(id).toStdString()},
                                             {"updated", "2024-08-01T12:00:00.000"},
                                             {"pages", json::object{{notebook->pages[0]->id.toStdString(),
                                                                     json::object{{"file", "1-1"}}}}}}));
         },
         {}},
    };
    for (const Case& c : cases) {
        // The main file is restored and the page folder removed before each case, so that one
        // damage does not carry over into the next.
        writeBytes(file(id + QStringLiteral(".json")), good);
        QDir(pages).removeRecursively();
        c.damage();
        // Read after the damage: the check below is that a failed opening leaves the main file as
        // it found it, neither repaired nor removed.
        const QByteArray before = readBytes(file(id + QStringLiteral(".json")));
        const QString error = failureOf(LocalStore(options()).readNotebookModel(id));
        EXPECT_NE(error, QStringLiteral("<no error>")) << c.name;
        if (!c.error.isEmpty()) {
            EXPECT_EQ(error, c.error) << c.name;
        }
        EXPECT_EQ(readBytes(file(id + QStringLiteral(".json"))), before) << c.name;
    }
    // With a slash the id would name a path below the folder, so it is refused as an id.
    EXPECT_EQ(failureOf(store.readNotebookModel(QStringLiteral("1/2"))), QStringLiteral("Invalid ID"));
}

TEST_F(LocalStoreModels, ADerivedStoreDecodesTheTextItReads) {
    LocalStore store(options());
    const NotebookPtr notebook = savedNotebook(store);
    notes::CreationPreviewStore preview(options());
    const NotebookPtr read = valueOf(preview.readNotebookModel(notebook->id()));
    EXPECT_EQ(read->toJsonText(), notebook->toJsonText());
    EXPECT_EQ(preview.revision(notebook->id()), store.revision(notebook->id()));

    // A damaged notebook comes back as the placeholder, which the reader refuses.
    writeBytes(file(notebook->id() + QStringLiteral(".json")), compact(notes_bench::generateNotebook({.pages = 1, .seed = 8})->toJson()));
    EXPECT_EQ(failureOf(preview.readNotebookModel(notebook->id())), QStringLiteral("未対応のノート形式です"));
}

// A member nested to a given depth (the notebook's own object counted) at the top level
// or inside the first stroke: the scan lists the file exactly when it opens, and both
// take it up to the records' nesting limit of 64.
TEST_F(LocalStoreModels, TheScanAndTheOpeningShareOneNestingLimit) {
    struct Case {
        const char* where;
        int depth;
    };
    for (const Case c : {Case{"top", 64}, Case{"top", 65}, Case{"top", 300}, Case{"top", 511},
                         Case{"stroke", 64}, Case{"stroke", 65}, Case{"stroke", 511}}) {
        SCOPED_TRACE(std::string(c.where) + " " + std::to_string(c.depth));
        QTemporaryDir folder;
        // These locals hide the fixture's options(). A folder for each case keeps the scan down to
        // the one notebook under test.
        LocalStoreOptions options;
        options.supportFolder = [path = folder.filePath(QStringLiteral("support"))] { return path; };
        LocalStore store(options);
        const NotebookPtr notebook = savedNotebook(store);
        const QByteArray text = notebook->toJsonText();
        QByteArray file;
        if (QByteArrayView(c.where) == "top") {
            // The notebook object is level 1, so depth 64 takes 63 nested arrays.
            const int brackets = c.depth - 1;
            // mid(1) drops the notebook's own opening brace, because the new text brings one along
            // with the extra member.
            file = "{\"deep\":" + QByteArray(brackets, '[') + QByteArray(brackets, ']') + "," + text.mid(1);
        } else {
            // A stroke is an object inside "ink" inside a page inside "pages": depth 5.
            const int brackets = c.depth - 5;
            // Finds the first stroke's opening brace; the new member goes right after it. Depth 64
            // takes 59 arrays here, since the stroke itself is at level 5.
            const qsizetype ink = text.indexOf("\"ink\":[{");
            ASSERT_GE(ink, 0);
            const qsizetype at = ink + qsizetype(strlen("\"ink\":[{"));
            file = text.left(at) + "\"deep\":" + QByteArray(brackets, '[') + QByteArray(brackets, ']') + "," +
                   text.mid(at);
        }
        writeBytes(folder.filePath(QStringLiteral("support/notes_v1/")) + notebook->id() + QStringLiteral(".json"),
                   file);

        const bool opens = failureOf(LocalStore(options).readNotebookModel(notebook->id())) == "<no error>";
        const QList<QByteArray> texts = valueOf(LocalStore(options).readLibrary());
        // Even a file nested too deeply yields a text in the scan, so the size alone does not tell
        // whether it is listed. Decoding that text does.
        ASSERT_EQ(texts.size(), 1);
        bool listed = true;
        try {
            notes::Notebook::fromJsonText(texts.first());
        } catch (...) {
            listed = false;
        }
        // The first check fixes the limit itself, the second that the scan agrees with the
        // opening. With only the second, both could move to another limit unnoticed.
        EXPECT_EQ(opens, c.depth <= 64);
        EXPECT_EQ(listed, opens);
    }
}
