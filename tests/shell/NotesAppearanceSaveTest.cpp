/*
 * Exercises how NotesAppearance is written to its JSON file and read back. StoreFixture gives each
 * test its own store and folder; its update() waits for the write and returns the result, while
 * the store's own update() returns a future that can be left pending. The tests set fields on the
 * store directly, call an update, then look at the file, the store or the changed signal. Together
 * they pin the key order, the round trip, the repair of invalid values, the order of queued
 * writes, and what happens when a write is refused or fails or when the existing file cannot be
 * read.
 */
#include "AppearanceTestSupport.h"

#include "shell/PaletteOrder.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

using notes::AppearanceValues;
using notes::NotesAppearance;
using notes::ThemeMode;

namespace {

// The complete list of top-level keys in file order. It is compared as a whole vector, so a
// missing, extra or moved key fails the test. A new saved field needs its key added here at the
// position where it is written.
const std::vector<std::string> kKeyOrder = {
    "main", "sub", "mode", "pdfDpi", "libraryCardWidth", "libraryGridColumns", "librarySortMode", "stylusOnly",
    "scribbleErase", "defaultAutoSave", "zipNoteExports", "handedness", "onboardingComplete",
    "lastAcknowledgedUpdate", "pressureCurve", "recordingNoiseReduction", "palmRejection", "snapObjects", "snapGrid",
    "mathConversion", "penSets", "stamps", "paletteColors", "paletteOrderVersion", "importedPaletteColors", "pens",
    "penDock", "penDockAlong", "penDockTopRow", "selectedPen", "penDockToolOrder", "eraserReturn",
    "eraserReturnPen", "pencilShortcutPen", "pencilShortcutEraser", "eraserWidth",
};

// Boost.JSON objects keep insertion order, so the keys of a parsed document come out in the order
// they stand in the text.
std::vector<std::string> keysOf(const boost::json::object& o) {
    std::vector<std::string> keys;
    for (const auto& kv : o)
        keys.emplace_back(kv.key());
    return keys;
}

}  // namespace

TEST(NotesAppearanceSaveTest, WritesEveryKeyInOrderWithItsKind) {
    StoreFixture f;
    ASSERT_TRUE(f.update());
    boost::json::object o = f.readObject();
    EXPECT_EQ(keysOf(o), kKeyOrder);
    // Optional values that are not set are written as null and not left out, which keeps the key
    // list the same whatever is set.
    EXPECT_TRUE(o.at("libraryCardWidth").is_null());
    EXPECT_TRUE(o.at("handedness").is_null());
    EXPECT_TRUE(o.at("defaultAutoSave").is_null());
    EXPECT_EQ(o.at("mode").as_string(), "system");
    EXPECT_EQ(o.at("pdfDpi").as_int64(), 300);
    EXPECT_EQ(o.at("paletteOrderVersion").as_int64(), 2);
    // With its alpha byte set, a colour is above the range of a signed 32-bit integer. It must
    // appear as the positive number 4282277251, not as a negative one.
    EXPECT_EQ(o.at("main").as_int64(), 0xFF3E5D83);
    // Boost.JSON parses 1 as an integer and 1.0 as a double, so is_double() proves that the text
    // has a fraction or exponent even when the value is whole.
    for (const char* real : {"pressureCurve", "recordingNoiseReduction", "penDockAlong", "eraserWidth"})
        EXPECT_TRUE(o.at(real).is_double()) << real;
    EXPECT_EQ(o.at("paletteColors").as_array().size(), 24u);

    // Every later update, whatever it changed, keeps the same order.
    f.store->libraryGridColumns = 4;
    // A whole number on purpose: the check below expects a double, so 180 must not be written as a
    // bare integer.
    f.store->libraryCardWidth = 180;
    f.store->handedness = QStringLiteral("left");
    f.store->pens = {boost::json::object{{"id", "p1"}, {"width", 2.5}}};
    // Not in ascending order, so the array check below also shows that the list is written as it
    // stands and not sorted.
    f.store->importedPaletteColors = {7, 3};
    // The second argument sets the theme mode as part of the update: the file then says "dark",
    // and the store itself holds Dark.
    ASSERT_TRUE(f.update(false, ThemeMode::Dark));
    o = f.readObject();
    EXPECT_EQ(keysOf(o), kKeyOrder);
    EXPECT_EQ(o.at("libraryGridColumns").as_int64(), 4);
    EXPECT_TRUE(o.at("libraryCardWidth").is_double());
    EXPECT_EQ(o.at("mode").as_string(), "dark");
    EXPECT_EQ(o.at("importedPaletteColors").as_array(), (boost::json::array{7, 3}));
    EXPECT_EQ(f.store->themeMode, ThemeMode::Dark);
}

