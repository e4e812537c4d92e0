// The editor window holds the widgets it shows and few more: hidden cards, cells and
// layers are made when they show, and a card that closes takes its widgets with it.

#include "EditorInputFixture.h"

#include "corvelle_ui/motion/SeriesMotion.h"
#include "design/NotesBubbleSurface.h"
#include "editor/PenDock.h"

#include <QCoreApplication>

using namespace notes;

namespace {

class EditorWidgetCountTest : public notes::testing::EditorInputFixture {
protected:
    void SetUp() override {
        EditorInputFixture::SetUp();
        series::SeriesMotion::setReduced(true);
        window->resize(1280, 800);
    }
    void TearDown() override {
        series::SeriesMotion::setReduced(false);
        EditorInputFixture::TearDown();
    }

    // The widgets in the window once the controls that went have been deleted.
    qsizetype widgets() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->findChildren<QWidget*>().size();
    }
};

// The welcome notebook at 1280 x 800 makes about 160 widgets (it made 229 while every
// card, cell and layer was made up front).
constexpr qsizetype kMostWidgets = 175;

TEST_F(EditorWidgetCountTest, AnOpenedEditorHoldsFewWidgets) {
    open(welcomeNotebook(), QRect(0, 0, 1280, 800));
    EXPECT_LE(widgets(), kMostWidgets);
}

TEST_F(EditorWidgetCountTest, OpeningAndClosingThePenCardTwiceLeavesTheWidgetsAsTheyWere) {
    open(welcomeNotebook(), QRect(0, 0, 1280, 800));
    auto* dock = window->findChild<PenDock*>(QStringLiteral("editor-pen-dock"));
    ASSERT_TRUE(dock);
    ASSERT_FALSE(dock->card()) << "no card is made before one opens";
    const qsizetype before = widgets();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Tapping the current pen again opens its settings card.
        dock->select(dock->currentId());
        ASSERT_TRUE(dock->openId());
        ASSERT_TRUE(dock->card());
        EXPECT_TRUE(dock->card()->isVisible());
        EXPECT_TRUE(dock->cardContent());
        EXPECT_GT(widgets(), before);
        dock->open(std::nullopt);
        EXPECT_FALSE(dock->openId());
        EXPECT_FALSE(dock->card());
        EXPECT_EQ(widgets(), before);
    }
}

}  // namespace
