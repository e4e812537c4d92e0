// Scenes of the selection's actions: the lasso action bar over a selection of strokes in
// the editor, and the bar's variants for a selection with a memorisation cover and one
// with a locked object.

#include "gallery/GalleryScene.h"

#include "design/SelectionToolbar.h"
#include "editor/LassoActionBar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace notes;

}  // namespace

// Three bars: strokes (copy, colour, delete, turned 30°), strokes with a cover (the cover
// toggle first) and a locked object in the selection (the organise button before copy;
// colour and delete wait).
GALLERY_SCENE("editor-lasso-bar") {
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* column = new QVBoxLayout(host);
    column->setSpacing(28);
    column->setContentsMargins(60, 60, 60, 60);
    LassoBarActions actions;
    actions.toggleCovers = [] {};
    actions.organise = [] {};
    actions.copy = [] {};
    actions.recolor = [] {};
    actions.remove = [] {};
    const double degree = 3.14159265358979 / 180;
    const QList<std::pair<QString, LassoBarContent>> variants{
        {QStringLiteral("線"), {.items = true, .strokeOrShape = true, .angle = 30 * degree}},
        {QStringLiteral("暗記マーカーを含む"), {.items = true, .cover = true, .strokeOrShape = true}},
        {QStringLiteral("ロックされたオブジェクト"),
         {.items = true, .strokeOrShape = true, .locked = true, .angle = -200 * degree, .objects = true}},
    };
    for (const auto& [caption, content] : variants) {
        column->addWidget(new QLabel(caption));
        auto* bar = new LassoActionBar;
        bar->setContent(content, actions);
        const int width = int(LassoActionBar::kButton * bar->shownLabels().size());
        bar->row()->setFixedWidth(width);
        bar->setFixedSize(width, int(LassoActionBar::kHeight));
        bar->toolbar()->setGeometry(0, 0, width, int(LassoActionBar::kHeight));
        column->addWidget(bar);
    }
    column->addStretch(1);
    return host;
}
