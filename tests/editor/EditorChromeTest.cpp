// The editor's chrome overlay: its entries by mode, their places, the pass-through of
// presses outside its controls, and the derived values (panel offset, zoom capsule, pen
// dock area).

#include "EditorInputFixture.h"

#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/support/PointerScript.h"
#include "editor/ChromeLayer.h"
#include "editor/CollapsibleActionBar.h"
#include "editor/EditorChromeLayer.h"
#include "editor/TabletEditorActionBar.h"
#include "design/GlassButton.h"
#include "model/NoteText.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <map>

using namespace notes;

namespace {

class EditorChromeTest : public notes::testing::EditorInputFixture {
protected:
    EditorScreenState& openSized(QSize size, EditorScreen screen = {}) {
        window->resize(size);
        lastNote = blankNotebook();
        screen.notebook = lastNote;
        screen.library = library.get();
        editors.push_back(std::make_unique<EditorScreenState>(std::move(screen), window.get()));
        EditorScreenState& state = *editors.back();
        state.setGeometry(window->rect());
        state.show();
        return state;
    }

    static EditorChromeLayer* layerOf(EditorScreenState& editor) {
        return qobject_cast<EditorChromeLayer*>(editor.chromeState().ownChrome());
    }
};

TEST_F(EditorChromeTest, EditingShowsTheEntriesInOrderAndReadingModeOnlyTheWayBack) {
    EditorScreenState& tablet = openSized(QSize(1280, 800));
    EditorChromeLayer* layer = layerOf(tablet);
    ASSERT_TRUE(layer);
    const QStringList editing = layer->keys();
    // Stacking follows the list: the rail below the header, the header below the footer.
    EXPECT_LT(editing.indexOf(QStringLiteral("page-rail")), editing.indexOf(QStringLiteral("page-rail-handle-layer")));
    EXPECT_LT(editing.indexOf(QStringLiteral("page-rail-handle-layer")), editing.indexOf(QStringLiteral("editor-header")));
    EXPECT_TRUE(editing.contains(QStringLiteral("editor-header")));
    EXPECT_FALSE(editing.contains(QStringLiteral("busy-layer")));
    EXPECT_FALSE(editing.contains(QStringLiteral("page-selection-outside")));

    // The header row starts 8 in beside the open rail, at the top; closed, 8 in from the edge.
    QWidget* header = layer->entry(QStringLiteral("editor-header"));
    ASSERT_TRUE(header);
    ASSERT_TRUE(tablet.chromeState().railOpen());
    EXPECT_EQ(header->geometry().topLeft(), QPoint(128 + 8, 1));
    EXPECT_EQ(header->width(), 1280 - 128 - 16);
    layer->setRailWidth(0.0);
    layer->refresh();
    EXPECT_EQ(header->geometry().topLeft(), QPoint(8, 1));
    EXPECT_EQ(header->width(), 1280 - 16);
    layer->setRailWidth(std::nullopt);

    // Reading mode on a phone: only the leave-reading-mode button, top right.
    EditorScreenState& phone = openSized(QSize(400, 800));
    phone.setState([&] { phone.tools().setEditing(false); });
    EditorChromeLayer* phoneLayer = layerOf(phone);
    ASSERT_TRUE(phoneLayer);
    EXPECT_EQ(phoneLayer->keys(), QStringList{QStringLiteral("exit-reading-mode")});
    QWidget* leave = phoneLayer->entry(QStringLiteral("exit-reading-mode"));
    EXPECT_EQ(leave->geometry().right(), 400 - 1 - 1);
    EXPECT_EQ(leave->geometry().top(), 1);
    EXPECT_EQ(leave->accessibleName(), QStringLiteral("閲覧モードを終了"));
    // Its tap leaves reading mode (the action the header's own family carries out).
    phone.setState([&] { phone.tools().setEditing(true); });
    EXPECT_TRUE(phoneLayer->keys().contains(QStringLiteral("editor-header")));
}

TEST_F(EditorChromeTest, APhoneLaysOutTheHeaderBarAndTheFooterForEitherHand) {
    for (const bool left : {false, true}) {
        NotesAppearance::instance().handedness = left ? QStringLiteral("left") : QStringLiteral("right");
        EditorScreenState& editor = openSized(QSize(480, 900), EditorScreen{.onChooseSplit = [] {}});
        EXPECT_FALSE(editor.chromeState().railOpen()) << "a phone's rail starts closed";
        EditorChromeLayer* layer = layerOf(editor);
        ASSERT_TRUE(layer);
        EXPECT_FALSE(layer->keys().contains(QStringLiteral("tablet-header-wrapper")));
        // The header row: 16 in on the writing hand's side of the margin rule, 8 on the other.
        QWidget* header = layer->entry(QStringLiteral("editor-header"));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->geometry().topLeft(), left ? QPoint(8, 1) : QPoint(16, 1)) << left;
        EXPECT_EQ(header->width(), 480 - 24);
        EXPECT_FALSE(header->findChild<QWidget*>(QStringLiteral("editor-split"))) << "no split button on a phone";
        // The collapsible bar at the row's right end, 168 wide and 48 high, level with the
        // back button.
        auto* bar = header->findChild<CollapsibleActionBar*>(QStringLiteral("phone-action-bar"));
        QWidget* back = header->findChild<QWidget*>(QStringLiteral("editor-back"));
        ASSERT_TRUE(bar && back);
        EXPECT_EQ(bar->geometry(), QRect(header->width() - 168, back->geometry().center().y() - 23, 168, 48));
        EXPECT_EQ(bar->capsule()->size(), QSize(168, 48));
        // The footer: its nine shown cells (9 x 48 + 8) in the middle of the room between 16
        // and 8 from the edges, 48 high, 2 above the bottom.
        QWidget* footer = layer->entry(QStringLiteral("editor-footer"));
        ASSERT_TRUE(footer);
        EXPECT_EQ(footer->geometry(), QRect(16 + (456 - 440) / 2, 900 - 2 - 48, 440, 48)) << left;
        editors.clear();
    }
}

