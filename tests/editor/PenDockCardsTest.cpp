// The pen dock's settings cards: the pen card's controls, the add-pen and eraser cards,
// the eyedropper and the palette swap, over a temporary preferences folder.

#include "PenDockFixture.h"

#include "design/NotesHapticSlider.h"
#include "design/NotesPalette.h"
#include "editor/PenDockCards.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPromise>
#include <QRegularExpression>

using namespace notes;

namespace {

// Checks that the dock's cards, the current pen and the stored preferences stay in step. A test
// fills the store with usePens(), builds the dock with make(), opens a card and works its
// controls, either through the widgets or through the dock's own methods. Results are read back
// from the dock, the store and the fixture's selected and erasers lists. The store is filled
// before the dock is built, and controls are found by object name in whichever card is open.
class PenDockCardsTest : public notes::testing::PenDockFixture {
protected:
    // Replaces the stored pens and selects the first one, so the list must not be empty.
    void usePens(const QList<SavedPen>& pens) {
        store().pens.clear();
        for (const SavedPen& pen : pens)
            store().pens.push_back(pen.toJson());
        store().selectedPen = pens.first().id;
    }
    // The kind must be a name that dockEntryKindOf() knows, since its result is dereferenced
    // unchecked. Colours are ARGB with the alpha in the top byte, so the default is opaque.
    static SavedPen pen(const QString& id, const QString& kind, quint32 color = 0xFF243C37, double width = 3,
                        const QString& pattern = QStringLiteral("solid")) {
        SavedPen p;
        p.id = id;
        p.kind = *dockEntryKindOf(kind);
        p.color = color;
        p.width = width;
        p.pattern = pattern;
        return p;
    }
    // Opens the card of the current pen.
    QWidget* openCard(PenDock& d) {
        // Selecting the pen that is already current is what opens its card.
        d.select(d.currentId());
        return d.cardContent();
    }
    // Gives null both when no card is open and when the card lacks the control, so a test for
    // absence should first make sure that the card is open.
    template <typename T = QWidget>
    T* find(PenDock& d, const QString& key) {
        return d.cardContent() ? d.cardContent()->findChild<T*>(key) : nullptr;
    }
    // Needs a current pen. Tests call it again after a change instead of holding on to the
    // reference.
    const SavedPen& current(PenDock& d) { return *d.current(); }
};

TEST_F(PenDockCardsTest, LargestWidthByKindAndThinnerStopsAtOne) {
    struct Case {
        QString kind;
        double maximum;
    } cases[] = {{"marker", 100}, {"cover", 100}, {"ballpoint", 20}, {"fountain", 20}, {"pencil", 20}};
    for (const Case& c : cases) {
        // The width starts at the lower limit, so the click on thinner must leave it at 1 and the
        // click on thicker must give 1.1, a step of 0.1.
        usePens({pen("a", c.kind, 0xFF243C37, 1)});
        PenDock& d = make(fields(penKindOf(c.kind)));
        ASSERT_TRUE(openCard(d)) << c.kind.toStdString();
        auto* slider = find<NotesHapticSlider>(d, QStringLiteral("pen-width-slider"));
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->options().maximum, c.maximum) << c.kind.toStdString();
        auto* thinner = find<QAbstractButton>(d, QStringLiteral("pen-thinner"));
        ASSERT_TRUE(thinner);
        EXPECT_EQ(thinner->toolTip(), QStringLiteral("細くする"));
        thinner->click();
        EXPECT_EQ(current(d).width, 1);
        find<QAbstractButton>(d, QStringLiteral("pen-thicker"))->click();
        EXPECT_DOUBLE_EQ(current(d).width, 1.1);
        EXPECT_EQ(find<QLabel>(d, QStringLiteral("pen-width-value"))->text(), QStringLiteral("1.1"));
        // The dock is released before the next round rewrites the stored pens; d dangles from here
        // on.
        dock.reset();
    }
}

