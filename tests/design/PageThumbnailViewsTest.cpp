// The two thumbnail views: the neighbouring page's preview node paints the page live
// until its picture arrives; the cover shows a placeholder, then the picture.

#include "design/PageCover.h"
#include "design/PagePreview.h"

#include "ink/InkActivity.h"
#include "model/NotePage.h"

#include "engine/Futures.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using namespace notes;

// Encodes a solid 8 by 11 image as PNG in memory. The buffer writes straight into the returned
// array, so no file is involved and the views receive real picture bytes to decode.
QByteArray png(QColor color) {
    QImage image(8, 11, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Stands in for the program's rendering services. The scheduler holds the address of the activity,
// so the activity is declared first and destroyed last. The render function captures this object,
// so it must stay in place and outlive the view that uses it.
struct Services {
    InkActivity activity;
    PreviewScheduler scheduler{&activity};
    int renders = 0;
    bool fail = false;

    ThumbnailServices make() {
        ThumbnailServices s;
        s.activity = &activity;
        s.scheduler = &scheduler;
        s.render = [this](std::shared_ptr<const NotePage>, RenderNotePageOptions) {
            // Counts requests, failed ones included, so a test can tell one render from a repeated
            // one.
            ++renders;
            return fail ? engine::failedFuture<QByteArray>(std::runtime_error("render failed"))
                        : engine::readyFuture(png(Qt::red));
        };
        return s;
    }
};

TEST(PagePreviewNode, PaintsThePageLiveUntilItsPictureArrives) {
    Services services;
    PagePreview preview(services.make());
    preview.setInputs({.page = std::make_shared<NotePage>()}, QSizeF(100, 141), 2, false);
    // Checked before any wait, while the picture is still outstanding; the wait below then lets it
    // arrive.
    EXPECT_TRUE(preview.showsFallback());
    EXPECT_EQ(preview.requests().targetSize(), 384);
    EXPECT_TRUE(testing_support::waitUntil([&] { return !preview.showsFallback(); }));
    EXPECT_EQ(services.renders, 1);
    EXPECT_EQ(preview.pointerPolicy(), series::PointerPolicy::Ignore) << "touches pass through";
}

TEST(PageCoverView, APlaceholderThenThePictureOrTheBrokenImageIcon) {
    for (bool fail : {false, true}) {
        Services services;
        // The render function reads this flag when it is called, so it is set before the cover is
        // built.
        services.fail = fail;
        auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート"));
        PageCover cover(notebook, nullptr, true, 0, nullptr, services.make());
        EXPECT_EQ(cover.shows(), PageCover::Shows::Placeholder);
        const PageCover::Shows expected = fail ? PageCover::Shows::Broken : PageCover::Shows::Picture;
        EXPECT_TRUE(testing_support::waitUntil([&] { return cover.shows() == expected; })) << fail;
    }
}

}  // namespace