TEST_F(EditorChromeTest, PressesOutsideTheControlsReachTheCanvasBeneath) {
    EditorScreenState& editor = openSized(QSize(1000, 700));
    EditorChromeLayer* layer = layerOf(editor);
    ASSERT_TRUE(layer);
    QWidget* header = layer->entry(QStringLiteral("editor-header"));
    ASSERT_TRUE(header);
    // The middle of the header row is a gap: the canvas takes it.
    // (the tablet action bar takes the right half.)
    const QPoint gap = header->mapTo(window.get(), QPoint(header->width() / 4, 20));
    EXPECT_EQ(window->childAt(gap), editor.canvas());
    QWidget* middle = window->childAt(QPoint(600, 400));
    EXPECT_EQ(middle, editor.canvas()) << (middle ? middle->objectName().toStdString() : "none") << " "
                                       << (middle && middle->parentWidget() ? middle->parentWidget()->objectName().toStdString() : "");
    // The back button takes its own presses.
    auto* back = header->findChild<QWidget*>(QStringLiteral("editor-back"));
    ASSERT_TRUE(back);
    QWidget* hit = window->childAt(back->mapTo(window.get(), back->rect().center()));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit == back || back->isAncestorOf(hit));
    // The busy layer covers everything while busy.
    editor.setState([&] { editor.setBusy(true); });
    EXPECT_EQ(window->childAt(QPoint(600, 400)), layer->entry(QStringLiteral("busy-layer")));
    editor.setState([&] { editor.setBusy(false); });
    EXPECT_EQ(window->childAt(QPoint(600, 400)), editor.canvas());
}

TEST_F(EditorChromeTest, ALayerWithoutVisibleControlsTakesNoPress) {
    QWidget parent;
    parent.resize(300, 200);
    auto* below = new QWidget(&parent);
    below->setGeometry(parent.rect());
    auto* layer = new ChromeLayer(&parent);
    layer->setGeometry(parent.rect());
    auto* button = new QWidget(layer);
    button->setGeometry(10, 10, 40, 30);
    parent.show();
    EXPECT_EQ(parent.childAt(20, 20), button);
    EXPECT_EQ(parent.childAt(200, 100), below);
    button->move(100, 100);
    EXPECT_EQ(parent.childAt(20, 20), below);
    EXPECT_EQ(parent.childAt(110, 110), button);
    button->hide();
    EXPECT_EQ(parent.childAt(110, 110), below);
    // The companion layer stays directly beneath and never takes a press.
    layer->raise();
    const QObjectList& order = parent.children();
    EXPECT_EQ(order.indexOf(layer->passiveLayer()) + 1, order.indexOf(layer));
    EXPECT_EQ(layer->passiveLayer()->geometry(), layer->geometry());
}

