// The colour palette view, its saved-colour grid, the width control and the line
// pattern preview.

#include "design/LinePatternPreview.h"
#include "design/NotesPalette.h"
#include "design/PenWidthControl.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace notes {
namespace {

// Builds a palette ready for use without showing it. The caller owns the result. When writes is
// given, each colour list reported by the palette is appended to it, so a test can count the
// reports as well as read them.
NotesPalette* makePalette(quint32 start, QList<quint32> colors, QList<QList<quint32>>* writes = nullptr) {
    NotesPaletteOptions options;
    options.color = start;
    options.colors = std::move(colors);
    if (writes)
        options.onColorsChanged = [writes](const QList<quint32>& c) { writes->append(c); };
    options.onConfirm = [] {};
    auto* palette = new NotesPalette(options);
    // No layout runs for a widget that is not shown, so the size is set by hand. Width 340 is
    // enough for the wheel to reach its largest side, which the wheel test relies on.
    palette->resize(340, palette->heightForWidth(340));
    return palette;
}

TEST(NotesPaletteTest, ColourCodeAndSavedDotName) {
    EXPECT_EQ(paletteHexCode(0xFF243C37), QStringLiteral("#243C37"));
    // The code leaves out alpha, so a half-transparent white reads the same as an opaque one.
    EXPECT_EQ(paletteHexCode(0x80FFFFFF), QStringLiteral("#FFFFFF"));
    std::unique_ptr<NotesPalette> palette(makePalette(0xFF243C37, {0xFF243C37}));
    QAbstractButton* dot = palette->grid()->dotOf(0xFF243C37);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->accessibleName(), QStringLiteral("保存した色 ff243c37"));
    // The accessible name uses eight hex digits with alpha, but the object name holds the plain
    // decimal number: 0xFF243C37 becomes saved-color-4280564791.
    EXPECT_EQ(dot->objectName(), QStringLiteral("saved-color-%1").arg(0xFF243C37u));
    // The dot is marked because its colour equals the current one.
    EXPECT_TRUE(dot->isChecked());
    EXPECT_EQ(palette->preview()->accessibleName(), QStringLiteral("#243C37"));
}

// The wheel sets hue and saturation and leaves the value alone. Black is the exception: at value 0
// each hue would still be black, so picking raises it to 1. For the greys the value is the channel
// over 255, so 0x33 gives 51 / 255 = 0.2.
TEST(NotesPaletteTest, WheelKeepsValueOrBrightensBlack) {
    struct Case {
        quint32 start;
        double value;
    } cases[] = {{0xFF000000, 1.0}, {0xFF333333, 0.2}, {0xFF808080, 128 / 255.0}};
    for (const Case& c : cases) {
        std::unique_ptr<NotesPalette> palette(makePalette(c.start, {}));
        const double side = palette->wheel()->width();
        // The points below are computed from this side, so the wheel has to fill it completely for
        // them to land on the rim.
        ASSERT_EQ(side, PaletteWheel::kMaxSide);
        // Right of the centre, at the rim: hue 0, full saturation.
        palette->pick(QPointF(side, side / 2));
        // The tolerance is under one 8-bit step, 1 / 255 or about 0.0039, so a value off by a
        // whole step fails.
        EXPECT_NEAR(palette->hsv().value, c.value, 0.003) << std::hex << c.start;
        EXPECT_NEAR(palette->hsv().hue, 0, 0.01);
        EXPECT_NEAR(palette->hsv().saturation, 1, 1e-9);
        // Below the centre, halfway: hue 90 (clockwise on screen), saturation 0.5.
        palette->pick(QPointF(side / 2, side * 0.75));
        EXPECT_NEAR(palette->hsv().hue, 90, 0.01);
        EXPECT_NEAR(palette->hsv().saturation, 0.5, 1e-9);
        // The second pick starts from the colour left by the first, so this shows that the value
        // does not drift. For the black case it stays at 1.
        EXPECT_NEAR(palette->hsv().value, c.value, 0.003);
    }
}

TEST(NotesPaletteTest, AddAndRemoveTheCurrentColour) {
    QList<QList<quint32>> writes;
    std::unique_ptr<NotesPalette> palette(makePalette(0xFF112233, {0xFF000000}, &writes));
    EXPECT_TRUE(palette->addButton()->isEnabled());
    // isHidden reads the button's own state. isVisible would be false for both buttons, because
    // the palette itself is not shown.
    EXPECT_TRUE(palette->removeButton()->isHidden());
    palette->addButton()->click();
    EXPECT_EQ(palette->colors(), (QList<quint32>{0xFF000000, 0xFF112233}));
    EXPECT_FALSE(palette->addButton()->isEnabled());
    EXPECT_FALSE(palette->removeButton()->isHidden());
    palette->removeButton()->click();
    EXPECT_EQ(palette->colors(), QList<quint32>{0xFF000000});
    // Removing takes the colour out of the saved list but leaves it as the current one, which is
    // why it can be added again.
    EXPECT_EQ(palette->value(), 0xFF112233u);
    EXPECT_TRUE(palette->addButton()->isEnabled());
    // One report for the add and one for the remove; neither click may report twice.
    EXPECT_EQ(writes.size(), 2);
}

