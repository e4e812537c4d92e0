// Scenes of charts: a page holding a chart object of every kind, drawn by the page
// painter through the installed chart painter, in the objects' own colours.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_notes/aids/NoteChartPainter.h"
#include "model/NoteText.h"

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