TEST_F(PenDockCardsTest, PatternTilesAndWaveSpacing) {
    // An outline pattern belongs to none of the four tiles, so no tile may be checked, and without
    // a wave there is no spacing slider.
    usePens({pen("a", "ballpoint", 0xFF243C37, 3, "outline:0xFF000000")});
    PenDock& d = make(fields());
    ASSERT_TRUE(openCard(d));
    const QList<QAbstractButton*> tiles = d.cardContent()->findChildren<QAbstractButton*>(QRegularExpression("^pen-pattern-"));
    ASSERT_EQ(tiles.size(), 4);
    for (QAbstractButton* tile : tiles)
        EXPECT_FALSE(tile->isChecked()) << tile->objectName().toStdString();
    EXPECT_FALSE(find(d, QStringLiteral("pen-wave-slider")));
    // The labels of the card.
    QStringList labels;
    for (QAbstractButton* tile : tiles)
        labels << tile->accessibleName();
    EXPECT_EQ(labels, (QStringList{"実線", "細かい点線", "粗い点線", "波線"}));

    find<QAbstractButton>(d, QStringLiteral("pen-pattern-wave"))->click();
    EXPECT_EQ(current(d).pattern, QStringLiteral("wave:24"));
    EXPECT_EQ(selected.last().pattern, QStringLiteral("wave:24"));
    // Looked up after the click, because the slider joins the card once the pattern is a wave.
    auto* wave = find<NotesHapticSlider>(d, QStringLiteral("pen-wave-slider"));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->value(), 24);
    EXPECT_TRUE(find<QAbstractButton>(d, QStringLiteral("pen-pattern-wave"))->isChecked());
    // A fractional spacing must survive in the pattern text, not be rounded to a whole number.
    wave->changeTo(37.5);
    EXPECT_EQ(current(d).pattern, QStringLiteral("wave:37.5"));
}

TEST_F(PenDockCardsTest, OpacityUnderTenPercentStaysUntilMoved) {
    // Alpha 0x10 is 16 of 255, about 6%, which is below the slider's 0.1. The slider rests at 0.1
    // while the label tells the real value, and opening the card must not write 0.1 back to the
    // pen.
    usePens({pen("a", "ballpoint", 0x10243C37)});
    PenDock& d = make(fields());
    ASSERT_TRUE(openCard(d));
    auto* opacity = find<NotesHapticSlider>(d, QStringLiteral("pen-opacity-slider"));
    ASSERT_TRUE(opacity);
    EXPECT_DOUBLE_EQ(opacity->value(), 0.1);
    EXPECT_EQ(find(d, QStringLiteral("pen-opacity-value"))->accessibleDescription(), QStringLiteral("6%"));
    EXPECT_EQ(qAlpha(current(d).color), 0x10);
    // Half of 255 is 127.5, which rounds to 128, or 0x80; the red, green and blue parts stay as
    // they were.
    opacity->changeTo(0.5);
    EXPECT_EQ(current(d).color, 0x80243C37u);
}