// The starting colour is kept apart from the current one, so choosing another does not lose it and
// the button can bring it back.
TEST(NotesPaletteTest, BeforeRowRestoresTheStartingColour) {
    std::unique_ptr<NotesPalette> palette(makePalette(0xFF243C37, {0xFFFF0000}));
    ASSERT_NE(palette->beforeButton(), nullptr);
    EXPECT_EQ(palette->beforeButton()->toolTip(), NotesPalette::kBeforeTip);
    palette->choose(0xFFFF0000);
    EXPECT_EQ(palette->value(), 0xFFFF0000u);
    palette->beforeButton()->click();
    EXPECT_EQ(palette->value(), 0xFF243C37u);
}

// The order changes while the dot is still held, not when it is let go. Moving index 0 onto index
// 2 shifts the two dots between to the left, giving 2, 3, 1, 4.
TEST(SavedColorGridTest, DraggingTheFirstOverTheThirdMovesItMidDrag) {
    SavedColorGrid grid;
    grid.resize(300, 200);
    const QList<quint32> colors{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    grid.setColors(colors);
    QList<QList<quint32>> orders;
    grid.onReordered = [&](const QList<quint32>& order) { orders.append(order); };
    // The dot positions come from the grid's own layout for width 300, which matches the width set
    // above.
    grid.lift(0, SavedColorGrid::dotRect(0, 300).center());
    grid.dragTo(SavedColorGrid::dotRect(2, 300).center());
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(grid.colors().indexOf(0xFF000001), 2);
    EXPECT_EQ(grid.colors(), (QList<quint32>{0xFF000002, 0xFF000003, 0xFF000001, 0xFF000004}));
    EXPECT_TRUE(grid.lifted().has_value());
    grid.drop();
    // Dropping ends the drag without a second report, since the new order was already sent by
    // dragTo.
    EXPECT_EQ(orders.size(), 1);
    EXPECT_FALSE(grid.lifted().has_value());
}

// A dot takes a sixth of the width less 4, but at most 40. Both widths reach the limit: 300 / 6 -
// 4 is 46 and 600 / 6 - 4 is 96. Each row adds the dot and 10, so 13 colours need three rows and
// 150 in height, and an empty grid has height 0.
TEST(SavedColorGridTest, LayoutInSixColumns) {
    struct Case {
        int count;
        double width;
        int rows;
    } cases[] = {{13, 300, 3}, {12, 300, 2}, {1, 300, 1}, {0, 300, 0}, {13, 600, 3}};
    for (const Case& c : cases) {
        const double d = SavedColorGrid::dotSize(c.width);
        EXPECT_DOUBLE_EQ(d, std::min(c.width / 6 - 4, 40.0));
        EXPECT_DOUBLE_EQ(SavedColorGrid::gridHeight(c.count, c.width), c.rows * (d + 10)) << c.count;
    }
    // Index 6 starts the second row. Its top is 40 + 10 = 50, and it is centred in a cell 50 wide,
    // so its left is (50 - 40) / 2 = 5.
    const QRectF seventh = SavedColorGrid::dotRect(6, 300);
    EXPECT_DOUBLE_EQ(seventh.top(), SavedColorGrid::dotSize(300) + 10);
    EXPECT_DOUBLE_EQ(seventh.left(), (50 - SavedColorGrid::dotSize(300)) / 2);
}

TEST(SavedColorGridTest, TapChoosesTheColour) {
    SavedColorGrid grid;
    grid.resize(300, 100);
    grid.setColors({0xFF0000FF, 0xFF00FF00});
    std::optional<quint32> chosen;
    grid.onSelected = [&](quint32 c) { chosen = c; };
    grid.tapAt(SavedColorGrid::dotRect(1, 300).center());
    EXPECT_EQ(chosen, 0xFF00FF00u);
}

// ---------------------------------------------------------------------------------------

struct WidthEvents {
    // Starts, widths and ends share one list, so a test can check their order and not just their
    // number.
    QStringList log;
    // The callbacks keep a pointer to this object, so it must outlive the control. The tests
    // declare it before the control for that reason.
    PenWidthControlOptions options(double width, double maximum, double track = 180) {
        PenWidthControlOptions o;
        o.width = width;
        o.maximum = maximum;
        o.trackHeight = track;
        o.onStart = [this] { log << QStringLiteral("start"); };
        o.onChanged = [this](double w) { log << QString::number(w, 'f', 2); };
        o.onEnd = [this] { log << QStringLiteral("end"); };
        return o;
    }
};

// The width runs evenly from the maximum at the track's top to 1 at its bottom. Halfway, at 63 of
// 126, a maximum of 20 gives 1 + 19 / 2 = 10.5 and a maximum of 100 gives 50.5. Points beyond
// either end are held at that end, so -40 gives 20 and 1000 gives 1.
TEST(PenWidthControlTest, PointerHeightGivesTheWidth) {
    struct Case {
        double maximum;
        double y;  // from the track's top
        double width;
    } cases[] = {{20, -40, 20}, {20, 1000, 1}, {20, 63, 10.5}, {100, 63, 50.5}, {20, 0, 20}};
    for (const Case& c : cases) {
        WidthEvents events;
        PenWidthControl control(events.options(3, c.maximum));
        // The track is 54 shorter than the requested 180. The y values in the table are measured
        // against 126.
        ASSERT_DOUBLE_EQ(control.trackRect().height(), 126);
        const QRectF track = control.trackRect();
        // Pressing already sets a width: 1 below the top is about 19.85 for a maximum of 20. The
        // later move to the top at 20.00 is therefore a real change.
        control.pointerDown(QPointF(track.center().x(), track.top() + 1));
        control.pointerMove(QPointF(track.center().x(), track.top() + c.y));
        control.pointerUp();
        // Start, the width from the press, the width from the move, and end. The move's width is
        // therefore entry 2.
        ASSERT_EQ(events.log.size(), 4);
        EXPECT_EQ(events.log.front(), QStringLiteral("start"));
        EXPECT_EQ(events.log[2], QString::number(c.width, 'f', 2)) << c.maximum << " " << c.y;
        EXPECT_EQ(events.log.back(), QStringLiteral("end"));
    }
}

TEST(PenWidthControlTest, OutOfRangeWidthWrittenUnchangedThumbAtTheEnd) {
    WidthEvents events;
    PenWidthControl control(events.options(0.4, 20));
    EXPECT_EQ(control.widthText(), QStringLiteral("0.4"));
    EXPECT_DOUBLE_EQ(control.thumbCentre().y(), control.trackRect().bottom());
    control.setOptions(events.options(37.24, 20));
    EXPECT_EQ(control.widthText(), QStringLiteral("37.2"));
    EXPECT_DOUBLE_EQ(control.thumbCentre().y(), control.trackRect().top());
    EXPECT_EQ(control.accessibleName(), QStringLiteral("ペンの太さ"));
    EXPECT_EQ(PenWidthControl::valueText(3), QStringLiteral("3.0 pt"));
}

TEST(PenWidthControlTest, ExtraControlKeepsTheTrack) {
    WidthEvents events;
    PenWidthControlOptions options = events.options(3, 20, 224);
    // Made before extraControl is set, so it serves as the one without it.
    PenWidthControl plain(options);
    options.extraControl = new QWidget;
    PenWidthControl extra(options);
    // The extra control adds 48 to the box height and takes nothing from the track, which stays at
    // 224 - 54 = 170 in both.
    EXPECT_EQ(extra.boxSize(), QSizeF(52, 224 + 48));
    EXPECT_EQ(plain.boxSize(), QSizeF(52, 224));
    EXPECT_DOUBLE_EQ(extra.trackRect().height(), plain.trackRect().height());
    EXPECT_DOUBLE_EQ(plain.trackRect().height(), 224 - 54);
}

TEST(PenWidthControlTest, TheWedgeShowsAboveASolidCapsule) {
    WidthEvents events;
    PenWidthControlOptions options = events.options(20, 20, 224);
    options.solid = true;
    options.color = 0xFF0000FF;
    PenWidthControl control(options);
    const QImage shot = control.grab().toImage();
    // A point on the centre line, 30 below the track's top, is inside the wedge.
    const QPoint wedge = QPointF(control.trackRect().center().x(), control.trackRect().top() + 30).toPoint();
    // QColor built from a pixel value ignores alpha, so this compares red, green and blue alone.
    EXPECT_EQ(QColor(shot.pixel(wedge)), QColor(0, 0, 255)) << "the wedge, not the glass";
}

// A step sends start, one width and end, like a drag. At the maximum, increase still sends all
// three with the width unchanged at 20.00, and decreasing from 1.5 ends exactly on the minimum of
// 1.
TEST(PenWidthControlTest, StepsAreBracketedAndClamped) {
    WidthEvents events;
    PenWidthControl control(events.options(20, 20));
    control.increase();
    EXPECT_EQ(events.log, (QStringList{"start", "20.00", "end"}));
    events.log.clear();
    control.setOptions(events.options(1.5, 20));
    control.decrease();
    EXPECT_EQ(events.log, (QStringList{"start", "1.00", "end"}));
}

TEST(LinePatternPreviewTest, PatternsPaintDifferently) {
    auto render = [](const QString& pattern) {
        QImage image(52, 52, QImage::Format_ARGB32_Premultiplied);
        // The background is fully transparent, so pixels with alpha come from the preview's own
        // painting. The last check on the middle pixel depends on this.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        LinePatternPreview::paintPreview(painter, QRectF(0, 0, 52, 52), pattern, 0xFF161B1A);
        return image;
    };
    const QImage solid = render(QStringLiteral("solid"));
    const QImage wave = render(QStringLiteral("wave:24"));
    EXPECT_NE(solid, wave);
    EXPECT_NE(solid, render(QStringLiteral("coarse")));
    // The solid line crosses the middle row.
    EXPECT_GT(qAlpha(solid.pixel(26, 26)), 0);
}

}  // namespace
}  // namespace notes
