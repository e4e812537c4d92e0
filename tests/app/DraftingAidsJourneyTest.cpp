// The drafting aids and the writing zoom window at 1280 x 800, with real pen, mouse and
// two-finger touch input sent through the window: the welcome notebook, the toolbar's
// "書くための道具", "定規"; a pen traced 7.5 cm along the ruler; the hand tool drags the
// ruler and two fingers turn it; "分度器" with taps at 60 and 105 degrees and the reset
// of its reference; "コンパス", "開きを調整" and its slider, a turn by the draw handle; the
// compass deleted; "筆記の設定・その他の道具", "拡大筆記窓", a stroke in the strip, "次の範囲",
// "次の行", the window closed; the notebook closed and opened again with everything kept.
// With QV_JOURNEY_SHOTS naming a folder, every step leaves a picture of the window there.

#include "EditorJourney.h"

#include "design/NotesCardHeader.h"
#include "design/NotesHapticSlider.h"
#include "design/SelectionButton.h"
#include "editor/ActionListRow.h"
#include "editor/DraftingAidNodes.h"
#include "editor/EditorAids.h"
#include "editor/EditorChromeState.h"
#include "editor/EditorHistory.h"
#include "editor/FooterToolbar.h"
#include "editor/PageCanvas.h"
#include "editor/WritingAidControls.h"
#include "editor/WritingAidMenu.h"
#include "editor/WritingToolsMenu.h"
#include "editor/WritingZoom.h"
#include "editor/WritingZoomWindow.h"
#include "model/LocalStore.h"

