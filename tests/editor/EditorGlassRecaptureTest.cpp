// The editor's glass chrome over the page: a pen stroke recaptures and blurs again only
// the glass it was written under (or within its blur's reach), never glass elsewhere.

#include "EditorInputFixture.h"

#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"

#include <QApplication>

#include <cmath>

namespace notes::testing {
namespace {

class EditorGlassRecaptureTest : public EditorInputFixture {
protected:
    void SetUp() override {
        EditorInputFixture::SetUp();
        idle_ = scheduler().idleInterval();
        scheduler().setIdleInterval(0);
    }
    void TearDown() override {
        scheduler().setIdleInterval(idle_);
        EditorInputFixture::TearDown();
    }
    static series::BackdropScheduler& scheduler() { return series::BackdropScheduler::instance(); }

    // Every pending pass run, until the scheduler is quiet.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            testing_support::drainPostedEvents();
            QApplication::processEvents();
            scheduler().flush();
        }
    }

    // The window rects of the glass surfaces shown over the editor.
    QList<QRect> glass() const {
        QList<QRect> rects;
        for (series::SeriesBackdrop* backdrop : window->findChildren<series::SeriesBackdrop*>()) {
            QWidget* host = backdrop->host();
            if (host && host->isVisible())
                rects << QRect(host->mapTo(window.get(), QPoint()), host->size());
        }
        return rects;
    }

    // The window point of a page point.
    QPoint inWindow(QPointF pagePoint) { return canvas().mapTo(window.get(), toCanvas(pagePoint)).toPoint(); }

    int idle_ = 0;
};

TEST_F(EditorGlassRecaptureTest, AStrokeAwayFromTheGlassLeavesItAndOneUnderItRecapturesIt) {
    open(blankNotebook());
    settle();
    const QList<QRect> panels = glass();
    ASSERT_FALSE(panels.isEmpty());

    // A page point farther than any blur reaches from every glass surface, and one under
    // the lowest surface that lies over the page (the pen dock).
    std::optional<QPointF> away;
    std::optional<QPointF> under;
    const QSizeF pageSize(page()->width, page()->height);
    for (double y = 40; y < pageSize.height() - 40 && !away; y += 20) {
        for (double x = 40; x < pageSize.width() - 40 && !away; x += 20) {
            const QRect stroke = QRect(inWindow({x, y}), inWindow({x + 30, y + 10})).normalized();
            if (!window->rect().contains(stroke))
                continue;
            bool far = true;
            for (const QRect& panel : panels)
                far = far && !panel.adjusted(-200, -200, 200, 200).intersects(stroke);
            if (far)
                away = QPointF(x, y);
        }
    }
    for (double y = pageSize.height() - 10; y > 0 && !under; y -= 10) {
        for (double x = 40; x < pageSize.width() - 40 && !under; x += 20) {
            const QRect stroke = QRect(inWindow({x, y}), inWindow({x + 30, y + 10})).normalized();
            for (const QRect& panel : panels)
                if (panel.contains(stroke) && window->rect().contains(stroke))
                    under = QPointF(x, y);
        }
    }
    ASSERT_TRUE(away.has_value());
    ASSERT_TRUE(under.has_value());

    const struct {
        const char* name;
        QPointF at;
        bool recaptures;
    } cases[] = {{"away from the glass", *away, false}, {"under the glass", *under, true}};
    double ms = 1000;
    for (const auto& c : cases) {
        settle();
        const int strokes = int(page()->ink.size());
        const quint64 captures = scheduler().counters().captures;
        ms = stroke(Kind::Stylus, line(c.at, c.at + QPointF(30, 10)), ms) + 500;
        settle();
        EXPECT_EQ(int(page()->ink.size()), strokes + 1) << c.name;
        EXPECT_EQ(scheduler().counters().captures > captures, c.recaptures) << c.name;
    }
}

}  // namespace
}  // namespace notes::testing
