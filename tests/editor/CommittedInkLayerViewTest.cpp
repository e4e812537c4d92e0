/*
 * Checks that the view takes its size from the layer it is given, draws that layer's ink, and
 * follows a change to a layer that shows nothing.
 */
#include "editor/CommittedInkLayerView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace notes;

TEST(CommittedInkLayerView, ShowsTheLayerAtItsScaleAndKeepsAnUnchangedOne) {
    auto ink = std::make_shared<Ink>(QList<QPointF>{{20, 20}, {180, 180}}, 0xFF000000, 6,
                                     InkOptions{.penStyle = "pen", .smooth = true});
    CommittedInkRetainer retainer;
    auto region = std::make_shared<InkVisibleRegion>();
    const InkLayerBatch batch{{ink}};
    CommittedInkLayerView view(retainer.retain(batch, QSizeF(200, 200), region, 2));
    EXPECT_EQ(view.size(), QSize(400, 400));
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));

    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The stroke runs along the diagonal, so page point (100, 100) lands at scale 2 on pixel (200,
    // 200) and is dark; pixel (300, 100) is page point (150, 50), well off the line, and stays
    // white.
    EXPECT_LT(qRed(image.pixel(200, 200)), 40);
    EXPECT_GT(qRed(image.pixel(300, 100)), 215);

    const auto same = retainer.retain(batch, QSizeF(200, 200), region, 2);
    view.setLayer(same);
    EXPECT_EQ(view.layer(), same);
    EXPECT_EQ(same->recordings(), 1);

    // An empty layer shows nothing.
    auto off = std::make_shared<Ink>(QList<QPointF>{{-900, -900}, {-800, -800}}, 0xFF000000, 2, InkOptions{});
    view.setLayer(retainer.retain(InkLayerBatch{{off}}, QSizeF(200, 200), region, 2));
    EXPECT_EQ(view.size(), QSize(0, 0));
}