#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QLabel>
#include <QLineF>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace notes {
namespace {

using testing_support::waitUntil;
using Kind = series::testing::PointerScript::Kind;
using series::testing::PenSample;

constexpr double kPi = std::numbers::pi;

class DraftingAidsJourney : public testing::EditorJourneyFixture {
protected:
    void SetUp() override {
        EditorJourneyFixture::SetUp();
        // The glyphs of the bars and buttons, as the program finds them.
        series::SeriesGlyph::setAssetsFolder(testing::repositoryAssets());
        ASSERT_TRUE(folder.isValid());
        const QString support = folder.path();
        store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [support] { return support; }});
        library = std::make_shared<Library>(LibraryOptions{.store = store});
        showNavigator();
    }
    void TearDown() override {
        closeRoutes();
        series::SeriesGlyph::setAssetsFolder(QString());
        EditorJourneyFixture::TearDown();
    }

    // A click of the mouse at the middle of a widget, through the window, once the widget
    // is shown, enabled and stands still (a bubble may still be rising).
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(standsStill(widget)) << widget->objectName().toStdString();
        script.wait(500);
        script.tap(Kind::Mouse, QPointF(widget->mapTo(&navigator, widget->rect().center())));
        testing_support::drainPostedEvents();
    }

    // Waits until the widget is shown, enabled and stands still.
    bool standsStill(QWidget* widget) {
        QPoint last(-1, -1);
        return waitUntil([&] {
            QTest::qWait(20);
            const QPoint now = widget->mapTo(&navigator, widget->rect().center());
            const bool still = now == last;
            last = now;
            return still && widget->isVisible() && widget->isEnabled();
        });
    }
    // A mouse tap on the canvas right of the page, in the middle of its height.
    void tapBesideThePage() {
        PageCanvas* canvas = editor->canvas();
        const QRectF box = canvas->viewTransform().mapRect(canvas->layout().pageBox);
        const QPointF beside((box.right() + canvas->width()) / 2, canvas->height() / 2.0);
        script.wait(500);
        script.tap(Kind::Mouse, QPointF(canvas->mapTo(&navigator, QPoint())) + beside);
        testing_support::drainPostedEvents();
    }
    // A shot once the bubbles and the toolbar's disc have come to rest.
    void snap(const QString& name) {
        if (shots.isEmpty())
            return;
        QTest::qWait(400);
        shot(name);
    }
    // A page point of the current page in the window's coordinates.
    QPointF onScreen(QPointF page) const {
        PageCanvas* canvas = editor->canvas();
        const CanvasLayout& layout = canvas->layout();
        const QPointF onCanvas = canvas->viewTransform().map(layout.pageBox.topLeft() + page * layout.pageScale);
        return QPointF(canvas->mapTo(&navigator, QPoint())) + onCanvas;
    }
    // Screen pixels per page unit.
    double scale() const { return editor->aids().aidScreenScale(); }

    // A pen stroke through the points (window coordinates), a sample every 8 ms.
    void penStroke(const QList<QPointF>& points) {
        script.wait(600);
        script.penDown(points.first(), PenSample(0.5));
        for (qsizetype i = 1; i < points.size(); ++i) {
            script.wait(8);
            script.penMove(points[i], PenSample(0.5));
        }
        script.wait(8);
        script.penUp(points.last(), PenSample(0));
        testing_support::drainPostedEvents();
    }
    // `count` + 1 evenly spaced points from one point to another.
    static QList<QPointF> line(QPointF from, QPointF to, int count) {
        QList<QPointF> points;
        for (int i = 0; i <= count; ++i)
            points << from + (to - from) * (double(i) / count);
        return points;
    }
    // The point at a distance from a centre in a direction (radians, clockwise on screen).
    static QPointF at(QPointF centre, double radius, double angle) {
        return centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
    }

    template <class T>
    T* shown(const QString& name = {}) const {
        for (T* widget : navigator.findChildren<T*>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    // The toolbar cell "書くための道具" clicked and the popover "製図道具" shown.
    WritingAidMenu* openAidMenu() {
        click(navigator.findChild<QWidget*>(QStringLiteral("writing-aids")));
        WritingAidMenu* menu = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (menu = shown<WritingAidMenu>()) != nullptr; }));
        return menu;
    }
    // A tile of the popover clicked: the new aid of that kind is the active one.
    DraftingAid* addAid(const QString& kind, WritingAidMenu* menu = nullptr) {
        if (!menu)
            menu = openAidMenu();
        if (!menu)
            return nullptr;
        const qsizetype before = editor->page()->draftingAids.size();
        click(menu->tile(kind));
        EXPECT_TRUE(waitUntil([&] { return editor->page()->draftingAids.size() == before + 1 && !shown<WritingAidMenu>(); }));
        DraftingAid* aid = editor->aids().activeAid();
        EXPECT_TRUE(aid && aid->kind == kind);
        return aid;
    }
    // The toolbar's tool cell with this label clicked.
    void chooseTool(const QString& label, Tool tool) {
        FooterToolButton* cell = nullptr;
        for (FooterToolButton* button : navigator.findChildren<FooterToolButton*>())
            if (button->accessibleName() == label)
                cell = button;
        click(cell);
        EXPECT_EQ(editor->tools().tool(), tool);
    }
    // The control bar above the active aid, shown.
    WritingAidControls* bar() {
        WritingAidControls* controls = editor->chromeState().aidControls();
        return controls && controls->isVisible() ? controls : nullptr;
    }
    // A control of the bar by its name.
    template <class T = QAbstractButton>
    T* barControl(const char* name) {
        WritingAidControls* controls = bar();
        return controls ? controls->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // The readout beside the active aid, empty without one.
    QString readout() {
        WritingAidControls* controls = bar();
        return controls && controls->readout()->isVisible() ? controls->readout()->text() : QString();
    }
    // The aids the canvas draws, in drawing order.
    QStringList drawnKinds() const {
        QStringList kinds;
        for (const DraftingAidNode* node : editor->canvas()->aidLayer()->aidNodes())
            kinds << node->painter().kind;
        return kinds;
    }

    QTemporaryDir folder;
    std::shared_ptr<LocalStore> store;
    std::shared_ptr<Library> library;
    EditorScreenState* editor = nullptr;
    series::testing::PointerScript script{&navigator, series::testing::PointerScript::Route::Window};
};

