/*
 * Checks how a stored JSON object turns into appearance settings, key by key and as a whole file.
 * A table pairs JSON members with a condition on the loaded store, and a loop writes, loads and
 * checks each pair in a store of its own. The later tests cover good and bad keys mixed in one
 * file, files that cannot be used, an empty object, and a change made while the load is still
 * under way. The file has to be written before the load, and a signal spy attached before it, or
 * the test would miss what it looks for.
 */
#include "AppearanceTestSupport.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using notes::AppearanceValues;
using notes::NotesAppearance;
using notes::ThemeMode;

namespace {

// The braces are left out of json and added by the loop, so one case can hold two members, such as
// paletteColors with paletteOrderVersion.
struct LoadCase {
    const char* json;  // the members of the stored object
    std::function<bool(const NotesAppearance&)> holds;
};

// Wraps a condition in a lambda that sees the loaded store as a. A comma in the condition must
// stand inside parentheses, because braces do not shield it from the preprocessor:
// QList<qint64>({5, 7}) is one argument, QList<qint64>{5, 7} would be two.
#define CHECK(expr) [](const NotesAppearance& a) { return (expr); }

// Numbers outside a range are clamped (12 columns become 8, 0 becomes 1), while a wrong kind gives
// the default or leaves an optional unset. Integer keys refuse 450.0 as well. Colours must fit 32
// bits and are made opaque: 0x12345678 loads as 0xFF345678, while 4294967296, one too large, gives
// the default. Lists drop unfit elements and keep the rest; palettes also drop duplicates, and
// without paletteOrderVersion 2 their order changes. On an optional, !a.x means unset, whereas
// a.defaultAutoSave == false needs a stored false.
const LoadCase kLoadCases[] = {
    {R"("pdfDpi": 200)", CHECK(a.pdfDpi == 300)},
    {R"("pdfDpi": 150)", CHECK(a.pdfDpi == 150)},
    {R"("pdfDpi": 450)", CHECK(a.pdfDpi == 450)},
    {R"("pdfDpi": 450.0)", CHECK(a.pdfDpi == 300)},
    {R"("pdfDpi": "450")", CHECK(a.pdfDpi == 300)},
    {R"("libraryGridColumns": 12)", CHECK(a.libraryGridColumns == 8)},
    {R"("libraryGridColumns": 2.5)", CHECK(!a.libraryGridColumns)},
    {R"("libraryGridColumns": 0)", CHECK(a.libraryGridColumns == 1)},
    {R"("libraryGridColumns": 3)", CHECK(a.libraryGridColumns == 3)},
    {R"("libraryCardWidth": 20)", CHECK(a.libraryCardWidth == 96.0)},
    {R"("libraryCardWidth": 5000.5)", CHECK(a.libraryCardWidth == 4096.0)},
    {R"("libraryCardWidth": 250.5)", CHECK(a.libraryCardWidth == 250.5)},
    {R"("libraryCardWidth": "wide")", CHECK(!a.libraryCardWidth)},
    {R"("main": 305419896)", CHECK(a.main == 0xFF345678u)},  // 0x12345678
    {R"("main": -1)", CHECK(a.main == 0xFF3E5D83u)},
    {R"("main": 4294967296)", CHECK(a.main == 0xFF3E5D83u)},
    {R"("main": 255.0)", CHECK(a.main == 0xFF3E5D83u)},
    {R"("sub": 0)", CHECK(a.sub == 0xFF000000u)},
    {R"("eraserWidth": "7")", CHECK(a.eraserWidth == 12.0)},
    {R"("eraserWidth": 0)", CHECK(a.eraserWidth == 1.0)},
    {R"("eraserWidth": 25)", CHECK(a.eraserWidth == 20.0)},
    {R"("eraserWidth": 7.5)", CHECK(a.eraserWidth == 7.5)},
    {R"("mode": "dark")", CHECK(a.themeMode == ThemeMode::Dark)},
    {R"("mode": "light")", CHECK(a.themeMode == ThemeMode::Light)},
    {R"("mode": "Dark")", CHECK(a.themeMode == ThemeMode::System)},
    {R"("mode": 1)", CHECK(a.themeMode == ThemeMode::System)},
    {R"("librarySortMode": "title")", CHECK(a.librarySortMode == QStringLiteral("title"))},
    {R"("librarySortMode": "name")", CHECK(!a.librarySortMode)},
    {R"("handedness": "left")", CHECK(a.leftHanded())},
    {R"("handedness": "center")", CHECK(!a.handedness)},
    {R"("stylusOnly": true)", CHECK(a.stylusOnly)},
    {R"("stylusOnly": "true")", CHECK(!a.stylusOnly)},
    {R"("scribbleErase": false)", CHECK(!a.scribbleErase)},
    {R"("scribbleErase": 0)", CHECK(a.scribbleErase)},
    {R"("zipNoteExports": false)", CHECK(!a.zipNoteExports)},
    {R"("defaultAutoSave": false)", CHECK(a.defaultAutoSave == false)},
    {R"("defaultAutoSave": "no")", CHECK(!a.defaultAutoSave)},
    {R"("onboardingComplete": true)", CHECK(a.onboardingComplete)},
    {R"("lastAcknowledgedUpdate": "2.1.0")", CHECK(a.lastAcknowledgedUpdate == QStringLiteral("2.1.0"))},
    {R"("lastAcknowledgedUpdate": 2)", CHECK(!a.lastAcknowledgedUpdate)},
    {R"("pressureCurve": 3)", CHECK(a.pressureCurve == 2.5)},
    {R"("pressureCurve": 0.1)", CHECK(a.pressureCurve == 0.35)},
    {R"("pressureCurve": "1.5")", CHECK(a.pressureCurve == 1.0)},
    {R"("recordingNoiseReduction": 2)", CHECK(a.recordingNoiseReduction == 1.0)},
    {R"("recordingNoiseReduction": -1)", CHECK(a.recordingNoiseReduction == 0.0)},
    {R"("palmRejection": "stylus")", CHECK(a.palmRejection == QStringLiteral("stylus"))},
    {R"("palmRejection": "weak")", CHECK(a.palmRejection == QStringLiteral("standard"))},
    {R"("penDock": "left")", CHECK(a.penDock == QStringLiteral("left"))},
    {R"("penDock": "middle")", CHECK(a.penDock == QStringLiteral("top"))},
    {R"("penDockAlong": 1.5)", CHECK(a.penDockAlong == 1.0)},
    {R"("penDockAlong": "0.2")", CHECK(a.penDockAlong == 0.5)},
    {R"("pencilShortcutEraser": "partial")", CHECK(a.pencilShortcutEraser == QStringLiteral("partial"))},
    {R"("pencilShortcutEraser": "lasso")", CHECK(a.pencilShortcutEraser == QStringLiteral("stroke"))},
    {R"("penSets": [{"a": 1}, 3, "x", {"b": [2]}])",
     CHECK(a.penSets.size() == 2u && a.penSets[1].at("b").as_array().size() == 1)},
    {R"("pens": {"id": "p"})", CHECK(a.pens.empty())},
    {R"("penDockToolOrder": ["pen", "pen", 3, "eraser"])",
     CHECK(a.penDockToolOrder == QStringList({QStringLiteral("pen"), QStringLiteral("eraser")}))},
    {R"("importedPaletteColors": [5, 5, "x", 7, 1.5])",
     CHECK(a.importedPaletteColors == QList<qint64>({5, 7}))},
    {R"("paletteColors": [], "paletteOrderVersion": 2)", CHECK(a.paletteColors.isEmpty())},
    {R"("paletteColors": [1, 1, 16777215], "paletteOrderVersion": 2)",
     CHECK(a.paletteColors == QList<quint32>({0xFF000001u, 0xFFFFFFFFu}))},
    {R"("paletteColors": [1, 1, 16777215])", CHECK(a.paletteColors == QList<quint32>({0xFFFFFFFFu, 0xFF000001u}))},
    {R"("paletteColors": [1, -5, 4294967296, 2.0], "paletteOrderVersion": 2)",
     CHECK(a.paletteColors == QList<quint32>({0xFF000001u}))},
    {R"("paletteColors": "none")", CHECK(a.paletteColors == AppearanceValues::defaultPalette())},
    {R"("selectedPen": "p1")", CHECK(a.selectedPen == QStringLiteral("p1"))},
    {R"("selectedPen": 5)", CHECK(!a.selectedPen)},
    {R"("eraserReturnPen": null, "pencilShortcutPen": "p2")",
     CHECK(!a.eraserReturnPen && a.pencilShortcutPen == QStringLiteral("p2"))},
};

#undef CHECK

}  // namespace

