/*
 * Checks how a marked area of a note page becomes a picture and a cut-down page for a question.
 * The path runs from a lasso or selection to a region on the page, from the region to a square
 * around it, and from the square to a pixel ratio. The render test chains these steps into
 * renderNotePage and measures the PNG that comes back. The last test builds the question page from
 * chosen strokes and texts and checks what it shares with the source page, what it copies and what
 * it leaves out.
 */
#include "coach/CoachQuestionRegion.h"
#include "documents/RenderNotePage.h"
#include "support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

using notes::coachQuestionPage;
using notes::coachQuestionPixelRatio;
using notes::coachQuestionRegion;
using notes::coachQuestionSquare;
using notes::Ink;
using notes::InkPtr;
using notes::NotePage;
using notes::NotePageOptions;
using notes::NoteText;
using notes::NoteTextPtr;

namespace {

// The stroke runs 20 right and 10 down from (x, y): stroke(120, 120) ends at (140, 130), which
// lies inside each region that the render test asks for.
InkPtr stroke(double x, double y, const QString& layer = QStringLiteral("base")) {
    return std::make_shared<Ink>(QList<QPointF>{{x, y}, {x + 20, y + 10}}, 0xFF202020, 3, notes::InkOptions{.layerId = layer});
}

}  // namespace

// The selection decides when it has an area, otherwise the bounds of the lasso do, and the result
// is cut to the page. An empty rectangle means there is nothing to ask about.
TEST(CoachQuestion, RegionSquareAndRatio) {
    // The cuts below follow from this size. A selection at (-50, 1100) of 100 by 100 keeps x from
    // 0 to 50 and y from 1100 to 1132, so 50 by 32 remain.
    const NotePage page(NotePageOptions{.width = 800, .height = 1132});
    // The bounds run from (100, 100) to (300, 400), the 200 by 300 region expected where the lasso
    // decides.
    const QList<QPointF> triangle{{100, 100}, {300, 150}, {200, 400}};
    const struct {
        const char* name;
        QList<QPointF> lasso;
        QRectF selection;
        QRectF region;
    } cases[] = {
        {"selection wins", triangle, QRectF(10, 20, 30, 40), QRectF(10, 20, 30, 40)},
        {"zero-width selection uses the lasso", triangle, QRectF(50, 50, 0, 80), QRectF(100, 100, 200, 300)},
        {"two points ask nothing", {{10, 10}, {200, 200}}, QRectF(), QRectF()},
        {"cut at the right edge", {{700, 100}, {900, 120}, {750, 300}}, QRectF(), QRectF(700, 100, 100, 200)},
        {"selection past the page is cut", {}, QRectF(-50, 1100, 100, 100), QRectF(0, 1100, 50, 32)},
        {"outside the page", {}, QRectF(900, 0, 50, 50), QRectF()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coachQuestionRegion(page, c.lasso, c.selection), c.region);
    }
    // The square keeps the centre and may reach past the page.
    EXPECT_EQ(coachQuestionSquare(QRectF(700, 100, 100, 200)), QRectF(650, 100, 200, 200));

    // The ratio aims at 2000 pixels along the longer side and stays between 2 and 8. A side of 600
    // gives 2000 / 600, 100 would give 20 and is held at 8, 1800 would give about 1.1 and is
    // raised to 2. A square without a positive side gets 2.
    const struct {
        QRectF square;
        double ratio;
    } ratios[] = {{QRectF(0, 0, 100, 100), 8},      {QRectF(0, 0, 250, 250), 8},   {QRectF(0, 0, 600, 600), 2000.0 / 600},
                  {QRectF(0, 0, 1000, 1000), 2},   {QRectF(0, 0, 1800, 1800), 2}, {QRectF(), 2},
                  {QRectF(0, 0, -5, -5), 2},       {QRectF(0, 0, 0, 400), 5}};
    for (const auto& r : ratios)
        EXPECT_DOUBLE_EQ(coachQuestionPixelRatio(r.square), r.ratio) << r.square.width();
}