TEST_F(EditorChromeTest, APenSampleAwayFromTheControlsLeavesTheChromeUnpainted) {
    EditorScreenState& editor = openSized(QSize(1280, 800));
    EditorChromeLayer* layer = layerOf(editor);
    ASSERT_TRUE(layer);
    QApplication::processEvents();
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } passive, controls, canvas;
    layer->passiveLayer()->installEventFilter(&passive);
    layer->installEventFilter(&controls);
    editor.canvas()->installEventFilter(&canvas);
    // The companion layer keeps to the controls' shadows and its own passive controls.
    EXPECT_FALSE(layer->passiveLayer()->mask().isEmpty());
    EXPECT_EQ(layer->passiveLayer()->mask(), series::ShadowRegistration::clippedHostArea(layer->passiveLayer()));

    // The middle of the page, as a pen sample marks it.
    const QRect sample(editor.canvas()->mapFrom(window.get(), QPoint(700, 400)), QSize(24, 24));
    editor.canvas()->repaint(sample);
    EXPECT_EQ(canvas.paints, 1);
    EXPECT_EQ(passive.paints, 0);
    EXPECT_EQ(controls.paints, 0);

    // Beside a control, in its shadow only: the shadows are drawn again over the canvas.
    const QRegion shadowsOnly =
        (layer->passiveLayer()->mask() - layer->hitArea()) & editor.canvas()->geometry().adjusted(0, 0, -2, -2);
    ASSERT_FALSE(shadowsOnly.isEmpty());
    const QPoint inShadow = layer->passiveLayer()->mapTo(window.get(), shadowsOnly.begin()->center());
    editor.canvas()->repaint(QRect(editor.canvas()->mapFrom(window.get(), inShadow), QSize(2, 2)));
    EXPECT_EQ(passive.paints, 1);
}

TEST_F(EditorChromeTest, PenDownsAndUpsRepaintAndPlaceNoChromeThatShowsNothingOfThem) {
    EditorScreenState& editor = openSized(QSize(1280, 800));
    EditorChromeLayer* layer = layerOf(editor);
    ASSERT_TRUE(layer);
    // Saved; then a first stroke, whose unsaved change rebuilds once (the save queue's own
    // mark). Only posted events run from here on (the frames), no timer: no save starts.
    testing_support::waitFor(editor.persist());
    stroke(Kind::Stylus, line(QPointF(300, 200), QPointF(500, 200)), 500);
    QCoreApplication::sendPostedEvents();
    const int builds = editor.buildCount();
    // The paints of the chrome's entries that depend on no contact, by entry.
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    std::map<QString, Counter> counters;
    for (const QString& key : {QStringLiteral("editor-footer"), QStringLiteral("page-rail"),
                               QStringLiteral("page-rail-handle-layer"), QStringLiteral("editor-header")}) {
        QWidget* entry = layer->entry(key);
        ASSERT_TRUE(entry && entry->isVisible()) << key.toStdString();
        entry->installEventFilter(&counters[key]);
        for (QWidget* child : entry->findChildren<QWidget*>())
            child->installEventFilter(&counters[key]);
    }
    const auto paints = [&] {
        QMap<QString, int> all;
        for (const auto& [key, counter] : counters)
            all[key] = counter.paints;
        return all;
    };
    const QMap<QString, int> none = paints();
    // The pen dock, moved aside: a placement would put it back.
    QWidget* dock = layer->entry(QStringLiteral("editor-pen-dock"));
    ASSERT_TRUE(dock);
    const QRect dockPlace = dock->geometry();
    dock->setGeometry(dockPlace.adjusted(0, 0, -1, -1));
    int switched = 0;
    const QPointer<TabletEditorActionBar> bar = editor.chromeState().tabletBar();
    ASSERT_TRUE(bar);
    auto* stylusOnly = bar->findChild<GlassButton*>(QStringLiteral("stylus-only-toggle"));
    ASSERT_TRUE(stylusOnly);

    for (int i = 0; i < 20; ++i) {
        const double start = 1000 + 500 * i;
        const QList<QPointF> points = line(QPointF(300, 300 + 20 * i), QPointF(500, 300 + 20 * i));
        // The header follows in the pass after each pen event.
        send(event(Kind::Stylus, Phase::Down, points.first(), start));
        QCoreApplication::sendPostedEvents();
        switched += stylusOnly->options().onPressed ? 0 : 1;
        for (qsizetype j = 1; j < points.size(); ++j)
            send(event(Kind::Stylus, Phase::Move, points[j], start + 8 * j));
        send(event(Kind::Stylus, Phase::Up, points.last(), start + 8 * points.size()));
        QCoreApplication::sendPostedEvents();
        switched += stylusOnly->options().onPressed ? 1 : 0;
    }
    ASSERT_EQ(page()->ink.size(), 21);
    EXPECT_EQ(editor.buildCount(), builds) << "pen-down and pen-up rebuild nothing";
    EXPECT_EQ(paints(), none) << "the footer, the page rail and the back button are not painted again";
    EXPECT_EQ(dock->geometry(), dockPlace.adjusted(0, 0, -1, -1)) << "the pen dock is not placed again";
    EXPECT_EQ(switched, 40) << "the header's input switches follow every pen-down and pen-up";
    editor.setState();
    EXPECT_EQ(dock->geometry(), dockPlace) << "a rebuild places it";

    // A pen changed without a rebuild shows in the dock from the next pen-down on.
    editor.tools().setPenWidth(7);
    send(event(Kind::Stylus, Phase::Down, QPointF(300, 800), 20000));
    QCoreApplication::sendPostedEvents();
    EXPECT_DOUBLE_EQ(qobject_cast<PenDock*>(dock)->fields().penWidth, 7);
    send(event(Kind::Stylus, Phase::Up, QPointF(400, 800), 20100));
}

