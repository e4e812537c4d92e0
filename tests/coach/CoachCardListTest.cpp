// The conversation's column of cards: appended cards go below the last, dropped first cards
// leave the others where they are, and a new width or a card that changed height places
// cards again.

#include "coach/CoachCardList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using notes::CoachCardList;

namespace {

// A card whose height is its area divided by its width.
class AreaCard : public QWidget {
public:
    AreaCard(int area, QWidget* parent) : QWidget(parent), area_(area) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setArea(int area) {
        area_ = area;
        updateGeometry();
        // As a card's own layout does when its contents change.
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return area_ / std::max(1, width); }
    QSize sizeHint() const override { return QSize(100, area_ / 100); }

private:
    int area_;
};

class CoachCardListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<CoachCardList>(12);
        list->resize(300, 10);
        list->show();
        testing_support::drainPostedEvents();
    }
    AreaCard* card(int area) { return new AreaCard(area, list->strip()); }
    // Each card's top in the list and height, in order.
    QList<QPair<int, int>> placed() const {
        QList<QPair<int, int>> out;
        for (QWidget* each : list->cards())
            out.append({each->mapTo(list.get(), QPoint()).y(), each->height()});
        return out;
    }

    std::unique_ptr<CoachCardList> list;
};

TEST_F(CoachCardListTest, AppendedAndDroppedCardsLeaveTheOthersInPlace) {
    AreaCard* a = card(300 * 50);
    AreaCard* b = card(300 * 40);
    AreaCard* c = card(300 * 30);
    list->setCards({a, b, c});
    EXPECT_EQ(placed(), (QList<QPair<int, int>>{{0, 50}, {62, 40}, {114, 30}}));
    EXPECT_EQ(list->heightForWidth(300), 144);
    const QRect bAt = b->geometry();
    const QRect cAt = c->geometry();
    const int placements = list->placements();

    // The oldest dropped, one appended: only the new card is placed.
    delete a;
    AreaCard* d = card(300 * 20);
    list->setCards({b, c, d});
    EXPECT_EQ(list->placements(), placements + 1);
    EXPECT_EQ(b->geometry(), bAt);
    EXPECT_EQ(c->geometry(), cAt);
    EXPECT_EQ(placed(), (QList<QPair<int, int>>{{0, 40}, {52, 30}, {94, 20}}));
    EXPECT_EQ(list->heightForWidth(300), 114);
    EXPECT_FALSE(d->isHidden());

    // Nothing changed: nothing placed.
    list->setCards({b, c, d});
    EXPECT_EQ(list->placements(), placements + 1);
}

TEST_F(CoachCardListTest, ANewWidthOrAChangedCardPlacesCardsAgain) {
    AreaCard* a = card(300 * 50);
    AreaCard* b = card(300 * 40);
    AreaCard* c = card(300 * 30);
    list->setCards({a, b, c});
    delete a;
    list->setCards({b, c});

    // A new width: every card at its height for it, from the top again.
    list->resize(150, 10);
    EXPECT_EQ(placed(), (QList<QPair<int, int>>{{0, 80}, {92, 60}}));
    EXPECT_EQ(b->width(), 150);
    EXPECT_EQ(list->heightForWidth(150), 152);

    // A card that grew moves the ones below it once its request is handled.
    AreaCard* d = card(150 * 10);
    list->setCards({b, c, d});
    const QRect bAt = b->geometry();
    c->setArea(150 * 90);
    testing_support::drainPostedEvents();
    EXPECT_EQ(b->geometry(), bAt);
    EXPECT_EQ(placed(), (QList<QPair<int, int>>{{0, 80}, {92, 90}, {194, 10}}));
    EXPECT_EQ(list->heightForWidth(150), 204);
    // Another width asked for is measured there without moving anything.
    EXPECT_EQ(list->heightForWidth(300), 40 + 12 + 45 + 12 + 5);
    EXPECT_EQ(placed(), (QList<QPair<int, int>>{{0, 80}, {92, 90}, {194, 10}}));
}

TEST_F(CoachCardListTest, AnotherOrderIsPlacedFromTheTop) {
    AreaCard* a = card(300 * 10);
    AreaCard* b = card(300 * 20);
    AreaCard* c = card(300 * 30);
    list->setCards({a, b, c});
    delete a;
    list->setCards({b, c});
    ASSERT_EQ(placed().first().first, 0);
    // The first card stays but the second goes: not a dropped beginning.
    list->setCards({b, card(300 * 5)});
    EXPECT_EQ(placed(), (QList<QPair<int, int>>{{0, 20}, {32, 5}}));
    list->setCards({c, b});
    EXPECT_EQ(placed(), (QList<QPair<int, int>>{{0, 30}, {42, 20}}));
    list->setCards({});
    EXPECT_EQ(list->heightForWidth(300), 0);
}

}  // namespace
