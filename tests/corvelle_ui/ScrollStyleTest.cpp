#include "corvelle_ui/controls/SeriesScrollStyle.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Scroll bars lie over the edge of the view: a view with more content than room keeps
// its whole width for the content, and its bar has no arrow buttons to step with.
TEST(SeriesScrollStyle, ScrollBarsLieOverTheViewAndHaveNoArrows) {
    series::SeriesScrollStyle style;
    QScrollArea area;
    area.setStyle(&style);
    area.verticalScrollBar()->setStyle(&style);
    area.setFrameShape(QFrame::NoFrame);
    auto* tall = new QLabel(QStringLiteral("内容"));
    tall->setFixedSize(200, 2000);
    area.setWidget(tall);
    area.resize(300, 400);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    EXPECT_EQ(area.viewport()->width(), 300);

    QStyleOptionSlider option;
    option.initFrom(area.verticalScrollBar());
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 1600;
    option.pageStep = 400;
    option.rect = QRect(0, 0, 10, 400);
    const QRect up = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, area.verticalScrollBar());
    EXPECT_TRUE(up.isEmpty());

    // Installing twice keeps the one style.
    series::SeriesScrollStyle::install();
    QStyle* installed = QApplication::style();
    series::SeriesScrollStyle::install();
    EXPECT_EQ(QApplication::style(), installed);
    EXPECT_NE(dynamic_cast<series::SeriesScrollStyle*>(installed), nullptr);
}

}  // namespace
