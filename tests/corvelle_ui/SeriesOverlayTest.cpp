/*
 * Checks an overlay that puts entry widgets above the other children of a host widget. The fixture
 * builds a fresh 400 x 300 window with a button and an attached overlay, and the tests insert
 * entries, then read clicks, stacking order, geometry and painted pixels. Entry geometry comes
 * from a layout callback that is given the host's size and media, and runs again when either
 * changes. Removal takes an entry off the list at once, but its objects are gone only after the
 * event loop has turned, so the tests turn it before checking for deletion.
 */
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/support/KitTestSupport.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace series;

namespace {

using testing_support::turnEventLoop;

// A root host with a button in its lower-left area and an overlay.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        button = new QPushButton(QStringLiteral("beneath"), window.get());
        button->setGeometry(20, 200, 120, 40);
        // The lambda captures the fixture without a context object. That holds because TearDown
        // deletes the window, and the button with it, while the fixture still exists.
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        overlay = SeriesOverlay::attach(window.get());
        window->show();
        // Clicks go through the native window, so it has to be exposed first. A failed assertion
        // here makes GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Deleting the window also deletes the button, so the raw pointers must not be used
    // afterwards. The loop turn lets deferred deletions run before the next test.
    void TearDown() override {
        window.reset();
        turnEventLoop();
    }

    // Inserts a parentless widget, which the overlay places in the window, at a fixed rectangle.
    // The layout ignores host size and media, and captures rect by value because it can run again
    // after this function has returned.
    SeriesOverlayEntry* insertOver(QRect rect, bool passThrough) {
        return overlay->insert(new QWidget, {.passThrough = passThrough,
                                             .layout = [rect](QSize, const SeriesMedia&) { return rect; }});
    }
    // The click is sent to the window, not to the button, so that Qt picks the receiving widget by
    // stacking and transparency. The point (60, 220) lies inside the button, which spans x 20 to
    // 140 and y 200 to 240.
    void clickButton() { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(60, 220)); }

    std::unique_ptr<QWidget> window;
    QPushButton* button = nullptr;
    SeriesOverlay* overlay = nullptr;
    int clicks = 0;
};

}  // namespace

using SeriesOverlayTest = Host;

TEST_F(SeriesOverlayTest, AClickThroughAPassThroughEntryReachesTheButtonBeneath) {
    // The entry spans y 180 to 260 over the full width, so it covers the click point at y = 220.
    SeriesOverlayEntry* notice = insertOver(QRect(0, 180, 400, 80), true);
    auto label = new QWidget(notice->widget());  // children of the entry pass too
    label->setGeometry(0, 0, 400, 80);
    clickButton();
    EXPECT_EQ(clicks, 1);
    // Letting clicks through must not be done by changing the button's own attributes.
    EXPECT_FALSE(button->testAttribute(Qt::WA_TransparentForMouseEvents));

    notice->remove();
    insertOver(QRect(0, 180, 400, 80), false);
    clickButton();
    EXPECT_EQ(clicks, 1);  // a solid entry takes the click
}

TEST_F(SeriesOverlayTest, EntriesStayAboveChildrenAddedLaterAndKeepTheirOrder) {
    SeriesOverlayEntry* first = insertOver(QRect(0, 0, 100, 100), false);
    SeriesOverlayEntry* second = insertOver(QRect(0, 0, 100, 100), false);
    // Inserted last, yet expected between first and second, because below names the entry it has
    // to stay under.
    SeriesOverlayEntry* beneathSecond = overlay->insert(new QWidget, {.below = second, .layout = {}});
    auto cover = new QWidget;
    // The property is set before the widget gets its parent, so it can already be read when the
    // window gains the child. A cover marked this way stays above the entries, unlike the plain
    // page.
    cover->setProperty("seriesOverlayCover", true);
    cover->setParent(window.get());
    auto page = new QWidget(window.get());  // added after the entries
    page->show();

    // Qt keeps sibling widgets in stacking order, lowest first, so a smaller index means further
    // down. This list is a copy, which is why the check after raise() reads children() again.
    const QObjectList order = window->children();
    const auto at = [&](QObject* o) { return order.indexOf(o); };
    EXPECT_LT(at(page), at(overlay->decorationLayer()));
    EXPECT_LT(at(overlay->decorationLayer()), at(first->widget()));
    EXPECT_LT(at(first->widget()), at(beneathSecond->widget()));
    EXPECT_LT(at(beneathSecond->widget()), at(second->widget()));
    EXPECT_LT(at(second->widget()), at(cover));
    EXPECT_EQ(overlay->entries(), QList<SeriesOverlayEntry*>({first, beneathSecond, second}));

    overlay->raise(first);
    EXPECT_EQ(overlay->entries().last(), first);
    EXPECT_GT(window->children().indexOf(first->widget()), window->children().indexOf(second->widget()));
}

