// Saving only the changed pages of a notebook beside its file.

#include "LibraryTestSupport.h"

using namespace library_testing;
using store_testing::readBytes;
using store_testing::writeBytes;

namespace {

// A catalogue with one notebook of five pages (background image on page 1, photos on
// pages 2 and 4) saved in full.
struct PageFixture : LibraryFixture {
    // The list holds zero-based page indexes, so {1, 3} puts photos on pages 2 and 4.
    NotebookPtr notebook = makeNotebook(QStringLiteral("pages"), 5, {1, 3});

    // The full save gives later page saves a notebook file to build on. Clearing the log
    // afterwards means that any "save:" entry a test finds comes from its own steps.
    PageFixture() {
        load();
        EXPECT_TRUE(wait(library->save(notebook)));
        store->log.clear();
    }

    QString folder() const { return pagesFolder(notebook->id()); }
    // Parsed from disk on each call, so a test sees what was committed and not what the library
    // holds in memory.
    boost::json::object manifest() const { return store_testing::parse(readBytes(folder() + QStringLiteral("/manifest.json"))); }

    bool savePages(QSet<QString> ids) { return wait(library->savePages(notebook, ids)); }
    // The index counts from zero: savePage(2) saves page three.
    bool savePage(int index) { return savePages({notebook->pages[index]->id}); }

    // The notebook as a new program reads it.
    NotebookPtr reread() {
        // A separate store with the same options shares no memory with the library, so the result
        // comes from the notebook file and the page files beside it.
        LocalStore reader(storeOptions());
        return wait(reader.readNotebookModel(notebook->id()));
    }
};

}  // namespace

TEST(LibraryPageSaving, OneStrokeOnPageThreeWritesOnePageFileAndTheManifest) {
    PageFixture f;
    f.notebook->pages[2]->ink.append(stroke(200));
    ASSERT_TRUE(f.savePage(2));
    EXPECT_TRUE(f.store->log.isEmpty());  // no full save
    EXPECT_EQ(filesIn(f.folder(), QStringLiteral(".page")).size(), 1);
    EXPECT_TRUE(filesIn(f.folder(), QStringLiteral(".asset")).isEmpty());
    const boost::json::object manifest = f.manifest();
    const boost::json::object& pages = manifest.at("pages").as_object();
    ASSERT_EQ(pages.size(), 1u);
    // Page three carries no picture, so its entry lists no assets.
    EXPECT_EQ(pages.at(f.notebook->pages[2]->id.toStdString()).at("assets").as_object().size(), 0u);
    // The notebook file is not rewritten by a page save, so the new time of change has to be kept
    // in the manifest.
    EXPECT_EQ(manifest.at("updated").as_string(), f.notebook->updated.toIso8601().toStdString());
    EXPECT_EQ(fileForm(*f.reread()), fileForm(*f.notebook));
    EXPECT_FALSE(f.library->error());
}

TEST(LibraryPageSaving, ReplacingAPhotoWritesOneAssetAndRetiresTheOldPageFile) {
    PageFixture f;
    f.notebook->pages[3]->ink.append(stroke(300));
    ASSERT_TRUE(f.savePage(3));
    // Remembers the file name of the first page save. The next save must use a new name and remove
    // this file, so the old version stays whole until the manifest points to the new one.
    const QStringList firstPage = filesIn(f.folder(), QStringLiteral(".page"));
    f.notebook->pages[3]->texts[0]->photo = QByteArray(2500, 'z');
    ASSERT_TRUE(f.savePage(3));
    EXPECT_EQ(filesIn(f.folder(), QStringLiteral(".asset")).size(), 1);
    const QStringList pageFiles = filesIn(f.folder(), QStringLiteral(".page"));
    ASSERT_EQ(pageFiles.size(), 1);
    EXPECT_NE(pageFiles, firstPage);
    // Assets are keyed by their place on the page: "text:" and the id for a photo in a text,
    // "image" for the background. The value is the file name without ".asset".
    const std::string key = "text:" + f.notebook->pages[3]->texts[0]->id().toStdString();
    const boost::json::object stored = f.manifest();
    const boost::json::object& assets =
        stored.at("pages").at(f.notebook->pages[3]->id.toStdString()).at("assets").as_object();
    EXPECT_EQ(assets.size(), 1u);
    EXPECT_EQ(std::string(assets.at(key).as_string()) + ".asset", filesIn(f.folder(), QStringLiteral(".asset")).first().toStdString());
    EXPECT_EQ(fileForm(*f.reread()), fileForm(*f.notebook));

    // Unchanged, the photo is not written again; removed, its file goes after the commit.
    f.notebook->pages[3]->ink.append(stroke(310));
    ASSERT_TRUE(f.savePage(3));
    EXPECT_EQ(filesIn(f.folder(), QStringLiteral(".asset")).size(), 1);
    f.notebook->pages[3]->texts.clear();
    f.notebook->pages[0]->image.reset();
    ASSERT_TRUE(f.savePages({f.notebook->pages[3]->id, f.notebook->pages[0]->id}));
    EXPECT_TRUE(filesIn(f.folder(), QStringLiteral(".asset")).isEmpty());
    // The notebook file still holds the background from the last full save, so the removal has to
    // be recorded as null. Without that entry a reader could not tell a removed image from an
    // unchanged one.
    EXPECT_TRUE(f.manifest().at("pages").at(f.notebook->pages[0]->id.toStdString()).at("assets").at("image").is_null());
    const NotebookPtr reread = f.reread();
    EXPECT_FALSE(reread->pages[0]->image);
    EXPECT_EQ(fileForm(*reread), fileForm(*f.notebook));
}

