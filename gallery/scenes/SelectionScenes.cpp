// Scenes of the lasso and the selection: a lasso being drawn, a selection of strokes and a
// turned text box with its frame, handles and rotate bar, the lasso filter menu at the
// select tool, the organise menu with its page list, and the selection toolbars with
// their drawn icons.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/EditorSceneHost.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "design/SelectionButton.h"
#include "design/SelectionIcons.h"
#include "design/SelectionToolbar.h"
#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

using namespace notes;

// Sends pointer events at page points to an editor's canvas.
void sendAt(EditorScreenState& editor, series::PointerPhase phase, QPointF at, qint64 pointer, double ms) {
    PageCanvas& canvas = *editor.canvas();
    const CanvasLayout& layout = canvas.layout();
    series::PointerEvent e;
    e.pointer = pointer;
    e.kind = series::PointerKind::Stylus;
    e.phase = phase;
    e.position = at * layout.pageScale;
    const QPointF onCanvas = canvas.viewTransform().map(layout.pageBox.topLeft() + e.position);
    e.windowPosition = canvas.mapTo(canvas.window(), onCanvas);
    e.screenPosition = canvas.mapToGlobal(onCanvas);
    e.timestamp = qint64(ms * 1000);
    e.pressure = 0.5;
    e.pressureMin = 0;
    e.pressureMax = 1;
    PagePointer page{e, layout.laidOutWidth};
    canvas.handlers().pointer(e, &page);
}

// A lasso around the middle of the page, `count` points of a wobbly loop.
QList<QPointF> loop(int count, double share = 1) {
    QList<QPointF> points;
    for (int i = 0; i <= count * share; ++i) {
        const double t = 2 * M_PI * i / count;
        const double wobble = 1 + 0.06 * std::sin(5 * t);
        points << QPointF(400 + 270 * wobble * std::cos(t + 2.6), 420 + 200 * wobble * std::sin(t + 2.6));
    }
    return points;
}

// A page with handwriting, a highlighter line and a text box turned by 12 degrees.
NotebookPtr selectionNotebook() {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("ruled")});
    auto wave = [](QPointF from, double length, double height) {
        QList<QPointF> points;
        for (int i = 0; i <= 40; ++i)
            points << from + QPointF(length * i / 40, height * std::sin(i * 0.45));
        return points;
    };
    page->ink << std::make_shared<Ink>(wave({200, 320}, 330, 12), 0xFF243C37, 3, InkOptions{.z = 1, .penStyle = QStringLiteral("pen")});
    page->ink << std::make_shared<Ink>(wave({210, 380}, 300, 9), 0xFF3E5D83, 3, InkOptions{.z = 2, .penStyle = QStringLiteral("pen")});
    page->ink << std::make_shared<Ink>(QList<QPointF>{{220, 560}, {560, 560}}, 0x80FFD54F, 18,
                                       InkOptions{.z = 3, .penStyle = QStringLiteral("marker"), .marker = true});
    page->ink << std::make_shared<Ink>(wave({150, 820}, 420, 14), 0xFF243C37, 3, InkOptions{.z = 4, .penStyle = QStringLiteral("pen")});
    page->texts << std::make_shared<NoteText>(QStringLiteral("投げ縄で選ぶ"), 0xFF243C37, 260, 430,
                                              NoteTextOptions{.z = 5, .width = 240, .height = 70,
                                                              .angle = 12 * M_PI / 180, .fontSize = 28});
    return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {page}});
}

// The editor over `notebook`; `step` runs once it is laid out.
QWidget* editorScene(gallery::SceneContext& scene, std::function<void(EditorScreenState&)> step,
                     NotebookPtr notebook = selectionNotebook()) {
    return gallery::editorScene(scene, std::move(notebook), std::move(step));
}

void lassoAll(EditorScreenState& editor, bool lift) {
    editor.chooseTool(Tool::select);
    const QList<QPointF> points = loop(160, lift ? 1 : 0.7);
    double ms = 1000;
    sendAt(editor, series::PointerPhase::Down, points.first(), 900, ms);
    for (qsizetype i = 1; i < points.size(); ++i)
        sendAt(editor, series::PointerPhase::Move, points[i], 900, ms += 8);
    if (lift)
        sendAt(editor, series::PointerPhase::Up, points.last(), 900, ms += 8);
}

}  // namespace

// The lasso while it is drawn: a solid line that has not closed yet.
GALLERY_SCENE("editor-lasso-drawing") {
    return editorScene(scene, [](EditorScreenState& editor) { lassoAll(editor, false); });
}

// Strokes, a highlighter line and a turned text box selected: the dashed closed lasso,
// the frame with its four handles and the rotate bar under it.
GALLERY_SCENE("editor-selection-frame") {
    return editorScene(scene, [](EditorScreenState& editor) { lassoAll(editor, true); });
}

