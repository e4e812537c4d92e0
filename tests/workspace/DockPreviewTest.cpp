/*
 * Checks the rectangle that shows where a dragged pane would dock, and the stacking of floating
 * dock windows. The preview tests drive a real WorkspaceDock with drag positions and look for the
 * child widget that the preview shows for them. The last test needs no drag: it inserts windows at
 * successive stages of the dock's setup and compares the overlay's entries.
 */
#include "workspace/DockPreview.h"
#include "workspace/WorkspaceDock.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <memory>

namespace notes {
namespace {

class DockPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        dock.layout(QRectF(100, 50, 1000, 800));
        host.resize(1000, 800);
    }
    QWidget* shown(const DockPreview& preview) const {
        auto* rect = preview.findChild<QWidget*>(DockPreview::kKey);
        return rect && !rect->isHidden() ? rect : nullptr;
    }
    // Declared before the host, so it is destroyed after it: the previews are children of the host
    // and were given a pointer to this dock.
    WorkspaceDock dock;
    QWidget host;
};

TEST_F(DockPreviewTest, ShowsTheProposalOfItsOwnDragOnly) {
    auto* page = new DockPreview(&dock, "page", QPointF(100, 50), &host);
    auto* coach = new DockPreview(&dock, "coach", QPointF(100, 50), &host);
    EXPECT_EQ(shown(*page), nullptr);

    dock.drag("page", QPointF(800, 300));
    QWidget* rect = shown(*page);
    ASSERT_NE(rect, nullptr);
    // The right half of the dock spans 600 to 1100; less the preview's origin of 100 that gives x
    // 500.
    EXPECT_EQ(page->shownRect(), QRectF(500, 0, 500, 800));
    EXPECT_EQ(rect->geometry(), QRect(500, 0, 500, 800));
    EXPECT_EQ(shown(*coach), nullptr) << "another party's drag";
    EXPECT_TRUE(page->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(rect->testAttribute(Qt::WA_TransparentForMouseEvents));

    page->setOrigin(QPointF(600, 50));
    // The proposal is unchanged, only the origin moved: 600 - 600 gives x 0.
    EXPECT_EQ(page->shownRect(), QRectF(0, 0, 500, 800));

    dock.cancelDrag();
    EXPECT_EQ(shown(*page), nullptr);
}

TEST_F(DockPreviewTest, PaintsTheBlueAtAQuarterOpacityWithRoundCorners) {
    auto* preview = new DockPreview(&dock, "page", QPointF(100, 50), &host);
    preview->resize(host.size());
    dock.drag("page", QPointF(200, 300));
    QWidget* rect = shown(*preview);
    ASSERT_NE(rect, nullptr);
    QImage image(rect->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // DrawChildren alone leaves out the window background, which could otherwise cover the white
    // that the corner check relies on.
    rect->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor middle = image.pixelColor(250, 400);
    const QColor blue = QColor::fromRgba(DockPreview::kColor);
    // White moves towards the blue by the opacity, channel by channel; 2 levels are left for
    // rounding.
    EXPECT_NEAR(middle.red(), 255 + (blue.red() - 255) * DockPreview::kOpacity, 2);
    EXPECT_NEAR(middle.blue(), 255 + (blue.blue() - 255) * DockPreview::kOpacity, 2);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << "rounded corner";
}

TEST(WorkspaceDockWindows, FloatingWindowsGoBelowTheChromeOfTheWorkspace) {
    QWidget root;
    QWidget workspace;
    series::SeriesOverlay* rootOverlay = series::SeriesOverlay::attach(&root);
    series::SeriesOverlay* own = series::SeriesOverlay::attach(&workspace);
    WorkspaceDock dock;

    series::SeriesOverlayEntry* loose = dock.insertWindow(new QWidget, rootOverlay);
    EXPECT_EQ(loose->overlay(), rootOverlay) << "no workspace overlay yet";

    series::SeriesOverlayEntry* chrome = own->insert(new QWidget);
    dock.setAnchorEntry(chrome);
    // Only the anchor is set so far, so the overlay has to come from the anchor's entry and not
    // from the one passed in.
    series::SeriesOverlayEntry* early = dock.insertWindow(new QWidget, rootOverlay);
    EXPECT_EQ(early->overlay(), own) << "the chrome is known before the workspace's first frame";
    dock.setOverlay(own);
    series::SeriesOverlayEntry* card = dock.insertWindow(new QWidget, rootOverlay);
    EXPECT_EQ(card->overlay(), own);
    const auto entries = own->entries();
    ASSERT_EQ(entries.size(), 3);
    // Entries run from bottom to top: each new window lands directly below the chrome and above
    // earlier windows.
    EXPECT_EQ(entries[0], early);
    EXPECT_EQ(entries[1], card);
    EXPECT_EQ(entries[2], chrome);
}

}  // namespace
}  // namespace notes