TEST_F(DraftingAidsJourney, RulerProtractorCompassAndTheZoomWindowAreUsedAndKept) {
    const NotebookPtr note = welcomeNotebook();
    ASSERT_TRUE(testing_support::waitFor(library->createNotebook(note)));
    editor = openWorkspace(library, note);
    ASSERT_NE(editor, nullptr);
    const NotePagePtr page = editor->page();
    const qsizetype welcomeInk = page->ink.size();
    ASSERT_TRUE(page->draftingAids.isEmpty());
    EXPECT_FALSE(bar());
    snap(QStringLiteral("drafting-01-notebook"));

    // "書くための道具": the popover "製図道具" with its five tiles.
    WritingAidMenu* menu = openAidMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->header()->title(), WritingAidMenu::kTitle);
    EXPECT_EQ(menu->tiles().size(), 5);
    EXPECT_EQ(menu->tile(QStringLiteral("ruler"))->label(), QStringLiteral("定規"));
    snap(QStringLiteral("drafting-02-aid-menu"));

    // "定規": a ruler in the middle of the view, drawn on the page, its bar above it.
    DraftingAid* ruler = addAid(QStringLiteral("ruler"), menu);
    ASSERT_TRUE(ruler);
    const qint64 rulerId = ruler->id;
    EXPECT_EQ(drawnKinds(), QStringList{QStringLiteral("ruler")});
    ASSERT_TRUE(bar());
    EXPECT_TRUE(readout().isEmpty());
    EXPECT_EQ(editor->undoHistory().undoEntries().size(), 0) << "adding an aid is no undo step";
    snap(QStringLiteral("drafting-03-ruler"));

    // The pen from the 3 cm mark 7.5 cm along the measuring edge: "7.50 cm".
    {
        const WritingAidGeometry shape = WritingAidGeometry::of(*ruler);
        const double mm = ruler->length / 150;
        penStroke(line(onScreen(shape.global(QPointF(30 * mm, 0))), onScreen(shape.global(QPointF(105 * mm, 0))), 30));
        ASSERT_EQ(page->ink.size(), welcomeInk + 1);
        EXPECT_EQ(readout(), QStringLiteral("7.50 cm"));
        const InkPtr traced = page->ink.last();
        const QPointF first = shape.local(traced->points[0]);
        const QPointF end = shape.local(traced->points[traced->points.size() - 1]);
        EXPECT_NEAR(first.y(), 0, 1e-6) << "the stroke lies on the edge";
        EXPECT_NEAR(end.y(), 0, 1e-6);
        EXPECT_NEAR((end.x() - first.x()) / mm, 75, 1e-6);
        EXPECT_EQ(editor->undoHistory().undoEntries().size(), 1);
    }
    snap(QStringLiteral("drafting-04-traced"));

    // The hand tool drags the ruler 90 pixels down by its body.
    chooseTool(QStringLiteral("移動・拡大"), Tool::hand);
    {
        const QPointF centre(ruler->x, ruler->y);
        const WritingAidGeometry shape = WritingAidGeometry::of(*ruler);
        const QPointF grab = onScreen(shape.global(QPointF(ruler->length / 2, shape.rulerHeight() / 2)));
        script.wait(600);
        script.drag(Kind::Mouse, grab, grab + QPointF(0, 90), 12, 200);
        testing_support::drainPostedEvents();
        EXPECT_NEAR(ruler->x, centre.x(), 1e-6);
        EXPECT_NEAR(ruler->y, centre.y() + 90 / scale(), 1e-6);
        EXPECT_EQ(page->ink.size(), welcomeInk + 1) << "the hand writes nothing";
    }
    snap(QStringLiteral("drafting-05-ruler-dragged"));
    chooseTool(QStringLiteral("ペン"), Tool::pen);

    // Two fingers on the ruler's body turn it by 20 degrees about the first finger.
    const double rulerLength = ruler->length;
    {
        const WritingAidGeometry shape = WritingAidGeometry::of(*ruler);
        const QPointF first = onScreen(shape.global(QPointF(0.3 * ruler->length, shape.rulerHeight() / 2)));
        const QPointF second = onScreen(shape.global(QPointF(0.7 * ruler->length, shape.rulerHeight() / 2)));
        const double span = QLineF(first, second).length();
        script.wait(600);
        script.touchDown(1, first);
        script.wait(16);
        script.touchDown(2, second);
        for (int i = 1; i <= 10; ++i) {
            script.wait(16);
            script.touchMove(2, at(first, span, 2.0 * i * kPi / 180));
        }
        EXPECT_TRUE(editor->aidContactActive());
        script.wait(16);
        script.touchUp(2, at(first, span, 20 * kPi / 180));
        script.wait(16);
        script.touchUp(1, first);
        testing_support::drainPostedEvents();
        EXPECT_FALSE(editor->aidContactActive());
        // Touch points land on whole pixels: the turn and the length within that.
        EXPECT_NEAR(ruler->angle, 20 * kPi / 180, 0.01);
        EXPECT_NEAR(ruler->length, rulerLength, rulerLength * 0.01);
        EXPECT_EQ(page->ink.size(), welcomeInk + 1) << "the fingers write nothing";
    }
    const DraftingAid rulerMoved = *ruler;
    snap(QStringLiteral("drafting-06-ruler-turned"));

    // "分度器"; pen taps on its arc at 60 and 105 degrees: two dots and "45°".
    DraftingAid* protractor = addAid(QStringLiteral("protractor"));
    ASSERT_TRUE(protractor);
    const qint64 protractorId = protractor->id;
    EXPECT_EQ(drawnKinds(), (QStringList{QStringLiteral("ruler"), QStringLiteral("protractor")}));
    snap(QStringLiteral("drafting-07-protractor"));
    const qsizetype undoBeforeDots = editor->undoHistory().undoEntries().size();
    for (const double degrees : {60.0, 105.0}) {
        const QPointF mark = WritingAidGeometry::of(*protractor).global(
            QPointF(std::cos(-degrees * kPi / 180), std::sin(-degrees * kPi / 180)) * protractor->length);
        script.wait(600);
        script.tap(Kind::Pen, onScreen(mark));
        testing_support::drainPostedEvents();
        ASSERT_FALSE(page->ink.isEmpty());
        EXPECT_EQ(page->ink.last()->points.size(), 1) << degrees;
        EXPECT_LT(QLineF(page->ink.last()->points[0], mark).length(), 1) << "the dot sits on the arc";
    }
    EXPECT_EQ(page->ink.size(), welcomeInk + 3);
    EXPECT_EQ(editor->undoHistory().undoEntries().size(), undoBeforeDots + 2);
    ASSERT_TRUE(protractor->reference);
    EXPECT_NEAR(*protractor->reference, -kPi / 3, 1e-9);
    EXPECT_EQ(readout(), QStringLiteral("45°"));
    snap(QStringLiteral("drafting-08-protractor-45"));

    // "角度の基準を取り直す": the reference and the readout go.
    QAbstractButton* reset = barControl("writing-aid-reset");
    ASSERT_TRUE(reset && reset->isVisible());
    EXPECT_EQ(reset->toolTip(), WritingAidControls::kReset);
    click(reset);
    EXPECT_FALSE(protractor->reference);
    EXPECT_TRUE(readout().isEmpty());
    EXPECT_FALSE(reset->isVisible()) << "nothing left to reset";
    snap(QStringLiteral("drafting-09-reference-reset"));

    // "コンパス"; "開きを調整": the card "コンパスの開き" and its slider, dragged wider.
    DraftingAid* compass = addAid(QStringLiteral("compass"));
    ASSERT_TRUE(compass);
    const qint64 compassId = compass->id;
    QAbstractButton* opening = barControl("writing-aid-opening");
    ASSERT_TRUE(opening && opening->isVisible());
    EXPECT_EQ(opening->text(), WritingAidControls::kOpening);
    ASSERT_EQ(editor->canvas()->aidLayer()->handleNodes().size(), 1);
    EXPECT_EQ(editor->canvas()->aidLayer()->handleNodes().first()->key(),
              CompassHandleNode::kKeyPrefix + QString::number(compassId));
    snap(QStringLiteral("drafting-10-compass"));
    click(opening);
    NotesHapticSlider* slider = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (slider = shown<NotesHapticSlider>(CompassOpeningCard::kSliderKey)) != nullptr; }));
    auto* card = shown<CompassOpeningCard>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->label()->text(), CompassOpeningCard::openingText(compass->length));
    EXPECT_EQ(slider->value(), compass->length);
    snap(QStringLiteral("drafting-11-opening-card"));
    {
        const double before = compass->length;
        // Once the card stands still, the thumb dragged 60 pixels along the track.
        ASSERT_TRUE(standsStill(slider));
        const QPointF thumb = QPointF(slider->mapTo(&navigator, QPoint())) + slider->thumbCentre();
        script.wait(600);
        script.drag(Kind::Mouse, thumb, thumb + QPointF(60, 0), 10, 200);
        testing_support::drainPostedEvents();
        EXPECT_GT(compass->length, before);
        EXPECT_NEAR(compass->length, slider->valueAt(slider->thumbCentre().x()), 1);
        EXPECT_EQ(card->label()->text(), CompassOpeningCard::openingText(compass->length));
    }
    snap(QStringLiteral("drafting-12-opening-wider"));
    // A tap beside the page closes the card, writing nothing.
    {
        const qsizetype strokes = page->ink.size();
        tapBesideThePage();
        ASSERT_TRUE(waitUntil([&] { return !shown<CompassOpeningCard>(); }));
        EXPECT_EQ(page->ink.size(), strokes);
    }

    // A quarter turn by the draw handle at the pencil point: a kept circle, one undo step.
    {
        const qsizetype undo = editor->undoHistory().undoEntries().size();
        const QPointF needle(compass->x, compass->y);
        QList<QPointF> turn;
        for (int degrees = 0; degrees <= 90; degrees += 5)
            turn << onScreen(at(needle, compass->length, degrees * kPi / 180));
        penStroke(turn);
        ASSERT_EQ(page->ink.size(), welcomeInk + 4);
        const InkPtr circle = page->ink.last();
        EXPECT_EQ(circle->points.size(), 91);
        for (const QPointF& point : circle->points.items())
            EXPECT_NEAR(QLineF(point, needle).length(), compass->length, 1e-6);
        EXPECT_NEAR(compass->angle, kPi / 2, 0.01) << "the compass followed the pen";
        EXPECT_EQ(editor->undoHistory().undoEntries().size(), undo + 1);
    }
    snap(QStringLiteral("drafting-13-circle"));

    // The bar's delete button: the compass goes, its circle stays; the last aid is active.
    auto* remove = barControl<SelectionButton>("writing-aid-delete");
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->label(), WritingAidControls::kDelete);
    click(remove->button());
    ASSERT_EQ(page->draftingAids.size(), 2);
    EXPECT_EQ(page->draftingAids[0].id, rulerId);
    EXPECT_EQ(page->draftingAids[1].id, protractorId);
    EXPECT_EQ(editor->aids().selectedAidId(), protractorId);
    EXPECT_EQ(page->ink.size(), welcomeInk + 4);
    EXPECT_TRUE(editor->canvas()->aidLayer()->handleNodes().isEmpty());
    snap(QStringLiteral("drafting-14-compass-deleted"));

    // "筆記の設定・その他の道具": the writing tools, with "拡大筆記窓".
    menu = openAidMenu();
    ASSERT_TRUE(menu);
    click(menu->moreTools());
    WritingToolsMenu* tools = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tools = shown<WritingToolsMenu>()) != nullptr; }));
    ActionListRow* zoomRow = tools->row(QStringLiteral("writing-tools-zoom-window"));
    ASSERT_TRUE(zoomRow);
    EXPECT_EQ(zoomRow->label(), WritingToolsMenu::kZoomWindow);
    snap(QStringLiteral("drafting-15-writing-tools"));

    // "拡大筆記窓": the window over the editor and the frame on the page.
    click(zoomRow);
    WritingZoomWindow* zoom = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (zoom = editor->writingZoom().window()) && zoom->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return !shown<WritingToolsMenu>(); }));
    const QRectF region = editor->writingZoom().region();
    ASSERT_TRUE(editor->canvas()->writingFocus());
    EXPECT_EQ(editor->canvas()->writingFocus()->region(), region);
    EXPECT_EQ(zoom->width(), int(WritingZoomGeometry::windowWidth(editor->width())));
    // The page's picture comes a moment after the window opens.
    EXPECT_TRUE(waitUntil([&] { return !zoom->background().isNull(); }));
    snap(QStringLiteral("drafting-16-zoom-window"));

    // A zigzag with the pen in the strip becomes a stroke of the page inside the region.
    {
        WritingZoomStrip* strip = zoom->strip();
        const QPointF origin(strip->mapTo(&navigator, QPoint()));
        const double h = strip->height();
        QList<QPointF> zigzag;
        for (int i = 0; i <= 8; ++i)
            zigzag << origin + QPointF(60 + 40 * i, i % 2 ? 0.7 * h : 0.3 * h);
        QList<QPointF> points;
        for (qsizetype i = 1; i < zigzag.size(); ++i)
            points << line(zigzag[i - 1], zigzag[i], 4).mid(i == 1 ? 0 : 1);
        const qsizetype undo = editor->undoHistory().undoEntries().size();
        penStroke(points);
        ASSERT_EQ(page->ink.size(), welcomeInk + 5);
        const InkPtr written = page->ink.last();
        EXPECT_EQ(written->points.size(), points.size());
        for (const QPointF& point : written->points.items())
            EXPECT_TRUE(region.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(point));
        EXPECT_EQ(editor->undoHistory().undoEntries().size(), undo + 1);
        EXPECT_FALSE(editor->writingZoom().writing());
    }
    snap(QStringLiteral("drafting-17-zoom-written"));

    // "次の範囲": four fifths of the region on; "次の行": the left edge, a step down.
    click(zoom->control(WritingZoomWindow::kNext));
    EXPECT_NEAR(editor->writingZoom().region().left(), region.left() + 0.8 * region.width(), 1e-9);
    EXPECT_EQ(editor->canvas()->writingFocus()->region(), editor->writingZoom().region());
    snap(QStringLiteral("drafting-18-next-range"));
    click(zoom->control(WritingZoomWindow::kNextLine));
    EXPECT_EQ(editor->writingZoom().region().topLeft(), QPointF(0, region.top() + 0.8 * region.height()));
    snap(QStringLiteral("drafting-19-next-line"));
    click(zoom->control(WritingZoomWindow::kClose));
    ASSERT_TRUE(waitUntil([&] { return !editor->writingZoom().zoomPaneOpen(); }));
    EXPECT_FALSE(zoom->isVisible());
    EXPECT_FALSE(editor->canvas()->writingFocus());
    snap(QStringLiteral("drafting-20-zoom-closed"));

    // Closed and opened again from the notebook file: the aids where they were moved, the
    // cleared reference, the compass gone, every stroke kept.
    const qsizetype strokes = page->ink.size();
    closeRoutes();
    ASSERT_TRUE(waitUntil([&] { return navigator.routes().size() == 1; }));
    editor = nullptr;
    testing_support::waitFor(library->whenIdle());
    const NotebookPtr reread = testing_support::waitFor(store->readNotebookModel(note->id()));
    ASSERT_TRUE(reread);
    const QList<DraftingAid>& kept = reread->pages[0]->draftingAids;
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].id, rulerId);
    EXPECT_EQ(kept[0].kind, QStringLiteral("ruler"));
    EXPECT_NEAR(kept[0].x, rulerMoved.x, 1e-6);
    EXPECT_NEAR(kept[0].y, rulerMoved.y, 1e-6);
    EXPECT_NEAR(kept[0].angle, rulerMoved.angle, 1e-9);
    EXPECT_NEAR(kept[0].length, rulerMoved.length, 1e-6);
    EXPECT_EQ(kept[1].id, protractorId);
    EXPECT_EQ(kept[1].kind, QStringLiteral("protractor"));
    EXPECT_FALSE(kept[1].reference) << "the cleared reference stays cleared";
    EXPECT_EQ(reread->pages[0]->ink.size(), strokes);
    editor = openWorkspace(library, reread);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(drawnKinds(), (QStringList{QStringLiteral("ruler"), QStringLiteral("protractor")}));
    EXPECT_EQ(editor->page()->ink.size(), strokes);
    snap(QStringLiteral("drafting-21-reopened"));
}

}  // namespace
}  // namespace notes