// Fills the store with valid values, saves it, and loads the same bytes into a second store. A
// field that is written but not read, or read into the wrong place, shows up as a difference.
TEST(NotesAppearanceSaveTest, SavedStateLoadsBackUnchanged) {
    StoreFixture f;
    NotesAppearance& a = *f.store;
    a.main = 0xFF102030;
    a.themeMode = ThemeMode::Light;
    a.pdfDpi = 450;
    a.libraryCardWidth = 210.5;
    a.libraryGridColumns = 5;
    a.librarySortMode = QStringLiteral("manual");
    a.stylusOnly = true;
    a.scribbleErase = false;
    a.defaultAutoSave = false;
    a.zipNoteExports = false;
    a.handedness = QStringLiteral("right");
    a.onboardingComplete = true;
    a.lastAcknowledgedUpdate = QStringLiteral("2.1.0");
    a.pressureCurve = 1.75;
    a.recordingNoiseReduction = 0.6;
    a.palmRejection = QStringLiteral("strong");
    a.snapObjects = a.snapGrid = a.mathConversion = true;
    a.penSets = {boost::json::object{{"name", "set"}, {"pens", boost::json::array{1, 2}}}};
    a.stamps = {boost::json::object{{"kind", "star"}}};
    a.paletteColors = {0xFF123456, 0xFF654321};
    a.importedPaletteColors = {0xFF123456};
    // Pens are kept as JSON objects, so this one mixes strings, fractions and an integer beyond 32
    // bits: 4278190080 is 0xFF000000, opaque black.
    a.pens = {boost::json::object{{"id", "p1"}, {"kind", "fountain"}, {"color", 4278190080}, {"width", 3.25},
                                  {"pattern", "solid"}, {"sensitivity", 0.5}}};
    a.penDock = QStringLiteral("bottom");
    a.penDockAlong = 0.125;
    a.penDockTopRow = true;
    a.selectedPen = QStringLiteral("p1");
    a.penDockToolOrder = {QStringLiteral("eraser"), QStringLiteral("pen")};
    a.eraserReturn = true;
    a.eraserReturnPen = QStringLiteral("p1");
    a.pencilShortcutPen = QStringLiteral("p1");
    a.pencilShortcutEraser = QStringLiteral("partial");
    a.eraserWidth = 4.5;
    ASSERT_TRUE(f.update());

    // A second fixture has its own folder and store, so nothing but the file's bytes can carry the
    // state across.
    StoreFixture g;
    g.writeFile(f.readFile());
    g.load();
    // The casts select the comparison of the plain values and leave the QObject part of the two
    // stores out of it.
    EXPECT_EQ(static_cast<const AppearanceValues&>(*g.store), static_cast<const AppearanceValues&>(a));
}

// update() repairs invalid values in the store itself, not just in the file, so the fields can be
// checked on the same object afterwards.
TEST(NotesAppearanceSaveTest, UpdateRestoresTheInvariantsAndNotifies) {
    StoreFixture f;
    NotesAppearance& a = *f.store;
    QSignalSpy changed(&a, &NotesAppearance::changed);
    a.main = 0x00123456;
    a.sub = 0x80FFFFFF;
    // Colours are made opaque before repeats are dropped. 0x00000001 becomes 0xFF000001 and so
    // matches the second entry, which leaves two colours out of three; 0x10203040 stays as
    // 0xFF203040.
    a.paletteColors = {0x00000001, 0xFF000001, 0x10203040};
    a.penDockToolOrder = {QStringLiteral("pen"), QStringLiteral("pen")};
    a.importedPaletteColors = {4, 4};
    // Unknown names fall back in different ways: the dock returns to "top", while handedness loses
    // its value altogether.
    a.penDock = QStringLiteral("middle");
    a.handedness = QStringLiteral("up");
    ASSERT_TRUE(f.update());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(a.main, 0xFF123456u);
    EXPECT_EQ(a.sub, 0xFFFFFFFFu);
    EXPECT_EQ(a.paletteColors, QList<quint32>({0xFF000001u, 0xFF203040u}));
    EXPECT_EQ(a.penDockToolOrder, QStringList{QStringLiteral("pen")});
    EXPECT_EQ(a.importedPaletteColors, QList<qint64>{4});
    EXPECT_EQ(a.penDock, QStringLiteral("top"));
    EXPECT_FALSE(a.handedness);

    // Passing false saves without emitting changed, so the count stays at one.
    ASSERT_TRUE(f.update(false));
    EXPECT_EQ(changed.count(), 1);
}

// Starts twenty writes without waiting for any of them. Each future must still report success, and
// the file must end with the newest state, not with that of an older write that finished late.
TEST(NotesAppearanceSaveTest, QuickUpdatesLeaveTheLastState) {
    StoreFixture f;
    QList<QFuture<bool>> writes;
    for (int i = 0; i < 20; ++i) {
        f.store->pensRevision = i;
        f.store->eraserWidth = 1 + i;
        writes << f.store->update(false);
    }
    for (QFuture<bool>& w : writes)
        EXPECT_TRUE(testing_support::waitFor(w));
    // The last pass has i = 19, so the width is 1 + 19 = 20.
    EXPECT_EQ(f.readObject().at("eraserWidth").as_double(), 20.0);
    // No temporary file may remain beside the document once the writes are done.
    EXPECT_FALSE(QFile::exists(f.path() + QStringLiteral(".tmp")));
}

