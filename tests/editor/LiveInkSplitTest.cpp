// What a sample of the stroke being written repaints beneath it: the committed ink
// layers it composes into the canvas's underlay.

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/canvas/RetainedLayer.h"
#include "editor/CommittedInkNode.h"
#include "editor/InkRepaintBoundary.h"
#include "editor/LiveInkLayer.h"
#include "ink/CommittedInkLayer.h"
#include "ink/InkLayerBatch.h"
#include "model/Ink.h"

#include <QImage>
#include <QRegion>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace notes;

namespace {

const QSize kPage(800, 1132);

// A page area of committed strokes and a live stroke above them. The retained rasters
// have no budget to keep between frames, so every committed layer that a frame composes
// is drawn again and counted.
struct SplitScene {
    enum class Split { Kept, MovedByEachStroke };

    series::CanvasHost host;
    std::vector<CommittedInkNode*> layers;
    InkPtr live;
    LiveInkLayer* liveLayer = nullptr;
    QImage screen{kPage, QImage::Format_ARGB32_Premultiplied};

    SplitScene(int strokes, const std::function<QPointF(int)>& origin, Split split) {
        host.resize(kPage);
        host.setBackground(Qt::white);
        QList<std::shared_ptr<NoteLayer>> items;
        for (int s = 0; s < strokes; ++s) {
            QList<QPointF> points;
            for (int k = 0; k < 8; ++k)
                points.append(origin(s) + QPointF(k * 1.5, 3 * std::sin(k * 0.7)));
            items.append(std::make_shared<Ink>(points, 0xff202020, 2, InkOptions{.z = s, .smooth = true}));
        }
        auto region = std::make_shared<InkVisibleRegion>();
        for (const InkLayerElement& element : batchInkLayers(items)) {
            const auto& batch = std::get<InkLayerBatch>(element);
            auto layer = std::make_shared<CommittedInkLayer>(batch, QSizeF(kPage), 1.0, region);
            layers.push_back(host.root()->addChild(std::make_unique<CommittedInkNode>(layer)));
        }
        if (split == Split::Kept) {
            // As the editor keeps it: a boundary with a live layer of its own above the page.
            auto* boundary = host.root()->addChild(std::make_unique<InkRepaintBoundary>(nullptr));
            boundary->addChild(std::make_unique<series::CanvasNode>())->setLive(true);
        }
        host.retainedBudget().setLimit(0);
        host.setRecordUpdates(true);
        host.render(&screen);
    }

    int composed() const {
        int count = 0;
        for (const CommittedInkNode* node : layers)
            count += node->paintCount();
        return count;
    }

    void repaintDirty() {
        QRegion dirty;
        for (const QRect& rect : host.recordedUpdates())
            dirty += rect;
        host.clearRecordedUpdates();
        if (!dirty.isEmpty())
            host.render(&screen, dirty.boundingRect().topLeft(), dirty);
    }

    // A new stroke of a few points at the place, shown once.
    void startStroke(QPointF at) {
        QList<QPointF> points;
        for (int k = 0; k < 5; ++k)
            points.append(at + QPointF(k, 0));
        live = std::make_shared<Ink>(points, 0xff203080, 3, InkOptions{.smooth = true});
        if (liveLayer)
            host.root()->takeChild(liveLayer);
        liveLayer = host.root()->addChild(std::make_unique<LiveInkLayer>(live, QSizeF(kPage)));
        repaintDirty();
    }

    // The committed layers one more sample composes.
    int sample() {
        const int before = composed();
        live->points.add(live->points.last() + QPointF(1.5, 0.5));
        liveLayer->schedule();
        repaintDirty();
        return composed() - before;
    }
};

}  // namespace

TEST(LiveInkSplit, ASampleComposesOnlyTheCommittedLayersItsTailTouches) {
    struct Case {
        const char* name;
        std::function<QPointF(int)> origin;
        SplitScene::Split split;
        int most;  // committed layers one sample may compose
    };
    // Lines of strokes, 32 to a line (one batch each, 40 lines); strokes scattered over
    // the whole page, so that every batch spans it.
    const auto lines = [](int s) { return QPointF(20 + (s % 32) * 20, 20 + (s / 32) * 27); };
    const auto scattered = [](int s) { return QPointF(20 + (s * 37) % 760, 20 + (s * 53) % 1090); };
    const Case cases[] = {
        // Each stroke moves the split: the underlay is composed again under the samples,
        // but only from the layers whose strokes lie there.
        {"lines, split moved", lines, SplitScene::Split::MovedByEachStroke, 2},
        // The editor's tree: the underlay stays from stroke to stroke.
        {"lines, split kept", lines, SplitScene::Split::Kept, 0},
        {"scattered, split kept", scattered, SplitScene::Split::Kept, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitScene scene(40 * 32, c.origin, c.split);
        ASSERT_EQ(scene.layers.size(), 40u);
        // A stroke written between two lines, after one before it elsewhere.
        scene.startStroke(QPointF(400, 900));
        scene.startStroke(QPointF(300, 500));
        int most = 0;
        for (int k = 0; k < 6; ++k)
            most = std::max(most, scene.sample());
        EXPECT_LE(most, c.most);
    }
}