TEST(LibraryPageSaving, ChangesBeyondThePagesTurnIntoAFullSave) {
    struct Case {
        const char* what;
        std::function<void(Notebook&)> change;
        // A function and not a ready set, because the page ids are known only once the fixture of
        // the case exists.
        std::function<QSet<QString>(Notebook&)> ids;
    };
    // Names the page that really changed, so in these cases it is the other change that forces the
    // full save.
    auto page2 = [](Notebook& n) { return QSet<QString>{n.pages[1]->id}; };
    const Case cases[] = {
        {"title", [](Notebook& n) { n.title = QStringLiteral("new title"); }, page2},
        {"cover style", [](Notebook& n) { n.coverStyle = QStringLiteral("grid"); }, page2},
        {"cover colour", [](Notebook& n) { n.coverColor = 0xFF123456; }, page2},
        {"cover image", [](Notebook& n) { n.coverImage = QStringLiteral("cover.png"); }, page2},
        {"recording changed in place",
         [](Notebook& n) { n.recordings.first().set(u"text", QStringLiteral("transcript")); }, page2},
        {"page order", [](Notebook& n) { n.pages.swapItemsAt(0, 1); }, page2},
        {"pdf", [](Notebook& n) { n.pdf = QByteArray("%PDF-1.7"); }, page2},
        {"empty set", [](Notebook&) {}, [](Notebook&) { return QSet<QString>(); }},
        {"unknown page", [](Notebook&) {}, [](Notebook&) { return QSet<QString>{QStringLiteral("nope")}; }},
    };
    // A new fixture for each case keeps one change from carrying over into the next.
    for (const Case& c : cases) {
        PageFixture f;
        // The recording is saved beforehand, so the case that edits it changes its contents while
        // the number of recordings stays the same. Comparing the count alone would miss it.
        f.notebook->recordings.append(JsonMap(boost::json::object{{"id", "r1"}, {"text", ""}}));
        ASSERT_TRUE(f.wait(f.library->save(f.notebook)));
        f.notebook->pages[1]->ink.append(stroke(50));
        ASSERT_TRUE(f.savePage(1)) << c.what;  // a page-update folder exists
        ASSERT_TRUE(QFile::exists(f.folder())) << c.what;
        f.store->log.clear();
        c.change(*f.notebook);
        // A page change goes along with each case, even the empty set and the unknown id, so the
        // comparison at the end shows that the full save did not lose it.
        f.notebook->pages[1]->ink.append(stroke(60));
        EXPECT_TRUE(f.wait(f.library->savePages(f.notebook, c.ids(*f.notebook)))) << c.what;
        // Exactly one full save is expected. It takes in the earlier page updates, which is why
        // their folder must be gone afterwards.
        EXPECT_EQ(f.store->log, QStringList{QStringLiteral("save:") + f.notebook->id()}) << c.what;
        EXPECT_FALSE(QFile::exists(f.folder())) << c.what;
        EXPECT_EQ(fileForm(*f.reread()), fileForm(*f.notebook)) << c.what;
    }
}

TEST(LibraryPageSaving, AFailedAssetWriteRemovesTheNewFilesAndKeepsTheOldManifest) {
    PageFixture f;
    f.notebook->pages[1]->ink.append(stroke(20));
    ASSERT_TRUE(f.savePage(1));
    const QByteArray manifest = readBytes(f.folder() + QStringLiteral("/manifest.json"));
    const QStringList before = store_testing::entries(f.folder());
    // Taken before the failure as the last committed state, which a reader must still get when the
    // next save breaks off.
    const NotebookPtr committed = f.reread();

    // Fails only asset files; page files and the manifest could still be written.
    f.failPageFile = [](const QString& path) { return path.endsWith(QLatin1String(".asset")); };
    f.notebook->pages[1]->texts[0]->photo = QByteArray(100, 'n');
    f.notebook->pages[1]->ink.append(stroke(40));
    EXPECT_FALSE(f.savePage(1));
    EXPECT_EQ(f.library->error(), QStringLiteral("保存できませんでした。空き容量を確認し、ノートを書き出してください。"));
    EXPECT_EQ(readBytes(f.folder() + QStringLiteral("/manifest.json")), manifest);
    // The folder listing must be the same as before, so no file of the broken save is left behind.
    EXPECT_EQ(store_testing::entries(f.folder()), before);
    EXPECT_EQ(fileForm(*f.reread()), fileForm(*committed));

    // The base kept its old images, so the next save writes the photo.
    f.failPageFile = nullptr;
    ASSERT_TRUE(f.savePage(1));
    EXPECT_FALSE(f.library->error());
    EXPECT_EQ(filesIn(f.folder(), QStringLiteral(".asset")).size(), 1);
    EXPECT_EQ(fileForm(*f.reread()), fileForm(*f.notebook));
}