// A fresh fixture for each case keeps one case's values from reaching the next. loaded() must be
// true even where the value was refused.
TEST(NotesAppearanceLoadTest, EachKeyByItsRule) {
    for (const LoadCase& c : kLoadCases) {
        StoreFixture f;
        f.writeFile(QByteArray("{") + c.json + "}");
        f.load();
        EXPECT_TRUE(f.store->loaded());
        EXPECT_TRUE(c.holds(*f.store)) << c.json;
    }
}

TEST(NotesAppearanceLoadTest, WrongKindFallsBackPerKeyAndLoadingGoesOn) {
    // One wrong value early in the load order, and several of the kinds that used to
    // end a load, among good values of every later key.
    StoreFixture f;
    // The wrong values are pdfDpi as a double, selectedPen as a number, stamps as a string and
    // eraserReturnPen as an array. The keys around them are valid and must all arrive.
    f.writeFile(R"({
        "pdfDpi": 300.0,
        "handedness": "left",
        "selectedPen": 5,
        "stamps": "none",
        "paletteColors": [4278190335, 4294901760],
        "paletteOrderVersion": 2,
        "pens": [{"id": "p1", "kind": "pen", "color": 4278190080, "width": 2.5}],
        "penDock": "right",
        "penDockAlong": 0.25,
        "eraserReturnPen": ["x"],
        "pencilShortcutPen": "p1",
        "eraserWidth": 9,
        "main": 4278255360,
        "mode": "dark"
    })");
    QSignalSpy changed(f.store.get(), &NotesAppearance::changed);
    f.load();
    const NotesAppearance& a = *f.store;
    // The whole load sends one notification, however many keys it sets.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(a.pdfDpi, 300);
    EXPECT_TRUE(a.leftHanded());
    EXPECT_FALSE(a.selectedPen);
    EXPECT_TRUE(a.stamps.empty());
    // 4278190335 is 0xFF0000FF and 4294901760 is 0xFFFF0000; with order version 2 they keep their
    // places.
    EXPECT_EQ(a.paletteColors, QList<quint32>({0xFF0000FFu, 0xFFFF0000u}));
    ASSERT_EQ(a.pens.size(), 1u);
    EXPECT_EQ(a.pens[0].at("id").as_string(), "p1");
    EXPECT_EQ(a.penDock, QStringLiteral("right"));
    EXPECT_EQ(a.penDockAlong, 0.25);
    EXPECT_FALSE(a.eraserReturnPen);
    EXPECT_EQ(a.pencilShortcutPen, QStringLiteral("p1"));
    EXPECT_EQ(a.eraserWidth, 9.0);
    EXPECT_EQ(a.main, 0xFF00FF00u);
    EXPECT_EQ(a.themeMode, ThemeMode::Dark);

    // The next change keeps every key that loaded.
    f.store->snapGrid = true;
    // ASSERT, because the rest reads the file that this update writes.
    ASSERT_TRUE(f.update());
    // A second store reads the written bytes, so the comparison goes through the file and not
    // through values still in memory.
    StoreFixture again;
    again.writeFile(f.readFile());
    again.load();
    EXPECT_TRUE(again.store->leftHanded());
    EXPECT_EQ(again.store->pens, a.pens);
    EXPECT_EQ(again.store->penDock, QStringLiteral("right"));
    // The order counts too. A list saved without its order version could come back rearranged, as
    // the table shows.
    EXPECT_EQ(again.store->paletteColors, a.paletteColors);
    EXPECT_EQ(again.store->themeMode, ThemeMode::Dark);
    EXPECT_TRUE(again.store->snapGrid);
}