TEST_F(EditorChromeTest, PenDownsAndUpsLeaveAHostingWorkspacesChromeAlone) {
    int refreshes = 0;
    EditorScreenState& editor =
        openSized(QSize(1000, 700), EditorScreen{.onRefreshChrome = [&] { ++refreshes; }, .hostedChrome = true});
    editor.setState();
    // The first stroke's unsaved change rebuilds once (the save queue's own mark). Only
    // posted events run from here on (the next frame among them), no timer.
    stroke(Kind::Stylus, line(QPointF(300, 200), QPointF(500, 200)), 500);
    QCoreApplication::sendPostedEvents();
    refreshes = 0;
    for (int i = 0; i < 5; ++i) {
        stroke(Kind::Stylus, line(QPointF(300, 300 + 20 * i), QPointF(500, 300 + 20 * i)), 1000 + 500 * i);
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_EQ(page()->ink.size(), 6);
    EXPECT_EQ(refreshes, 0);
    editor.setState();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(refreshes, 1) << "a rebuild refreshes it after the next frame";
}

TEST_F(EditorChromeTest, TheRailAndItsHandleSlideWithTheWidthAndMirrorForALeftHand) {
    for (const bool left : {false, true}) {
        NotesAppearance::instance().handedness = left ? QStringLiteral("left") : QStringLiteral("right");
        EditorScreenState& editor = openSized(QSize(1000, 700));
        EditorChromeLayer* layer = layerOf(editor);
        ASSERT_TRUE(layer);
        QWidget* rail = layer->entry(QStringLiteral("page-rail"));
        QWidget* handle = layer->entry(QStringLiteral("page-rail-handle-layer"));
        ASSERT_TRUE(rail && handle);
        EXPECT_EQ(rail->geometry(), left ? QRect(872, 0, 128, 700) : QRect(0, 0, 128, 700));
        // An open handle straddles the rail's inner edge (12.6 wide, 6.3 over the rail).
        EXPECT_NEAR(left ? 1000 - handle->geometry().right() - 1 : handle->geometry().left(), 121.7, 1);
        EXPECT_EQ(handle->height(), 700);
        // Half open while dragged: the rail slides in from its edge.
        editor.railDragStart();
        editor.railDragUpdate(left ? 64 : -64);
        EXPECT_EQ(rail->geometry(), left ? QRect(936, 0, 128, 700) : QRect(-64, 0, 128, 700));
        editor.railDragUpdate(left ? 64 : -64);
        EXPECT_TRUE(rail->isHidden());
        // Closed, the handle is 44 wide; only its 88-high touch area and strip take presses.
        EXPECT_EQ(handle->width(), 44);
        const QPoint aboveTouchArea = handle->mapTo(window.get(), QPoint(left ? 4 : 40, 100));
        EXPECT_EQ(window->childAt(aboveTouchArea), editor.canvas());
        QWidget* touch = window->childAt(handle->mapTo(window.get(), QPoint(22, 350)));
        EXPECT_TRUE(touch == handle || handle->isAncestorOf(touch));
        editor.railDragCancel();
        editors.clear();
    }
}

TEST_F(EditorChromeTest, AClosedRailsHandleTakesPressesOnItsTouchAreaFromTheFirstShow) {
    // A phone screen: the rail starts closed, and no later rebuild corrects the first layout.
    EditorScreenState& editor = openSized(QSize(480, 900));
    ASSERT_FALSE(editor.chromeState().railOpen());
    QWidget* handle = layerOf(editor)->entry(QStringLiteral("page-rail-handle-layer"));
    ASSERT_TRUE(handle);
    ASSERT_EQ(handle->geometry(), QRect(0, 0, 44, 900));
    QWidget* touch = window->childAt(handle->mapTo(window.get(), QPoint(22, 450)));
    EXPECT_TRUE(touch == handle || handle->isAncestorOf(touch));
    for (const QPoint beside : {QPoint(30, 150), QPoint(40, 300), QPoint(40, 800)})
        EXPECT_EQ(window->childAt(handle->mapTo(window.get(), beside)), editor.canvas()) << beside.x() << "," << beside.y();
}

TEST_F(EditorChromeTest, ThePhoneHeadersButtonsSurviveTheRebuildTheirOwnTapCauses) {
    // The phone's header bar is made again at a rebuild that changes what it shows; a tap
    // on one of its buttons rebuilds the chrome while the tap is still being handled.
    using series::testing::PointerScript;
    EditorScreenState& editor = openSized(QSize(480, 900));
    const auto tap = [](QWidget* button) {
        PointerScript script(button, PointerScript::Route::Window);
        script.tap(PointerScript::Kind::Mouse, QPointF(button->width(), button->height()) / 2);
    };
    // Scrolled to the row's end, where the hide-tools button lies.
    auto* bar = editor.findChild<CollapsibleActionBar*>(QStringLiteral("phone-action-bar"));
    ASSERT_TRUE(bar);
    QScrollBar* scroll = bar->findChild<QScrollArea*>()->horizontalScrollBar();
    scroll->setValue(scroll->maximum());
    QPointer<QWidget> hide = editor.chromeState().chromeKeys().value(QStringLiteral("phone-tools-toggle"));
    ASSERT_TRUE(hide);
    tap(hide);
    ASSERT_FALSE(editor.tools().editing());
    EXPECT_EQ(layerOf(editor)->keys(), QStringList{QStringLiteral("exit-reading-mode")});
    QWidget* leave = layerOf(editor)->entry(QStringLiteral("exit-reading-mode"));
    ASSERT_TRUE(leave);
    EXPECT_EQ(leave->geometry(), QRect(480 - 1 - 48, 1, 48, 48));
    tap(leave);
    EXPECT_TRUE(editor.tools().editing());
    QCoreApplication::processEvents();

    // A button whose tap only rebuilds: the page layout switch, twice.
    for (int i = 0; i < 2; ++i) {
        auto* again = editor.findChild<CollapsibleActionBar*>(QStringLiteral("phone-action-bar"));
        ASSERT_TRUE(again);
        again->findChild<QScrollArea*>()->horizontalScrollBar()->setValue(96);
        QPointer<QWidget> layout = editor.chromeState().chromeKeys().value(QStringLiteral("header-page-layout"));
        ASSERT_TRUE(layout);
        tap(layout);
        EXPECT_EQ(editor.viewport().twoColumns(), i == 0);
        QCoreApplication::processEvents();
    }
}

TEST_F(EditorChromeTest, TheLineDrawingPanelOffsetShowsItOnlyForTheLineToolOrAWidthSelection) {
    EditorScreenState& editor = openSized(QSize(1000, 700));
    CanvasLayout half = editor.canvas()->layout();
    half.pageScale = 0.5;
    editor.viewport().takeLayout(half, editor.viewport().pageBoxNode());
    const struct {
        Tool tool;
        bool widthSelection;
        bool laser;
        double offset;
    } cases[] = {
        {Tool::line, false, false, 12},
        {Tool::pen, true, false, 12},
        {Tool::line, false, true, -(52.0) - 12},        // 0.5 x 20 + 24 = 34, at least 52
        {Tool::marker, false, false, -(0.5 * 20 * 6 + 24) - 12},
        {Tool::pen, false, false, -(52.0) - 12},
    };
    // A width selection is a selected stroke of the layer being written.
    editor.page()->ink = {std::make_shared<Ink>(QList<QPointF>{{100, 100}, {300, 250}}, 0xFF000000, 3,
                                                InkOptions{.layerId = editor.page()->activeLayerId})};
    for (const auto& c : cases) {
        editor.tools().setTool(c.tool);
        editor.selection().select(c.widthSelection ? QSet<int>{0} : QSet<int>{}, {});
        editor.tools().setLaserOn(c.laser);
        EXPECT_DOUBLE_EQ(editor.writingWidthPanelOffset(), c.offset) << int(c.tool);
    }
    editor.tools().setLaserOn(false);
}

TEST_F(EditorChromeTest, TheZoomCapsuleMakesRoomForTextEditingOnNarrowScreensAndForThePenDock) {
    EditorScreenState& editor = openSized(QSize(1000, 700));
    ChromeMetrics m;
    m.size = QSizeF(999, 700);
    EXPECT_EQ(zoomCapsuleTop(editor, m, std::nullopt), 66);
    editor.textEdit().setEditedText(std::make_shared<NoteText>(QStringLiteral("メモ"), 0xFF000000u, 10, 10));
    EXPECT_EQ(zoomCapsuleTop(editor, m, std::nullopt), 124);
    m.size = QSizeF(1000, 700);
    EXPECT_EQ(zoomCapsuleTop(editor, m, std::nullopt), 66);
    editor.textEdit().setEditedText(nullptr);
    // A dock across the capsule's span pushes it 10 below the dock.
    EXPECT_EQ(zoomCapsuleTop(editor, m, QRectF(400, 30, 300, 60)), 100);
    EXPECT_EQ(zoomCapsuleTop(editor, m, QRectF(700, 30, 300, 60)), 66);

    // The capsule itself sits above the screen until the zoom changes.
    EditorChromeLayer* layer = layerOf(editor);
    ASSERT_TRUE(layer);
    QWidget* capsule = layer->entry(QStringLiteral("zoom-percentage"));
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->geometry(), QRect(460, -60, 80, 40));
    EXPECT_TRUE(capsule->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                capsule->parentWidget() == layer->passiveLayer());
}