// JSON has no form for NaN or infinity. Such a state is refused as a whole and the file keeps its
// earlier bytes, whether the number sits in a plain field or deep inside a pen object. Once the
// value is gone, saving works again.
TEST(NotesAppearanceSaveTest, NonFiniteNumbersAreRefused) {
    StoreFixture f;
    ASSERT_TRUE(f.update());
    const QByteArray before = f.readFile();
    f.store->penDockAlong = std::nan("");
    EXPECT_FALSE(f.update());
    f.store->penDockAlong = 0.5;
    f.store->pens = {boost::json::object{{"width", std::numeric_limits<double>::infinity()}}};
    EXPECT_FALSE(f.update());
    EXPECT_EQ(f.readFile(), before);
    f.store->pens.clear();
    EXPECT_TRUE(f.update());
}

// A failed write must report false through its own future without blocking the write queued after
// it.
TEST(NotesAppearanceSaveTest, FailedWriteIsReportedAndLaterWritesStillRun) {
    StoreFixture f;
    // A plain file stands where a parent folder is needed, so the support folder below it cannot
    // be created.
    QFile blocker(QDir(f.dir.path()).filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.store->setSupportFolder(blocker.fileName() + QStringLiteral("/support"));
    QFuture<bool> failing = f.store->update();
    // The folder is switched back before the first result is waited for. The first update must
    // therefore keep to the folder that was set when it was called, or it would succeed here.
    f.store->setSupportFolder(f.dir.path());
    QFuture<bool> next = f.store->update();
    EXPECT_FALSE(testing_support::waitFor(failing));
    EXPECT_TRUE(testing_support::waitFor(next));
    EXPECT_TRUE(QFile::exists(f.path()));
}

// None of the three nested folders exists yet, so the write has to create the whole path.
TEST(NotesAppearanceSaveTest, CreatesAMissingSupportFolder) {
    StoreFixture f;
    f.store->setSupportFolder(QDir(f.dir.path()).filePath(QStringLiteral("a/b/Quillvane")));
    EXPECT_TRUE(f.update());
    EXPECT_TRUE(QFile::exists(f.store->filePath()));
}

// Before replacing a file it cannot use, the store keeps a copy with the original bytes under
// another name, so that the user's data is not lost.
TEST(NotesAppearanceSaveTest, UnreadableFileIsKeptAsideBeforeItIsReplaced) {
    struct Case {
        QByteArray text;
        bool keptAside;
    };
    // Broken text, JSON that is not an object and a document cut off in the middle are kept aside.
    // An object with 300.0 where an integer is normally written is still readable, and an empty
    // file holds nothing to keep.
    const Case cases[] = {
        {"pens: lost {", true},
        {"[\"not\", \"an\", \"object\"]", true},
        {"{\"pdfDpi\": 150, \"pens\": [", true},
        {"{\"pdfDpi\": 300.0}", false},
        {"", false},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        f.writeFile(c.text);
        f.load();
        ASSERT_TRUE(f.update());
        // The second update meets the good file written by the first, so it must not put another
        // copy aside.
        ASSERT_TRUE(f.update());
        const QString aside = QDir(f.dir.path()).filePath(QStringLiteral("notes_appearance.unreadable.json"));
        EXPECT_EQ(QFile::exists(aside), c.keptAside) << c.text.constData();
        if (c.keptAside) {
            QFile kept(aside);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.text);
        }
        EXPECT_TRUE(notes::isAppearanceDocument(f.readFile()));
        // One file is the document and the other the kept copy. A higher count would mean a second
        // copy or a leftover temporary file.
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).size(), c.keptAside ? 2 : 1) << c.text.constData();
    }
}

// With the first name already taken, the copy goes to a name ending in -2, and both copies keep
// their own contents.
TEST(NotesAppearanceSaveTest, KeepingAsideNeverOverwritesAnEarlierCopy) {
    StoreFixture f;
    const QString first = QDir(f.dir.path()).filePath(QStringLiteral("notes_appearance.unreadable.json"));
    QFile earlier(first);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    f.writeFile("broken again");
    // No load at all: the first write still checks what it replaces.
    ASSERT_TRUE(f.update());
    QFile kept(QDir(f.dir.path()).filePath(QStringLiteral("notes_appearance.unreadable-2.json")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("broken again"));
    QFile stillEarlier(first);
    ASSERT_TRUE(stillEarlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(stillEarlier.readAll(), QByteArray("earlier"));
}