TEST(LibraryPageSaving, ANotebookFileAnotherWriterReplacedGetsAFullSave) {
    PageFixture f;
    // Another program window saves the same notebook in full.
    LocalStore other(f.storeOptions());
    // Goes through a second store, so the library is not told and its log stays empty. The page
    // save has to notice by itself that the notebook file is no longer the one it built on.
    store_testing::finish(other.save(f.notebook->id(), f.notebook->toJsonText()));
    f.notebook->pages[4]->ink.append(stroke(400));
    ASSERT_TRUE(f.savePage(4));
    EXPECT_EQ(f.store->log, QStringList{QStringLiteral("save:") + f.notebook->id()});
    EXPECT_EQ(fileForm(*f.reread()), fileForm(*f.notebook));
}

TEST(LibraryPageSaving, AManifestThatIsNotAnObjectGetsAFullSave) {
    PageFixture f;
    f.notebook->pages[0]->ink.append(stroke(1));
    ASSERT_TRUE(f.savePage(0));
    // This is valid JSON but an array, so a check that the text parses would not be enough.
    writeBytes(f.folder() + QStringLiteral("/manifest.json"), "[\"broken\"]");
    f.notebook->pages[0]->ink.append(stroke(2));
    ASSERT_TRUE(f.savePage(0));
    EXPECT_EQ(f.store->log, QStringList{QStringLiteral("save:") + f.notebook->id()});
    EXPECT_FALSE(QFile::exists(f.folder()));
    EXPECT_EQ(fileForm(*f.reread()), fileForm(*f.notebook));
}

TEST(LibraryPageSaving, AFullSaveBetweenQueuedPageSavesStartsANewManifest) {
    PageFixture f;
    f.notebook->pages[0]->ink.append(stroke(1));
    // The three saves are started without waiting in between, so each must keep the notebook as it
    // was at its own call and run in that order.
    QFuture<bool> first = f.library->savePages(f.notebook, {f.notebook->pages[0]->id});
    QFuture<bool> full = f.library->save(f.notebook);
    f.notebook->pages[2]->texts.append(std::make_shared<NoteText>(
        QString(), 0xFF000000, 5, 5, NoteTextOptions{.photo = QByteArray(64, 'p')}));
    QFuture<bool> second = f.library->savePages(f.notebook, {f.notebook->pages[2]->id});
    EXPECT_TRUE(f.wait(first));
    EXPECT_TRUE(f.wait(full));
    EXPECT_TRUE(f.wait(second));
    const boost::json::object manifest = f.manifest();
    // The manifest belongs to one revision of the notebook file, here the one written by the full
    // save.
    EXPECT_EQ(manifest.at("revision").as_string(), f.store->revision(f.notebook->id()).toStdString());
    // Only page three is listed. The stroke on page one is already part of the full save, so its
    // earlier entry is not carried over.
    EXPECT_EQ(manifest.at("pages").as_object().size(), 1u);
    EXPECT_EQ(fileForm(*f.reread()), fileForm(*f.notebook));

    // The library scan of a new program shows the page save's time.
    auto other = f.reopen();
    f.load(*other);
    for (const NotebookPtr& listed : other->notebooks()) {
        if (listed->id() == f.notebook->id()) {
            // This time stands only in the manifest, because the last save was a page save; a scan
            // of the notebook file alone would show an older one.
            EXPECT_EQ(listed->updated, f.notebook->updated);
        }
    }
}

TEST(LibraryPageSaving, AnImageAFullSaveInBetweenReplacedIsWrittenByTheNextPageSave) {
    PageFixture f;
    // A reference into the notebook, so each assignment below changes the page itself.
    std::optional<QByteArray>& photo = f.notebook->pages[3]->texts[0]->photo;
    const std::optional<QByteArray> original = photo;
    photo = QByteArray(1500, 'q');
    QFuture<bool> full = f.library->save(f.notebook);  // its base holds the new photo
    photo = original;                                  // back to the bytes of the older base
    f.notebook->pages[3]->ink.append(stroke(33));
    // The photo must be compared with the contents of the queued full save. Against the older base
    // it would look unchanged, no asset would be written, and a reader would get the 'q' bytes
    // from the notebook file.
    QFuture<bool> pages = f.library->savePages(f.notebook, {f.notebook->pages[3]->id});
    EXPECT_TRUE(f.wait(full));
    EXPECT_TRUE(f.wait(pages));
    EXPECT_EQ(filesIn(f.folder(), QStringLiteral(".asset")).size(), 1);
    const NotebookPtr reread = f.reread();
    EXPECT_EQ(reread->pages[3]->texts[0]->photo, original);
    EXPECT_EQ(fileForm(*reread), fileForm(*f.notebook));
}
