// The pen dock: its rectangle on the screen edge, its state (current pen, taps, cards,
// saving and the save failure) and the nib drawings.

#include "PenDockFixture.h"

#include "design/NotesCards.h"
#include "editor/AnimatedPenSlot.h"
#include "editor/PenNib.h"

#include "corvelle_ui/support/PointerScript.h"

#include <QImage>
#include <QTest>
#include <QPainter>

using namespace notes;
using notes::testing::PenDockFixture;

namespace {

QRectF rect(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }

}  // namespace

// Geometry ----------------------------------------------------------------------------------

TEST(PenDockRectTest, TopDockCentredAndClearOfObstacles) {
    const QRectF area = rect(0, 100, 1000, 700);
    const QSizeF layer(1000, 800);
    EXPECT_EQ(penDockRect(area, "top", {}, layer, 0.5, 510, 50), rect(245, 100, 755, 150));
    EXPECT_EQ(penDockRect(area, "top", {rect(400, 90, 600, 140)}, layer, 0.5, 510, 50), rect(4, 100, 392, 150));
    EXPECT_EQ(penDockRect(area, "top", {}, layer, 0, 510, 50).left(), 4);
    EXPECT_EQ(penDockRect(area, "top", {}, layer, 1, 510, 50).right(), 996);
    // An obstacle below the band is no obstacle.
    EXPECT_EQ(penDockRect(area, "top", {rect(400, 160, 600, 200)}, layer, 0.5, 510, 50), rect(245, 100, 755, 150));
}

TEST(PenDockRectTest, BlockedRowsMoveTheDock) {
    // A top dock whose whole row is blocked moves below the grown obstacle.
    EXPECT_EQ(penDockRect(rect(0, 80, 400, 700), "top", {rect(0, 70, 400, 120)}, QSizeF(400, 800), 0.5, 510, 44, 300),
              rect(4, 129, 396, 173));
    // A header row without a free span of 50 falls back to the area's top.
    const QList<QRectF> header{rect(0, 0, 480, 40), rect(520, 0, 1000, 40)};
    EXPECT_EQ(penDockRect(rect(0, 56, 1000, 642), "top", header, QSizeF(1000, 700), 0.5, 510, 50, 0, 1.0).top(), 56);
    // A right dock whose column is blocked moves inward past the obstacle.
    const QRectF moved =
        penDockRect(rect(0, 56, 1000, 642), "right", {rect(900, 0, 1000, 700)}, QSizeF(1000, 700), 0.5, 510, 50);
    EXPECT_EQ(moved.right(), 892);
    EXPECT_EQ(moved.width(), 50);
}

TEST(PenDockRectTest, CardPlacementRules) {
    PenCardInputs in;
    in.layout.layer = QSizeF(1000, 800);
    in.layout.edge = "left";
    in.area = rect(0, 56, 1000, 742);
    in.dock = rect(0, 100, 50, 610);
    in.openId = "eraser";
    in.eraserReturn = true;
    in.penCount = 9;
    EXPECT_EQ(placePenCard(in).maxHeight, 686);  // 749, limited by the area
    in.area = rect(0, 0, 1000, 1000);
    EXPECT_EQ(placePenCard(in).maxHeight, 749);
    in.eraserReturn = false;
    EXPECT_EQ(placePenCard(in).maxHeight, 240);
    // A phone's left dock with little room on its right opens its card to the left.
    in.layout.phone = true;
    in.layout.layer = QSizeF(390, 800);
    in.dock = rect(240, 100, 284, 610);
    EXPECT_EQ(placePenCard(in).tailSide, "right");
    // A measured card is placed by its height.
    in.layout.phone = false;
    in.layout.edge = "top";
    in.dock = rect(245, 56, 755, 106);
    in.openId = "pen";
    in.cardHeight = 300;
    const PenCardPlacement placed = placePenCard(in);
    EXPECT_EQ(placed.card.top(), 106 + 28);
    EXPECT_EQ(placed.card.height(), 300);
    EXPECT_EQ(placed.tailSide, "top");
}