// The lasso filter menu at the select tool, with "テキスト" turned off.
GALLERY_SCENE("editor-lasso-filter") {
    return editorScene(scene, [](EditorScreenState& editor) {
        editor.chooseTool(Tool::select);
        editor.selection().setLassoKind(QStringLiteral("text"), false);
        editor.chooseTool(Tool::select);
    });
}

namespace {

// Three text boxes and a stroke over three pages (the last one's layer locked).
NotebookPtr organiseNotebook() {
    auto first = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("ruled")});
    const QList<std::pair<QString, QPointF>> boxes{
        {QStringLiteral("見出し"), {180, 260}}, {QStringLiteral("要点"), {260, 400}}, {QStringLiteral("まとめ"), {210, 540}}};
    qint64 z = 1;
    for (const auto& [text, at] : boxes)
        first->texts << std::make_shared<NoteText>(text, 0xFF243C37, at.x(), at.y(),
                                                   NoteTextOptions{.z = z++, .width = 200, .height = 70, .fontSize = 28});
    QList<QPointF> points;
    for (int i = 0; i <= 40; ++i)
        points << QPointF(520 + 4 * i, 420 + 14 * std::sin(i * 0.45));
    first->ink << std::make_shared<Ink>(points, 0xFF3E5D83, 3, InkOptions{.z = z, .penStyle = QStringLiteral("pen")});
    auto second = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("ruled")});
    auto third = std::make_shared<NotePage>(NotePageOptions{
        .paper = QStringLiteral("ruled"), .drawingLayers = {DrawingLayer{"base", QStringLiteral("レイヤー1"), true, true}}});
    return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {first, second, third}});
}

void selectEverything(EditorScreenState& editor) {
    QSet<int> ink;
    for (qsizetype i = 0; i < editor.page()->ink.size(); ++i)
        ink.insert(int(i));
    QSet<NoteTextPtr> texts(editor.page()->texts.begin(), editor.page()->texts.end());
    editor.setState([&] {
        editor.selection().select(ink, texts);
        editor.selection().setSelectionRect(editor.selection().selectedBounds());
    });
}

}  // namespace

// The organise menu over three selected text boxes and a stroke: every row enabled.
GALLERY_SCENE("editor-organise-menu") {
    return editorScene(
        scene,
        [](EditorScreenState& editor) {
            selectEverything(editor);
            editor.writingObjectMenu();
        },
        organiseNotebook());
}

// The page list of a move: the current page and a page with a locked layer disabled.
GALLERY_SCENE("editor-page-target") {
    return editorScene(
        scene,
        [](EditorScreenState& editor) {
            selectEverything(editor);
            editor.sendSelectionToPageMenu(true);
        },
        organiseNotebook());
}

// The selection toolbars: the rotate bar, a bar of the four drawn actions with the angle
// capsule, the drafting-aid size, and the same buttons alone on their round surfaces.
GALLERY_SCENE("selection-toolbar") {
    auto* host = new QWidget;
    host->resize(scene.size);
    // The round surfaces' shadows, painted beneath them as the editor's chrome does.
    series::ShadowRegistration::markHost(host);
    auto* column = new QVBoxLayout(host);
    column->setSpacing(36);
    column->setContentsMargins(60, 60, 60, 60);
    auto row = [](QList<QWidget*> buttons) {
        auto* widget = new QWidget;
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (QWidget* button : buttons)
            layout->addWidget(button);
        return widget;
    };
    auto actions = [](int size, bool enabled) {
        QList<QWidget*> buttons;
        for (const char* label : {"選択範囲を削除", "選択範囲をコピー", "レイヤーを変更", "選択した線の色"})
            buttons << new SelectionButton(QString::fromUtf8(label), nullptr,
                                           enabled ? std::function<void()>([] {}) : std::function<void()>(), size);
        return buttons;
    };
    auto* rotate = new QWidget;
    rotate->setFixedSize(44, 44);
    auto* icon = new SelectionRotateIcon(rotate);
    icon->move(11, 11);
    auto line = [](QList<QWidget*> items) {
        auto* widget = new QWidget;
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(40);
        for (QWidget* item : items)
            layout->addWidget(item, 0, Qt::AlignBottom);
        layout->addStretch(1);
        return widget;
    };
    column->addWidget(line({new SelectionToolbar(rotate), new SelectionToolbar(row(actions(44, true)), QStringLiteral("45°")),
                            new SelectionToolbar(row(actions(34, true)))}));
    column->addWidget(line({new SelectionToolbar(row(actions(44, false)))}));
    column->addWidget(line({row(actions(44, true))}));
    column->addStretch(1);
    return host;
}