TEST_F(SeriesOverlayTest, LayoutRunsAgainOnResizeAndMediaChange) {
    ScopeValue<SeriesMedia>* media = SeriesMedia::track(window.get());
    // The top edge is the media's top padding plus 12: 0 + 12 = 12 at first, then 30 + 12 = 42
    // once the padding is 30. The width follows the host, from 400 to 500.
    SeriesOverlayEntry* entry = overlay->insert(new QWidget, {.layout = [](QSize host, const SeriesMedia& m) {
        const int top = int(m.padding.top()) + 12;
        return QRect(0, top, host.width(), 40);
    }});
    EXPECT_EQ(entry->widget()->geometry(), QRect(0, 12, 400, 40));
    window->resize(500, 300);
    EXPECT_EQ(entry->widget()->geometry(), QRect(0, 12, 500, 40));
    EXPECT_EQ(overlay->decorationLayer()->geometry(), window->rect());
    // The current value is copied and one field changed, so the size that tracking recorded stays
    // as it is.
    SeriesMedia insetMedia = media->value();
    insetMedia.padding = QMarginsF(0, 30, 0, 0);
    media->setValue(insetMedia);
    EXPECT_EQ(entry->widget()->geometry(), QRect(0, 42, 500, 40));
    // Without a layout the entry covers the host.
    EXPECT_EQ(overlay->insert(new QWidget)->widget()->geometry(), window->rect());
}

TEST_F(SeriesOverlayTest, RemovingAnEntryOrDeletingItsWidgetTakesItOut) {
    QPointer<SeriesOverlayEntry> removed = insertOver(QRect(0, 0, 10, 10), false);
    QPointer<QWidget> removedWidget = removed->widget();
    QPointer<SeriesOverlayEntry> deleted = insertOver(QRect(0, 0, 10, 10), false);
    removed->remove();
    // The entry object can still be queried after remove(); it is destroyed later, in the loop
    // turn below.
    EXPECT_FALSE(removed->isInserted());
    // Deleting the widget directly must have the same effect as remove(): the list is empty at
    // once and the entry object goes too.
    delete deleted->widget();
    EXPECT_TRUE(overlay->entries().isEmpty());
    turnEventLoop();
    EXPECT_TRUE(removed.isNull());
    EXPECT_TRUE(removedWidget.isNull());
    EXPECT_TRUE(deleted.isNull());
}

TEST_F(SeriesOverlayTest, TheDecorationLayerPaintsBeneathEntriesAndTakesNoPointer) {
    SeriesOverlayEntry* entry = insertOver(QRect(100, 50, 100, 50), true);
    // The entry covers x 100 to 200 and y 50 to 100, and the fill grows it by 10 px on each side.
    // So (95, 45) is red although it lies outside the entry, while (50, 45) is outside the fill
    // and stays transparent.
    entry->setDecoration([](QPainter& painter, const QRect& geometry) {
        painter.fillRect(geometry.adjusted(-10, -10, 10, 10), Qt::red);  // outside the entry too
    });
    QWidget* layer = overlay->decorationLayer();
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(layer->property("seriesShadowHost").toBool());
    const QImage image = testing_support::renderToImage(layer);
    EXPECT_EQ(image.pixelColor(95, 45), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(50, 45).alpha(), 0);
}

TEST_F(SeriesOverlayTest, LookupsFindTheNearestAndTheOutermostOverlay) {
    auto inner = new QWidget(window.get());
    auto leaf = new QWidget(inner);
    EXPECT_EQ(SeriesOverlay::of(leaf), overlay);
    SeriesOverlay* innerOverlay = SeriesOverlay::attach(inner);
    // Attaching to the same widget again returns the existing overlay.
    EXPECT_EQ(SeriesOverlay::attach(inner), innerOverlay);
    EXPECT_EQ(SeriesOverlay::of(leaf), innerOverlay);
    // of() stops at the nearest overlay going up, while root() goes on to the outermost one.
    EXPECT_EQ(SeriesOverlay::root(leaf), overlay);
    SeriesOverlayEntry* entry = innerOverlay->insert(new QWidget);
    EXPECT_EQ(SeriesOverlay::of(entry->widget()), innerOverlay);
}
