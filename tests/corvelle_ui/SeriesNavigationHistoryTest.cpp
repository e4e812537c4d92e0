/*
 * Checks which label a back button shows for the page it leads to. The fixture registers the
 * process-wide history as an observer of the navigator, so pushes and pops made by the tests feed
 * it. Each test pushes small pages and asks the history with a widget from inside a page, or with
 * the route itself. A name given to the page comes first, then its visible plain-text title, then
 * a captured title, then the route name, and at last a generic label.
 */
#include "corvelle_ui/NavigatorFixture.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace series;

namespace {

// A page with an optional title label and a leaf widget that stands for its back button.
struct Page {
    // Not tracked, unlike the two QPointers below, which turn null when their widget is destroyed.
    SeriesRoute* route = nullptr;
    QPointer<QWidget> back;
    QPointer<QLabel> title;
};

class History : public series::testing::NavigatorFixture {
protected:
    void SetUp() override {
        // The history is one instance for the whole process, so entries left by another test are
        // dropped before routes are pushed.
        history()->clear();
        NavigatorFixture::SetUp();
        navigator->addObserver(history());
    }
    void TearDown() override {
        // The history outlives the navigator, so it is detached while the navigator still exists.
        navigator->removeObserver(history());
        NavigatorFixture::TearDown();
        history()->clear();
    }
    static SeriesNavigationHistory* history() { return SeriesNavigationHistory::instance(); }

    std::shared_ptr<Page> push(const QString& routeName, const QString& title = {}, bool titleHidden = false) {
        auto page = std::make_shared<Page>();
        // The builder shares ownership of the page, which stays alive however long the route keeps
        // the builder. It fills in `back` and `title` when it runs.
        page->route = new SeriesPageRoute([page, title, titleHidden](SeriesRoute&) {
            auto content = new QWidget;
            auto layout = new QVBoxLayout(content);
            auto bar = new QWidget(content);
            layout->addWidget(bar);
            if (!title.isEmpty()) {
                auto offstage = new QWidget(bar);
                // The label itself is not hidden in the offstage case, only its parent is, so a
                // search has to take hidden ancestors into account.
                auto label = new QLabel(title, titleHidden ? offstage : bar);
                label->setProperty("seriesRole", "title");
                if (titleHidden)
                    offstage->hide();
                page->title = label;
            }
            page->back = new QWidget(content);
            return content;
        }, routeName);
        // Without a transition the push settles at once, and the tests need no animation driver.
        // It has to be set before the push.
        page->route->settings().transitionMs = 0;
        navigator->push(page->route);
        return page;
    }
};

}  // namespace

using SeriesNavigationHistoryTest = History;

TEST_F(SeriesNavigationHistoryTest, APoppedPageIsForgottenByTheNextPush) {
    auto a = push("a", "ノート");
    auto b = push("b", "設定");
    EXPECT_EQ(history()->destination(b->back), "ノート");
    navigator->pop();
    auto c = push("c", "編集");
    // A stale entry for the popped page would give "設定" here.
    EXPECT_EQ(history()->destination(c->back), "ノート");
    EXPECT_EQ(history()->destination(a->back), "前の画面");  // the first route
}

TEST_F(SeriesNavigationHistoryTest, LabelsTakeThePageNameThenTitleThenCapturedThenRouteName) {
    auto named = push("named", "アプリバーの題");
    // Any widget inside the page identifies it; the back button serves here.
    SeriesNavigationHistory::namePage(named->back, "アプリ設定");
    auto top = push("top");
    EXPECT_EQ(history()->destination(top->back), "アプリ設定");

    history()->clear();
    auto slash = push("/library");
    auto over = push("over");
    // A route name that starts with a slash gives way to the generic label, while the plain name
    // below is shown as it is.
    EXPECT_EQ(history()->labelOf(slash->route), "前の画面");
    auto plain = push("ライブラリ");
    auto overPlain = push("x");
    EXPECT_EQ(history()->destination(overPlain->back), "ライブラリ");

    // A title that disappears later is still known by the label captured at push time.
    auto titled = push("t", "非表示のノート");
    auto above = push("above");
    titled->title->hide();
    EXPECT_EQ(history()->destination(above->back), "非表示のノート");
    (void)over, (void)plain;
}

TEST_F(SeriesNavigationHistoryTest, ATitleInAnOffstageSubtreeIsNotFound) {
    // The slash in the name keeps the route name from standing in for a title.
    auto hidden = push("/hidden", "見えない題", true);
    EXPECT_EQ(SeriesNavigationHistory::titleIn(hidden->route), QString());
    auto visible = push("/visible", "見える題");
    EXPECT_EQ(SeriesNavigationHistory::titleIn(visible->route), "見える題");
    auto top = push("top");
    EXPECT_EQ(history()->destination(top->back), "見える題");
}

TEST_F(SeriesNavigationHistoryTest, ANewFirstRouteClearsTheHistory) {
    auto a = push("a", "一");
    SeriesNavigationHistory::namePage(a->back, "名前");
    // Pops the only route, so the next push starts a new stack with a first route of its own.
    navigator->pop();
    auto fresh = push("fresh", "二");
    auto next = push("next");
    EXPECT_EQ(history()->destination(next->back), "二");
    // This widget lies in no route, so there is no page to name. The window owns and deletes it.
    SeriesNavigationHistory::namePage(new QWidget(window.get()), "outside");  // ignored
}

TEST_F(SeriesNavigationHistoryTest, OnlyTitlesHoldingPlainTextCount) {
    struct Case {
        const char* name;
        Qt::TextFormat format;
        const char* text;
        const char* expected;  // the label of the page
    };
    const Case cases[] = {
        {"plain", Qt::PlainText, "ノート", "ノート"},
        {"automatic, plain", Qt::AutoText, "ノート", "ノート"},
        {"automatic, marked up", Qt::AutoText, "<b>ノート</b>", "前の画面"},
        {"rich", Qt::RichText, "ノート", "前の画面"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = push("/page", "題");
        page->title->setTextFormat(c.format);
        page->title->setText(QString::fromUtf8(c.text));
        // The first title "題" is expected in no row, so the label must be read as it is now, not
        // as it was when the page was pushed.
        EXPECT_EQ(history()->labelOf(page->route), QString::fromUtf8(c.expected));
        navigator->pop();
        // Lets the event loop handle what the pop left pending before the next row pushes its
        // page.
        testing_support::turnEventLoop();
    }
}