TEST(PenDockRectTest, ViewportClipKeepsTheRaisedSlot) {
    const QPainterPath clip = penDockViewportClip(QSizeF(510, 50), false, 21.0);
    EXPECT_TRUE(clip.contains(QPointF(21, -20)));   // the raised nib near the round end
    EXPECT_FALSE(clip.contains(QPointF(5, -20)));   // cut at the round end otherwise
    EXPECT_TRUE(clip.contains(QPointF(255, -20)));  // the middle lets nibs reach out
    EXPECT_FALSE(penDockViewportClip(QSizeF(510, 50), false, std::nullopt).contains(QPointF(21, -20)));
}

// Nibs ----------------------------------------------------------------------------------------

namespace {

QImage nib(DockEntryKind kind, quint32 color, QSize box = QSize(24, 40)) {
    QImage image(box, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintPenNib(painter, QRectF(QPointF(), QSizeF(box)), kind, color);
    return image;
}

}  // namespace

TEST(PenNibTest, EveryEntryKindDiffers) {
    QList<DockEntryKind> kinds = SavedPen::kinds();
    kinds << DockEntryKind::eraserStroke << DockEntryKind::eraserPartial << DockEntryKind::laser;
    for (qsizetype a = 0; a < kinds.size(); ++a)
        for (qsizetype b = a + 1; b < kinds.size(); ++b)
            EXPECT_NE(nib(kinds[a], 0xFFD32F2F, QSize(24, 58)), nib(kinds[b], 0xFFD32F2F, QSize(24, 58)))
                << dockEntryName(kinds[a]).toStdString() << " " << dockEntryName(kinds[b]).toStdString();
    // The partial eraser ignores the colour; the others carry it.
    EXPECT_EQ(nib(DockEntryKind::eraserPartial, 0xFFD32F2F), nib(DockEntryKind::eraserPartial, 0xFF1565C0));
    EXPECT_NE(nib(DockEntryKind::eraserStroke, 0xFFD32F2F), nib(DockEntryKind::eraserStroke, 0xFF1565C0));
    // The colour band of a pen is drawn in the colour, its opacity included: half-opaque
    // red lets the dark body show through.
    const QColor opaque = nib(DockEntryKind::pen, 0xFFFF0000, QSize(32, 48)).pixelColor(16, 41);
    const QColor half = nib(DockEntryKind::pen, 0x80FF0000, QSize(32, 48)).pixelColor(16, 41);
    EXPECT_EQ(opaque, QColor(255, 0, 0));
    EXPECT_LT(half.red(), 200);
    EXPECT_GT(half.red(), 100);
}

// State -----------------------------------------------------------------------------------------

class PenDockTest : public PenDockFixture {};

TEST_F(PenDockTest, FirstStartMakesTheDefaultsAndWritesThemAtTheFirstSave) {
    PenDockFields f = fields(PenKind::ballpoint);
    f.penColor = 0xFF1565C0;
    f.penWidth = 5;
    f.linePattern = LineStyle{.mode = LineMode::fine};
    PenDock& d = make(f);
    ASSERT_EQ(d.pens().size(), 9);
    EXPECT_EQ(d.currentId(), "ballpoint");
    EXPECT_EQ(d.current()->color, 0xFF1565C0u);
    EXPECT_EQ(d.current()->width, 5);
    EXPECT_EQ(d.current()->pattern, "fine");
    // In memory now, on disk only at the first save.
    EXPECT_EQ(store().pens.size(), 9u);
    EXPECT_FALSE(QFile::exists(store().filePath()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(changed.isEmpty()) << "the editor already writes with these values";
    d.save();
    const boost::json::object file = written();
    ASSERT_EQ(file.at("pens").as_array().size(), 9u);
    EXPECT_EQ(file.at("selectedPen").as_string(), "ballpoint");
    EXPECT_EQ(file.at("pens").as_array()[1].as_object().at("color").as_int64(), 0xFF1565C0);
    EXPECT_EQ(d.writeCount(), 1);
}

TEST_F(PenDockTest, TappingTheCurrentPenTogglesItsCard) {
    PenDock& d = make(fields(PenKind::ballpoint));
    d.select("ballpoint");
    EXPECT_EQ(d.openId(), "ballpoint");
    EXPECT_TRUE(NotesCards::holds(&d));
    EXPECT_EQ(selected.size(), 1);
    d.select("ballpoint");
    EXPECT_TRUE(testing_support::waitUntil([&] { return bool(!d.openId()); }));
    EXPECT_FALSE(NotesCards::holds(&d));
    // Another pen becomes current and closes the card.
    d.select("ballpoint");
    d.select("fountain");
    EXPECT_EQ(d.currentId(), "fountain");
    EXPECT_TRUE(testing_support::waitUntil([&] { return bool(!d.openId()); }));
    EXPECT_EQ(selected.last().kind, DockEntryKind::fountain);
    // Another card claiming the slot closes the dock's card at once.
    d.select("fountain");
    int otherClosed = 0;
    NotesCards::claim(&otherClosed, [&] { ++otherClosed; });
    EXPECT_FALSE(d.openId());
    EXPECT_EQ(d.pop(), 0);
    NotesCards::release(&otherClosed);
}

TEST_F(PenDockTest, ARealTapOnASlotSelectsItsPen) {
    series::testing::ManualGestureTimers timers;
    PenDock& d = make(fields(PenKind::ballpoint));
    QWidget* slot = d.slotOf("pencil");
    ASSERT_TRUE(slot);
    ASSERT_TRUE(slot->isVisible());
    series::testing::PointerScript script(slot, series::testing::PointerScript::Route::Window);
    script.tap(series::testing::PointerScript::Kind::Mouse, QPointF(21, 49));
    timers.advance(400);
    EXPECT_EQ(d.currentId(), "pencil");
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.last().id, "pencil");
}

TEST_F(PenDockTest, AStoredSelectionOfADeletedPenMakesTheFirstPenCurrent) {
    store().pens = {SavedPen{.id = "a", .kind = DockEntryKind::brush, .color = 0xFF00FF00, .width = 4}.toJson(),
                    SavedPen{.id = "b", .kind = DockEntryKind::ballpoint}.toJson()};
    store().selectedPen = "deleted";
    PenDock& d = make(fields(PenKind::ballpoint));
    EXPECT_EQ(d.pens().size(), 2);
    EXPECT_EQ(d.currentId(), "a");
    // After the first frame the editor takes the current pen.
    EXPECT_TRUE(testing_support::waitUntil([&] { return changed.size() == 1; }));
    EXPECT_EQ(changed.first().id, "a");
    EXPECT_EQ(changed.first().width, 4);
}

TEST_F(PenDockTest, EditorChangesReachTheCurrentPenAndAreSavedAfterTheFrame) {
    PenDock& d = make(fields(PenKind::ballpoint));
    PenDockFields f = fields(PenKind::ballpoint);
    f.penWidth = 8;
    d.setFields(f);
    EXPECT_EQ(d.current()->width, 8);
    EXPECT_TRUE(testing_support::waitUntil([&] { return d.saveCount() == 1; }));
    // A pen kind chosen elsewhere makes the first pen of that kind current.
    f.penKind = PenKind::marker;
    d.setFields(f);
    EXPECT_EQ(d.currentId(), "marker");
    // While erasing the pens stay as they are; back from the eraser the selected pen returns.
    store().selectedPen = "pencil";
    f.erasing = true;
    d.setFields(f);
    f.erasing = false;
    f.penKind = PenKind::pencil;
    d.setFields(f);
    EXPECT_EQ(d.currentId(), "pencil");
}

TEST_F(PenDockTest, AReplacedPenListIsReloaded) {
    PenDock& d = make(fields(PenKind::ballpoint));
    d.select("ballpoint");
    store().pens = {SavedPen{.id = "x", .kind = DockEntryKind::crayon}.toJson(), SavedPen{.id = "y", .kind = DockEntryKind::pen}.toJson()};
    store().selectedPen = "y";
    ++store().pensRevision;
    d.setFields(fields(PenKind::ballpoint));
    EXPECT_EQ(ids(d.pens()), (QStringList{"x", "y"}));
    EXPECT_EQ(d.currentId(), "y");
    EXPECT_TRUE(testing_support::waitUntil([&] { return bool(!d.openId()); }));
    EXPECT_TRUE(testing_support::waitUntil([&] { return bool(!selected.isEmpty() && selected.last().id == "y"); }));
}

TEST_F(PenDockTest, EraserAndLaserSlots) {
    PenDock& d = make(fields(PenKind::ballpoint));
    d.tapEraser(EraserMode::stroke);
    EXPECT_EQ(erasers, QList<EraserMode>{EraserMode::stroke});
    PenDockFields f = fields(PenKind::ballpoint);
    f.erasing = true;
    d.setFields(f);
    EXPECT_EQ(d.raisedId(), "@eraser-stroke");
    // The active eraser tapped again opens the eraser card; the other eraser closes it.
    d.tapEraser(EraserMode::stroke);
    EXPECT_EQ(d.openId(), "eraser");
    d.tapEraser(EraserMode::partial);
    EXPECT_EQ(d.eraserMode(), EraserMode::partial);
    EXPECT_TRUE(testing_support::waitUntil([&] { return bool(!d.openId()); }));
    d.tapLaser();
    EXPECT_EQ(laserTaps, 1);
    d.tapAdd();
    EXPECT_EQ(d.openId(), "add");
}

TEST_F(PenDockTest, APressOutsideClosesTheOpenCardAndTheDockFollowsPressesOnlyWhileOneIsOpen) {
    PenDock& d = make(fields(PenKind::ballpoint));
    EXPECT_FALSE(d.followsPresses()) << "no card open: presses are not followed";
    const QPoint far(990, 690);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, far);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, far);
    EXPECT_FALSE(d.openId());
    d.select("ballpoint");
    ASSERT_EQ(d.openId(), "ballpoint");
    EXPECT_TRUE(d.followsPresses());
    QTest::mousePress(window.get(), Qt::LeftButton, {}, far);
    EXPECT_TRUE(testing_support::waitUntil([&] { return bool(!d.openId()); })) << "the press outside closed it";
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, far);
    EXPECT_FALSE(d.followsPresses());
    // Opened again, closed by the pen tapped again: the watch goes with the card.
    d.select("ballpoint");
    EXPECT_TRUE(d.followsPresses());
    d.select("ballpoint");
    EXPECT_TRUE(testing_support::waitUntil([&] { return bool(!d.openId()); }));
    EXPECT_FALSE(d.followsPresses());
}