TEST(NotesAppearanceLoadTest, MissingOrUnusableFileKeepsDefaultsSilently) {
    const QByteArray texts[] = {QByteArray(), "not json {", "[1, 2, 3]", "\"text\"", "{\"pdfDpi\": 150"};
    // Index -1 stands for no file at all, and 0 for an empty one. The cast keeps the comparison
    // signed: against an unsigned size, -1 would turn into a huge number and the loop would never
    // run.
    for (int i = -1; i < static_cast<int>(std::size(texts)); ++i) {
        StoreFixture f;
        if (i >= 0)
            f.writeFile(texts[i]);
        QSignalSpy changed(f.store.get(), &NotesAppearance::changed);
        f.load();
        EXPECT_TRUE(f.store->loaded()) << i;
        EXPECT_EQ(changed.count(), 0) << i;
        // The cast picks the plain values out of the store, so they can be compared as a whole
        // with freshly made defaults. For the cut-off object this also shows that its pdfDpi of
        // 150 was not taken.
        EXPECT_EQ(static_cast<const AppearanceValues&>(*f.store), AppearanceValues()) << i;
    }
}

// An empty object is a valid file, so it notifies although no value changes, unlike the unusable
// files above.
TEST(NotesAppearanceLoadTest, EmptyObjectLoadsDefaultsAndNotifies) {
    StoreFixture f;
    f.writeFile("{}");
    QSignalSpy changed(f.store.get(), &NotesAppearance::changed);
    f.load();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(static_cast<const AppearanceValues&>(*f.store), AppearanceValues());
}

TEST(NotesAppearanceLoadTest, UpdateBeforeTheFileWasReadWins) {
    StoreFixture f;
    f.writeFile(R"({"handedness": "left", "pdfDpi": 450})");
    QSignalSpy changed(f.store.get(), &NotesAppearance::changed);
    // The load is started but not waited for, so the change and the update below come before its
    // result is applied.
    QFuture<void> loading = f.store->load();
    f.store->handedness = QStringLiteral("right");
    QFuture<bool> saving = f.store->update();
    testing_support::waitUntil([&] { return loading.isFinished() && saving.isFinished(); });
    EXPECT_TRUE(saving.result());
    EXPECT_TRUE(f.store->loaded());
    EXPECT_EQ(f.store->handedness, QStringLiteral("right"));
    // The file's 450 is dropped as well, although only handedness was changed: the early update
    // discards the file as a whole and does not merge it key by key.
    EXPECT_EQ(f.store->pdfDpi, 300);
    EXPECT_EQ(changed.count(), 1);  // the update's notification only
    EXPECT_EQ(f.readObject().at("handedness").as_string(), "right");
}