TEST(CoachQuestion, RegionPicturesRenderAtTheirSizes) {
    // Large enough to hold the widest region, which ends at x = 1900.
    auto page = std::make_shared<NotePage>(NotePageOptions{.width = 2000, .height = 2000});
    page->ink.append(stroke(120, 120));
    // The expected pixels are the square's side times its ratio: 100 x 8 = 800 and 600 x 2000 /
    // 600 = 2000. The last, 1800 x 2 = 3600, is brought down to the maxDimension of 2400.
    const struct {
        QRectF region;
        int pixels;
    } cases[] = {{QRectF(100, 100, 100, 40), 800}, {QRectF(100, 100, 600, 300), 2000}, {QRectF(100, 100, 1800, 900), 2400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixels);
        const QRectF square = coachQuestionSquare(c.region);
        // The ratio comes from the square and not from the selected region, because the square is
        // what gets rendered and so sets the size of the picture.
        const QByteArray png = testing_support::waitFor(notes::renderNotePage(
            page, {.contentRegion = c.region, .maxDimension = 2400, .pixelRatio = coachQuestionPixelRatio(square), .region = square}));
        // Bytes that are no PNG give a null image of size 0 by 0, so a failed render fails the
        // size check as well.
        const QImage image = QImage::fromData(png, "PNG");
        EXPECT_EQ(image.size(), QSize(c.pixels, c.pixels));
    }
}

TEST(CoachQuestion, TheQuestionPageHoldsTheSelectionOnly) {
    // The fields carry values that differ from each other, so two swapped members would show up
    // below.
    NotePage page(NotePageOptions{
        .id = QStringLiteral("page-7"),
        .paper = QStringLiteral("lined"),
        .ruleSpacing = 24,
        .ruleWidth = 1.5,
        .ruleColor = 0xFF112233,
        .width = 600,
        .height = 900,
        .image = QByteArray("bytes"),
        .pdfPage = 3,
        .memo = QStringLiteral("メモ"),
        .drawingLayers = {{QStringLiteral("base"), QStringLiteral("レイヤー1")},
                          {QStringLiteral("top"), QStringLiteral("上"), false, true}},
    });
    // The strokes start at x = 0, 10, 20 and 30, and the last one lies on the second layer, so the
    // selection below spans both layers.
    for (int i = 0; i < 4; ++i)
        page.ink.append(stroke(10 * i, 10, i == 3 ? QStringLiteral("top") : QStringLiteral("base")));
    const NoteTextPtr first = std::make_shared<NoteText>(QStringLiteral("一"), 0xFF000000, 10, 10);
    const NoteTextPtr second = std::make_shared<NoteText>(QStringLiteral("二"), 0xFF000000, 50, 50);
    const NoteTextPtr third = std::make_shared<NoteText>(QStringLiteral("三"), 0xFF000000, 90, 90);
    page.texts = {first, second, third};
    // One comment and one drafting aid, so that the empty lists expected below prove something was
    // left out.
    page.comments.append(std::make_shared<notes::ObjectComment>(QPointF(1, 1), QStringList{}, QStringLiteral("c")));
    page.draftingAids.append(notes::DraftingAid{});

    // The page has strokes 0 to 3, so 9 and -1 are passed over and 3, 0, 2 remain. The texts are
    // handed over in reverse to show that their order comes from the page.
    const auto question = coachQuestionPage(page, {3, 9, 0, -1, 2}, {third, first});
    EXPECT_EQ(question->id, QStringLiteral("page-7"));
    EXPECT_EQ(question->paper, QStringLiteral("lined"));
    EXPECT_EQ(question->ruleSpacing, 24);
    EXPECT_EQ(question->ruleWidth, 1.5);
    EXPECT_EQ(question->ruleColor, 0xFF112233u);
    EXPECT_EQ(question->width, 600);
    EXPECT_EQ(question->height, 900);
    EXPECT_EQ(question->image, QByteArray("bytes"));
    EXPECT_EQ(question->pdfPage, 3);
    // Strokes in the order of the selection, shared; objects in page order.
    EXPECT_EQ(question->ink, (QList<InkPtr>{page.ink[3], page.ink[0], page.ink[2]}));
    // The lists hold shared pointers, so equality means the same objects and not just equal
    // contents.
    EXPECT_EQ(question->texts, (QList<NoteTextPtr>{first, third}));
    // Stops the test here if a layer is absent, since the lines below index the second one.
    ASSERT_EQ(question->drawingLayers.size(), 2);
    EXPECT_EQ(question->drawingLayers[1].toJson(), page.drawingLayers[1].toJson());
    // Layers are copies, unlike the strokes: showing the hidden layer in the question must leave
    // it hidden on the page.
    question->drawingLayers[1].visible = true;
    EXPECT_FALSE(page.drawingLayers[1].visible);
    EXPECT_TRUE(question->comments.isEmpty());
    EXPECT_TRUE(question->draftingAids.isEmpty());
    EXPECT_EQ(question->memo, QString());
    // The source page is untouched.
    EXPECT_EQ(page.ink.size(), 4);
    EXPECT_EQ(page.texts.size(), 3);
}