TEST_F(PenDockTest, AFailedWriteShowsTheSnackBarAndKeepsTheState) {
    QFile blocker(QDir(folder.path()).filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    store().setSupportFolder(blocker.fileName() + "/support");
    PenDock& d = make(fields(PenKind::ballpoint));
    d.select("fountain");
    EXPECT_TRUE(testing_support::waitUntil([&] { return snackBars() == QStringList{PenDock::kSaveFailed}; }));
    EXPECT_EQ(d.currentId(), "fountain");
    EXPECT_EQ(*store().selectedPen, "fountain");
    NotesSnackBar* bar = window->findChildren<NotesSnackBar*>().first();
    EXPECT_TRUE(bar->timerActive());
}

TEST_F(PenDockTest, SavesDuringAWriteAreMadeOnceWithTheLastValues) {
    PenDock& d = make(fields(PenKind::ballpoint));
    PenDockFields f = fields(PenKind::ballpoint);
    for (int width = 1; width <= 20; ++width) {
        f.penWidth = width;
        d.setFields(f);
        d.save();
    }
    EXPECT_EQ(d.saveCount(), 20);
    EXPECT_LT(d.writeCount(), 20);
    auto widthInFile = [&] {
        const boost::json::object file = written();
        return file.contains("pens") ? file.at("pens").as_array()[1].as_object().at("width").as_double() : 0.0;
    };
    EXPECT_TRUE(testing_support::waitUntil([&] { return widthInFile() == 20.0; }));
}