TEST_F(EditorChromeTest, ThePenDockAreaKeepsClearOfTheRailAndTheHeader) {
    EditorScreenState& editor = openSized(QSize(1000, 700));
    ChromeMetrics m;
    m.size = QSizeF(1000, 700);
    m.wide = true;
    m.railWidth = 128;
    m.railOpen = true;
    const PenDockPlacement open = penDockPlacement(editor, m, 300, true);
    EXPECT_DOUBLE_EQ(open.insets.left(), 128 + 14.3);
    EXPECT_DOUBLE_EQ(open.insets.right(), 1);
    EXPECT_DOUBLE_EQ(open.insets.top(), 56);
    ASSERT_EQ(open.obstacles.size(), 2);
    // The header row lies beside the open rail (so its back button never covers a tile).
    EXPECT_EQ(open.obstacles[0], QRectF(128 + 10, 8, 144, 48));
    EXPECT_EQ(open.obstacles[1], QRectF(1000 - 10 - 300, 8, 300, 48));
    // The line tool adds the line drawing panel's place first.
    editor.tools().setTool(Tool::line);
    m.railWidth = 0;
    const PenDockPlacement line = penDockPlacement(editor, m, 300, false);
    EXPECT_DOUBLE_EQ(line.insets.left(), 18);
    ASSERT_EQ(line.obstacles.size(), 3);
    EXPECT_EQ(line.obstacles[0], QRectF(1000 - 64, 140, 52, 224 + 178));
    EXPECT_EQ(line.obstacles[1].width(), 96);
    editor.tools().setTool(Tool::pen);
}

}  // namespace
