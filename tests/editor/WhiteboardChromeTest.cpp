// The whiteboard's chrome: which controls show, their states and what they do.

#include "WhiteboardFixture.h"

#include "design/GlassButton.h"
#include "design/NotesHapticSlider.h"

namespace notes::testing {
namespace {

using WhiteboardChromeTest = WhiteboardFixture;

bool enabled(QWidget* control) {
    testing_support::drainPostedEvents();
    auto* button = qobject_cast<GlassButton*>(control);
    return button && bool(button->options().onPressed);
}

// A tap through the window, as the user gives it: the press runs the whole gesture path.
void tap(QWidget* control) {
    ASSERT_NE(control, nullptr);
    series::testing::PointerScript script(control, series::testing::PointerScript::Route::Window);
    script.tap(series::testing::PointerScript::Kind::Mouse, QRectF(control->rect()).center());
    testing_support::drainPostedEvents();
}

TEST_F(WhiteboardChromeTest, TheBarsShowTheirControlsAndOnlyTheOfferedOnes) {
    for (const bool offered : {false, true}) {
        WhiteboardScreen screen;
        if (offered) {
            screen.onChooseSplit = [] {};
            screen.onTogglePageSearch = [] {};
        }
        open(whiteboardNotebook(), screen);
        for (const char* label : {"戻る", "ツールを隠す", "取り消す", "やり直す", "用紙の設定", "ペン", "蛍光ペン",
                                  "消しゴム", "移動・拡大", "色"})
            EXPECT_NE(chrome()->control(QString::fromUtf8(label)), nullptr) << label;
        EXPECT_EQ(chrome()->control(u"画面分割"_qs) != nullptr, offered);
        EXPECT_EQ(chrome()->control(u"ページを検索"_qs) != nullptr, offered);
        EXPECT_EQ(chrome()->control(u"閲覧モードを終了"_qs), nullptr);
        EXPECT_EQ(chrome()->widthSlider()->width(), 110);
        EXPECT_EQ(chrome()->widthSlider()->options().minimum, 1.0);
        EXPECT_EQ(chrome()->widthSlider()->options().maximum, 20.0);
        EXPECT_EQ(chrome()->findChild<QWidget*>(u"whiteboard-title"_qs)->accessibleName(), u"ボード"_qs);
    }
}

// "ページを検索" tells the workspace where it stands, then toggles the search.
TEST_F(WhiteboardChromeTest, PageSearchTellsItsPlaceBeforeItToggles) {
    QList<QString> calls;
    std::optional<QRectF> anchor;
    WhiteboardScreen screen;
    screen.onTogglePageSearch = [&calls] { calls << u"toggle"_qs; };
    screen.onPageSearchAnchor = [&calls, &anchor](QRectF rect) {
        calls << u"anchor"_qs;
        anchor = rect;
    };
    open(whiteboardNotebook(), screen);
    QWidget* search = chrome()->control(u"ページを検索"_qs);
    tap(search);
    EXPECT_EQ(calls, (QList<QString>{u"anchor"_qs, u"toggle"_qs}));
    ASSERT_TRUE(anchor);
    EXPECT_EQ(*anchor, QRectF(search->mapTo(search->window(), QPoint()), QSizeF(search->size())));
}

// Undo and redo are enabled only with something to undo or redo, and act on the board.
TEST_F(WhiteboardChromeTest, UndoAndRedoFollowTheirLists) {
    open();
    EXPECT_FALSE(enabled(chrome()->control(u"取り消す"_qs)));
    EXPECT_FALSE(enabled(chrome()->control(u"やり直す"_qs)));
    drag({QPointF(100, 100), QPointF(200, 150)});
    EXPECT_TRUE(enabled(chrome()->control(u"取り消す"_qs)));
    tap(chrome()->control(u"取り消す"_qs));
    EXPECT_TRUE(page().ink.isEmpty());
    EXPECT_FALSE(enabled(chrome()->control(u"取り消す"_qs)));
    EXPECT_TRUE(enabled(chrome()->control(u"やり直す"_qs)));
    tap(chrome()->control(u"やり直す"_qs));
    EXPECT_EQ(page().ink.size(), 1);
}

// The tool buttons choose the tool, the slider the width; "ツールを隠す" leaves only the
// button that ends reading mode.
TEST_F(WhiteboardChromeTest, ToolsWidthAndReadingMode) {
    open();
    const struct {
        const char* label;
        BoardTool tool;
    } tools[] = {{"蛍光ペン", BoardTool::marker}, {"消しゴム", BoardTool::eraser}, {"移動・拡大", BoardTool::hand},
                 {"ペン", BoardTool::pen}};
    for (const auto& each : tools) {
        tap(chrome()->control(QString::fromUtf8(each.label)));
        EXPECT_EQ(board().boardTool, each.tool) << each.label;
        EXPECT_TRUE(qobject_cast<GlassButton*>(chrome()->control(QString::fromUtf8(each.label)))->options().primaryIcon);
    }
    chrome()->widthSlider()->changeTo(12);
    EXPECT_EQ(board().strokeWidth, 12.0);
    tap(chrome()->control(u"ツールを隠す"_qs));
    EXPECT_TRUE(board().readingMode);
    EXPECT_FALSE(chrome()->topBar()->isVisibleTo(chrome()));
    EXPECT_FALSE(chrome()->bottomBar()->isVisibleTo(chrome()));
    QWidget* exit = chrome()->control(u"閲覧モードを終了"_qs);
    ASSERT_NE(exit, nullptr);
    // At the top right, 8 below the top and 10 from the right.
    EXPECT_EQ(exit->geometry().top(), 8);
    EXPECT_EQ(exit->geometry().right() + 1, chrome()->width() - 10);
    tap(exit);
    EXPECT_FALSE(board().readingMode);
    EXPECT_TRUE(chrome()->topBar()->isVisibleTo(chrome()));
}

// The bars sit 8 from the top and the sides (the top one) and 14 above the bottom,
// centred (the bottom one); the chrome's mask lets the board take pointers elsewhere.
TEST_F(WhiteboardChromeTest, TheBarsArePlacedAndTheBoardBetweenThemTakesPointers) {
    open();
    const QRect top = chrome()->topBar()->geometry();
    EXPECT_EQ(top.topLeft(), QPoint(8, 8));
    EXPECT_EQ(top.right() + 1, 1000 - 8);
    const QRect bottom = chrome()->bottomBar()->geometry();
    EXPECT_EQ(bottom.bottom() + 1, 700 - 14);
    EXPECT_NEAR(bottom.center().x(), 500, 1);
    EXPECT_FALSE(chrome()->mask().contains(QPoint(500, 350)));
    EXPECT_TRUE(chrome()->mask().contains(top.center()));
    EXPECT_EQ(window->childAt(QPoint(500, 350)), board().canvas());
}

// Hosted, the board leaves its chrome out and asks the workspace to refresh the chrome
// it draws after each change.
TEST_F(WhiteboardChromeTest, AHostedBoardAsksForRefreshes) {
    int refreshes = 0;
    open(whiteboardNotebook(), WhiteboardScreen{.onRefreshChrome = [&] { ++refreshes; }, .hostedChrome = true});
    EXPECT_EQ(board().ownChrome(), nullptr);
    std::unique_ptr<QWidget> hosted(board().chrome(window.get(), series::SeriesMedia::of(window.get())));
    auto* layer = qobject_cast<WhiteboardChrome*>(hosted.get());
    ASSERT_NE(layer, nullptr);
    board().chooseTool(BoardTool::eraser);
    EXPECT_TRUE(testing_support::waitUntil([&] { return refreshes > 0; }));
    EXPECT_TRUE(qobject_cast<GlassButton*>(layer->control(u"消しゴム"_qs))->options().primaryIcon);
    board().setHostedChrome(false);
    EXPECT_NE(board().ownChrome(), nullptr);
}

}  // namespace
}  // namespace notes::testing
