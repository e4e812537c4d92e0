#include "corvelle_notes/design/ContinuousPageVisibility.h"

#include <gtest/gtest.h>

using notes::continuousPageVisibility;

namespace {

const QSizeF kA4(800, 1132);

TEST(ContinuousPageVisibility, OneColumnTable) {
    const QList<QSizeF> three{kA4, kA4, kA4};
    struct Case {
        const char* what;
        int current;
        QList<QSizeF> sizes;
        QTransform view;
        QSizeF viewport;
        double fit;
        QList<int> pages;
    };
    const Case cases[] = {
        // Band -600..1200; centres -276, 300, 876 with half height 283.
        {"three A4 pages at fit 0.5", 1, three, QTransform(), {400, 600}, 0.5, {0, 1, 2}},
        // Band -150..300: page 0 -559..7 and page 1 17..583 reach it, page 2 (593..) does not.
        {"zoomed four times", 1, three, QTransform::fromScale(4, 4), {400, 600}, 0.5, {0, 1}},
        {"a singular transform gives the current index", 1, three, QTransform::fromScale(0, 0), {400, 600}, 0.5, {1}},
        {"height 0 gives nothing", 1, three, QTransform(), {400, 0}, 0.5, {}},
        {"width 0 gives nothing", 1, three, QTransform(), {0, 600}, 0.5, {}},
        {"fit scale 0 gives nothing", 1, three, QTransform(), {400, 600}, 0, {}},
        {"no pages give nothing", 0, {}, QTransform(), {400, 600}, 0.5, {}},
        // Ten pages, current 5: band -600..1200; page 3 ends at -569 (touching counts), page 7
        // starts at 1169, pages 2 and 8 lie beyond.
        {"far pages are left out", 5, QList<QSizeF>(10, kA4), QTransform(), {400, 600}, 0.5, {3, 4, 5, 6, 7}},
        // Scrolled down by one page pitch (576): the band moves with the view.
        {"panned to the next page", 1, three, QTransform::fromTranslate(0, -576), {400, 600}, 0.5, {0, 1, 2}},
        {"panned far below", 1, three, QTransform::fromTranslate(0, -1200), {400, 600}, 0.5, {2}},
        // Mixed heights: a short page 0 (half of A4) sits nearer: centre 300 - (566 + 1132) * 0.25 - 10.
        {"pages of several heights", 1, {{800, 566}, kA4, kA4}, QTransform::fromScale(4, 4), {400, 600}, 0.5, {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(continuousPageVisibility(false, c.current, c.sizes, c.view, c.viewport, c.fit), c.pages) << c.what;
}

TEST(ContinuousPageVisibility, TwoColumnsShareTheRowCentre) {
    const QList<QSizeF> six(6, kA4);
    // Current 3 (row 1) at c0 = 300; row pitch 10 + 566 = 576; rows 0 and 2 at -276 and 876.
    EXPECT_EQ(continuousPageVisibility(true, 3, six, QTransform(), {400, 600}, 0.5), (QList<int>{0, 1, 2, 3, 4, 5}));
    // Zoomed four times: band -150..300 holds rows 0 (-559..7) and 1 (17..583).
    EXPECT_EQ(continuousPageVisibility(true, 3, six, QTransform::fromScale(4, 4), {400, 600}, 0.5),
              (QList<int>{0, 1, 2, 3}));
    // Every row is as tall as the tallest page: short pages of row 0 reach down to 7 (by
    // their own height they would end at -201, outside the band -150..300).
    QList<QSizeF> mixed{{800, 300}, {800, 300}, {800, 300}, kA4};
    EXPECT_EQ(continuousPageVisibility(true, 2, mixed, QTransform::fromScale(4, 4), {400, 600}, 0.5),
              (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(continuousPageVisibility(true, 3, six, QTransform::fromTranslate(0, -1200), {400, 600}, 0.5),
              (QList<int>{4, 5}));
}

TEST(ContinuousPageVisibility, AStaleCurrentIndexDoesNotReadPastTheList) {
    const QList<QSizeF> three{kA4, kA4, kA4};
    EXPECT_EQ(continuousPageVisibility(false, 7, three, QTransform::fromScale(4, 4), {400, 600}, 0.5), (QList<int>{1, 2}));
    EXPECT_EQ(continuousPageVisibility(false, -2, three, QTransform::fromScale(4, 4), {400, 600}, 0.5),
              (QList<int>{0}));
}

}  // namespace
