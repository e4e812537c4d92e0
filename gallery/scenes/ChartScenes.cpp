// Scenes of charts: a page holding a chart object of every kind, drawn by the page
// painter through the installed chart painter, in the objects' own colours; the chart
// editor over a page, with its defaults and with a refused value.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_notes/aids/ChartEditor.h"
#include "corvelle_notes/aids/NoteChartPainter.h"
#include "model/NoteText.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QApplication>
#include <QLineEdit>
#include <boost/json.hpp>

namespace {

namespace json = boost::json;

notes::NoteTextPtr chartObject(const char* kind, double x, double y, quint32 color, bool withNegative) {
    json::array rows{json::array{"国語", 30}, json::array{"数学", 45}, json::array{"英語", 20}, json::array{"理科", 12.5}};
    if (withNegative)
        rows.push_back(json::array{"社会", -8});
    notes::NoteTextOptions options;
    options.chart = notes::JsonMap(json::object{{"kind", kind}, {"title", "学習記録"}, {"rows", std::move(rows)}});
    options.width = 360;
    options.height = 240;
    return std::make_shared<notes::NoteText>(QString(), color, x, y, std::move(options));
}

}  // namespace

GALLERY_SCENE("charts of every kind") {
    notes::installNoteChartPainter();
    auto page = std::make_shared<notes::NotePage>(notes::NotePageOptions{.paper = "plain", .width = 1600, .height = 860});
    const char* kinds[] = {"table", "bar", "horizontal", "line", "area", "pie", "donut"};
    const quint32 colors[] = {0xFF2F6F68, 0xFF3D5A98, 0xFF8C4A2F, 0xFF2F6F68, 0xFF6A4C93, 0xFF2F6F68, 0xFFB5485D};
    for (int i = 0; i < 7; ++i) {
        const bool pie = i >= 5;
        page->texts.append(chartObject(kinds[i], 30 + (i % 4) * 390, 40 + (i / 4) * 400, colors[i], !pie));
    }
    return new gallery::PageView(page, scene.brightness == series::Brightness::Dark);
}

namespace {

// A page with a chart object under the chart editor, centred in the tool popover; with
// `withError` a letter in the second value and a refused placing.
QWidget* chartEditorScene(gallery::SceneContext& scene, bool withError) {
    notes::installNoteChartPainter();
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* navigator = new series::SeriesNavigator(host);
    auto page = std::make_shared<notes::NotePage>(notes::NotePageOptions{.paper = "grid", .width = 800, .height = 1132});
    page->texts.append(chartObject("bar", 120, 160, 0xFF2F6F68, false));
    auto* view = new gallery::PageView(page, scene.brightness == series::Brightness::Dark);
    auto* route = new series::SeriesPageRoute([view](series::SeriesRoute&) { return view; });
    route->settings().transitionMs = 0;
    navigator->push(route);
    scene.settle = [&scene, host, navigator, view, withError] {
        navigator->setGeometry(host->rect());
        QApplication::processEvents();
        (void)notes::showChartEditor(view, std::nullopt);
        scene.driver->advanceBy(300);
        if (withError) {
            if (auto* editor = host->findChild<notes::ChartEditor*>()) {
                editor->valueField(1)->setText(QStringLiteral("45a"));
                editor->place();
            }
        }
        QApplication::processEvents();
        gallery::settleGlass();
    };
    return host;
}

}  // namespace

GALLERY_SCENE("chart editor") { return chartEditorScene(scene, false); }

GALLERY_SCENE("chart editor error") { return chartEditorScene(scene, true); }