TEST_F(PenDockCardsTest, DeleteButtonAndTheReturnPen) {
    // With a single pen the card offers no delete button.
    usePens({pen("a", "ballpoint")});
    {
        PenDock& d = make(fields());
        ASSERT_TRUE(openCard(d));
        EXPECT_FALSE(find(d, QStringLiteral("delete-pen")));
        dock.reset();
    }
    usePens({pen("a", "ballpoint"), pen("b", "fountain")});
    store().eraserReturn = true;
    // The return pen is the very pen about to be deleted. Its id must be cleared with it, or the
    // store would name a pen that no longer exists.
    store().eraserReturnPen = QStringLiteral("a");
    PenDock& d = make(fields());
    ASSERT_TRUE(openCard(d));
    auto* remove = find<QAbstractButton>(d, QStringLiteral("delete-pen"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->text(), QStringLiteral("このペンを削除"));
    remove->click();
    EXPECT_EQ(ids(d.pens()), QStringList{"b"});
    EXPECT_FALSE(store().eraserReturnPen.has_value());
    EXPECT_EQ(d.currentId(), "b");
    EXPECT_EQ(selected.last().id, "b");
    // The eraser card now marks the current pen.
    d.tapEraser(EraserMode::stroke);
    // The fields come from the dock's owner, so the test plays that part and reports that the
    // eraser is now in use. The next tap on the same eraser then opens its card.
    PenDockFields erasing = fields();
    erasing.erasing = true;
    d.setFields(erasing);
    d.tapEraser(EraserMode::stroke);
    ASSERT_EQ(d.openId(), "eraser");
    auto* row = find<QAbstractButton>(d, QStringLiteral("return-pen-b"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isChecked());
}

TEST_F(PenDockCardsTest, AddingASecondBallpointGoesAfterTheFirst) {
    usePens({pen("a", "ballpoint"), pen("b", "fountain"), pen("c", "pencil")});
    PenDock& d = make(fields());
    d.tapAdd();
    ASSERT_EQ(d.openId(), "add");
    ASSERT_TRUE(find(d, QStringLiteral("add-pen-ballpoint")));
    // The new pen goes in at index 1, right behind ballpoint a and ahead of the fountain pen. It
    // also becomes the current pen with its card open, and its id is made up by the dock, so just
    // the prefix is checked.
    d.addPen(DockEntryKind::ballpoint);
    ASSERT_EQ(d.pens().size(), 4);
    EXPECT_EQ(d.pens()[1].kind, DockEntryKind::ballpoint);
    EXPECT_TRUE(d.pens()[1].id.startsWith("ballpoint-"));
    EXPECT_EQ(d.currentId(), d.pens()[1].id);
    EXPECT_EQ(d.openId(), d.pens()[1].id);
    EXPECT_EQ(d.pens()[1].color, SavedPen::kDefaultColor);
    EXPECT_EQ(selected.last().id, d.pens()[1].id);
    // A kind without a pen goes to the end.
    d.addPen(DockEntryKind::brush);
    EXPECT_EQ(d.pens().last().kind, DockEntryKind::brush);
}

TEST_F(PenDockCardsTest, EraserCardWidthAndReturnSwitch) {
    usePens({pen("a", "ballpoint"), pen("b", "fountain")});
    // With the return switch off the card must not list pens to return to; the rows are expected
    // after setEraserReturn(true).
    store().eraserReturn = false;
    PenDockFields erasing = fields();
    erasing.erasing = true;
    PenDock& d = make(erasing);
    d.tapEraser(EraserMode::stroke);
    d.tapEraser(EraserMode::stroke);
    ASSERT_EQ(d.openId(), "eraser");
    EXPECT_FALSE(find(d, QStringLiteral("return-pen-a")));
    d.setEraserWidth(7.5);
    EXPECT_EQ(store().eraserWidth, 7.5);
    EXPECT_EQ(find<QLabel>(d, QStringLiteral("eraser-width-value"))->text(), QStringLiteral("サイズ 7.5"));
    EXPECT_EQ(erasers.last(), EraserMode::stroke);
    d.setEraserReturn(true);
    // The rows are looked for after pending events have run, not straight after the switch is set.
    QCoreApplication::processEvents();
    ASSERT_TRUE(find(d, QStringLiteral("return-pen-a")));
    d.setEraserReturnPen(QStringLiteral("b"));
    EXPECT_EQ(store().eraserReturnPen, QStringLiteral("b"));
    EXPECT_TRUE(find<QAbstractButton>(d, QStringLiteral("return-pen-b"))->isChecked());
}

TEST_F(PenDockCardsTest, EyedropperGivesThePenTheHueAndReopensTheCard) {
    usePens({pen("a", "marker", 0x80243C37)});
    store().paletteColors = {0xFF000000};
    PenDockFields f = fields(PenKind::marker);
    // The promise stands for a pick in progress, so the test decides when it ends: it starts in
    // the callback and gets its colour after the card has gone.
    auto picked = std::make_shared<QPromise<std::optional<quint32>>>();
    int asked = 0;
    f.onSampleColor = [&] {
        ++asked;
        picked->start();
        return picked->future();
    };
    PenDock& d = make(f);
    ASSERT_TRUE(openCard(d));
    find<QAbstractButton>(d, QStringLiteral("pen-eyedropper"))->click();
    EXPECT_EQ(asked, 1);
    // A card that is still animating shut counts as gone, so the wait accepts either state.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !d.openId() || d.cardClosing(); }));
    // The sampled alpha 0x33 is dropped. The pen keeps its own 0x80 and becomes 0x80112233, while
    // the palette gains the opaque 0xFF112233 after the colour it had.
    picked->addResult(std::optional<quint32>(0x33112233));
    picked->finish();
    // Checks for closing as well as for the id, so that a card on its way out isn't taken for the
    // reopened one.
    EXPECT_TRUE(testing_support::waitUntil([&] { return d.openId() == QStringLiteral("a") && !d.cardClosing(); }));
    EXPECT_EQ(current(d).color, 0x80112233u);
    EXPECT_EQ(store().paletteColors, (QList<quint32>{0xFF000000, 0xFF112233}));
}

TEST_F(PenDockCardsTest, PaletteSwapAppliesLiveAndConfirmReturns) {
    usePens({pen("a", "ballpoint", 0x80243C37)});
    PenDock& d = make(fields());
    ASSERT_TRUE(openCard(d));
    find<QAbstractButton>(d, QStringLiteral("pen-palette"))->click();
    EXPECT_TRUE(d.paletteOpen());
    auto* palette = d.cardContent()->findChild<NotesPalette*>();
    ASSERT_TRUE(palette);
    // The choice reaches the pen before any confirm. The opaque red gives its hue and the pen
    // keeps its alpha: 0xFFFF0000 becomes 0x80FF0000.
    palette->choose(0xFFFF0000);
    EXPECT_EQ(current(d).color, 0x80FF0000u);
    palette->confirm();
    EXPECT_TRUE(testing_support::waitUntil([&] { return !d.paletteOpen(); }));
    // The width slider belongs to the pen card, so finding it shows that confirm went back to that
    // card instead of closing it.
    EXPECT_TRUE(find(d, QStringLiteral("pen-width-slider")));
}

}  // namespace
