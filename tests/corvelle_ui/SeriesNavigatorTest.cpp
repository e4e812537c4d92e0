/*
 * Drives a navigator through pushes, pops, removals and replacements and checks its stack,
 * results, focus, visibility and stacking order. Most routes come from small factories that set
 * the transition times to zero, so a push or pop settles within the call. Results are different:
 * they arrive through futures only after the event loop turns, hence the turnEventLoop() calls
 * before they are read. Tests about transitions keep the default durations and move a manual
 * clock. The window and navigator come from the fixture.
 */
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRouteHost.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include "corvelle_ui/NavigatorFixture.h"
#include "corvelle_ui/motion/RouteAnimation.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace series;

namespace {

using testing_support::turnEventLoop;

// Works on its own copy, so the caller's settings stay as they were. With both times at zero no
// test has to wait for a transition.
RouteSettings instant(RouteSettings settings) {
    settings.transitionMs = 0;
    settings.reverseTransitionMs = 0;
    return settings;
}

// A route whose content is a plain widget with the given object name.
SeriesRoute* plainRoute(const QString& name, RouteSettings settings = instant({})) {
    // The name argument wins over a name already in the settings. The observer log and several
    // checks identify routes by it.
    settings.name = name;
    return new SeriesRoute(settings, [name](SeriesRoute&) {
        auto content = new QWidget;
        content->setObjectName(name);
        return content;
    });
}

SeriesRoute* pageRoute(const QString& name) {
    auto route = new SeriesPageRoute([name](SeriesRoute&) {
        auto content = new QWidget;
        content->setObjectName(name);
        return content;
    }, name);
    // The constructor fills in the page defaults; only the two times are replaced, and this has to
    // happen before the push.
    route->settings() = instant(route->settings());
    return route;
}

SeriesRoute* modalRoute(const QString& name, bool dismissible = true) {
    RouteSettings settings = SeriesDialogRoute::defaultSettings();
    settings.barrierDismissible = dismissible;
    settings.barrierColor = QColor(0, 0, 0, 36);
    settings.keepsDurationWhenReduced = false;
    auto route = new SeriesPopupRoute([name](SeriesRoute&) {
        auto content = new QWidget;
        content->setObjectName(name);
        content->setFixedSize(100, 60);
        return content;
    }, instant(settings));
    // The content covers x 20 to 119 and y 20 to 79. A click at (50, 40) therefore hits it, while
    // (300, 250) falls on the barrier.
    route->setLayoutDelegate([](const QRect&, QWidget*) { return QRect(20, 20, 100, 60); });
    return route;
}

using Window = series::testing::NavigatorFixture;

// Writes one line per notification, so a test can compare the whole sequence at once. The second
// route is the one beneath for a push, the new top for a pop or removal, and the old route for a
// replacement.
struct Log : SeriesNavigatorObserver {
    QStringList lines;
    // The neighbour is null when the first route is pushed, and "-" stands for it.
    static QString nameOf(SeriesRoute* route) { return route ? route->settings().name : QStringLiteral("-"); }
    void didPush(SeriesRoute* r, SeriesRoute* p) override { lines << "push " + nameOf(r) + " over " + nameOf(p); }
    void didPop(SeriesRoute* r, SeriesRoute* p) override { lines << "pop " + nameOf(r) + " to " + nameOf(p); }
    void didRemove(SeriesRoute* r, SeriesRoute* p) override { lines << "remove " + nameOf(r) + " top " + nameOf(p); }
    void didReplace(SeriesRoute* r, SeriesRoute* p) override { lines << "replace " + nameOf(p) + " by " + nameOf(r); }
};

}  // namespace

using SeriesNavigatorTest = Window;

TEST_F(SeriesNavigatorTest, ResultsArriveOnlyAfterTheEventLoopTurns) {
    navigator->push(plainRoute("home"));
    QFuture<QVariant> chosen = navigator->push(plainRoute("a"));
    QFuture<QVariant> dismissed = navigator->push(plainRoute("b"));
    QFuture<std::optional<QString>> typed = navigator->pushFor<QString>(plainRoute("c"));
    QFuture<std::optional<QString>> emptyChoice = navigator->pushFor<QString>(plainRoute("d"));

    // An empty string is still a valid QVariant, unlike the argument-free pop() below. The typed
    // future must therefore hold an empty string rather than no value.
    navigator->pop(QString());  // d: a chosen empty value
    navigator->pop(QStringLiteral("kept"));  // c
    navigator->pop();  // b: dismissed
    navigator->pop(42);  // a
    // The routes have already left the stack, but no result is delivered from inside pop(), so a
    // caller's continuation cannot run in the middle of it.
    EXPECT_FALSE(chosen.isFinished());
    EXPECT_FALSE(dismissed.isFinished());
    EXPECT_FALSE(typed.isFinished());
    EXPECT_EQ(navigator->routes().size(), 1);

    turnEventLoop();
    // An ASSERT, because result() on an unfinished future would block the test for good.
    ASSERT_TRUE(chosen.isFinished());
    EXPECT_EQ(chosen.result(), QVariant(42));
    ASSERT_TRUE(dismissed.isFinished());
    EXPECT_FALSE(dismissed.result().isValid());
    ASSERT_TRUE(typed.isFinished());
    EXPECT_EQ(typed.result(), std::optional<QString>(QStringLiteral("kept")));
    ASSERT_TRUE(emptyChoice.isFinished());
    EXPECT_EQ(emptyChoice.result(), std::optional<QString>(QString()));
}

TEST_F(SeriesNavigatorTest, AContinuationThatPopsAgainSeesAFinishedPop) {
    navigator->push(plainRoute("home"));
    QFuture<QVariant> first = navigator->push(plainRoute("a"));
    QFuture<QVariant> second = navigator->push(plainRoute("b"));
    // Stays -1 if the continuation does not run at all.
    int routesSeen = -1;
    QPointer<SeriesNavigator> guard(navigator);
    engine::whenDone(second, guard, [&](QFuture<QVariant>) {
        // By now "b" is fully gone and two routes are left, so the pop below takes "a" and
        // resolves the first future with 7.
        routesSeen = int(navigator->routes().size());
        navigator->pop(7);
    });
    navigator->pop();
    // This one call has to carry both deliveries: the result of "b", and that of "a", which the
    // continuation pops meanwhile.
    turnEventLoop();
    EXPECT_EQ(routesSeen, 2);
    ASSERT_TRUE(first.isFinished());
    EXPECT_EQ(first.result(), QVariant(7));
    EXPECT_EQ(navigator->routes().size(), 1);
}

TEST_F(SeriesNavigatorTest, ARouteDestroyedUnresolvedEndsWithNothing) {
    navigator->push(plainRoute("home"));
    SeriesRoute* route = plainRoute("a");
    QFuture<QVariant> result = navigator->push(route);
    // Deletes the route behind the navigator's back, without a pop. The navigator still has to
    // drop it from its stack.
    delete route;
    EXPECT_EQ(navigator->routes().size(), 1);
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    // The future ends normally with an invalid QVariant. A cancelled one would have no result to
    // read.
    EXPECT_FALSE(result.isCanceled());
    EXPECT_FALSE(result.result().isValid());

    // And the routes of a navigator that dies.
    QFuture<QVariant> orphan = navigator->push(plainRoute("b"));
    // Destroys the navigator along with the window, so the member must not be used after this
    // line.
    window.reset();
    turnEventLoop();
    ASSERT_TRUE(orphan.isFinished());
    EXPECT_FALSE(orphan.isCanceled());
    EXPECT_FALSE(orphan.result().isValid());
}

TEST_F(SeriesNavigatorTest, RemoveRouteEndsWithNothingAtOnce) {
    navigator->push(plainRoute("home"));
    SeriesRoute* middle = plainRoute("middle");
    QFuture<QVariant> result = navigator->push(middle);
    navigator->push(plainRoute("top"));
    // Taken before the removal, so the pointer can show that the host is destroyed by the time the
    // event loop has turned.
    QPointer<QWidget> host = middle->host();
    navigator->removeRoute(middle);
    EXPECT_EQ(navigator->routes().size(), 2);
    EXPECT_EQ(navigator->top()->settings().name, "top");
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().isValid());
    EXPECT_TRUE(host.isNull());
}

TEST_F(SeriesNavigatorTest, PopRouteNeverPopsAnotherRoute) {
    navigator->push(plainRoute("home"));
    SeriesRoute* lower = plainRoute("lower");
    QFuture<QVariant> lowerResult = navigator->push(lower);
    QFuture<QVariant> upperResult = navigator->push(plainRoute("upper"));
    // The route lies beneath "upper", which must neither be popped in its place nor receive its
    // result.
    EXPECT_TRUE(navigator->popRoute(lower, 5));
    // The second value is dropped: the route is no longer in the stack, and its future still ends
    // with 5.
    EXPECT_FALSE(navigator->popRoute(lower, 6));  // already gone
    turnEventLoop();
    EXPECT_EQ(lowerResult.result(), QVariant(5));
    EXPECT_FALSE(upperResult.isFinished());
    EXPECT_EQ(navigator->top()->settings().name, "upper");
}

TEST_F(SeriesNavigatorTest, BackTakesLocalHistoryThenAsksTheGuard) {
    navigator->push(plainRoute("home"));
    SeriesRoute* route = plainRoute("page");
    QFuture<QVariant> result = navigator->push(route);
    QStringList log;
    route->addLocalHistoryEntry([&] { log << "first entry"; });
    route->addLocalHistoryEntry([&] { log << "second entry"; });
    bool allow = false;
    // Both lambdas read their variables by reference, so setting `allow` later changes the guard's
    // answer without installing a new one.
    route->setPopGuard([&] { log << "guard"; return allow; }, [&] { log << "refused"; });

    // True means the back action was used up, not that a route was popped. The two entries are
    // taken newest first, and the guard is not asked while there are any.
    EXPECT_TRUE(navigator->maybePop());
    EXPECT_TRUE(navigator->maybePop());
    EXPECT_EQ(log, QStringList({"second entry", "first entry"}));
    // A refused pop counts as handled too; otherwise the platform would act on the back action as
    // well.
    EXPECT_TRUE(navigator->maybePop());
    EXPECT_EQ(log, QStringList({"second entry", "first entry", "guard", "refused"}));
    EXPECT_EQ(navigator->top(), route);

    allow = true;
    EXPECT_TRUE(navigator->maybePop());
    EXPECT_EQ(navigator->routes().size(), 1);
    // A lone route with nothing to take back leaves the back action to the platform.
    EXPECT_FALSE(navigator->maybePop());
    turnEventLoop();
    EXPECT_FALSE(result.result().isValid());
}

TEST_F(SeriesNavigatorTest, PopTakesALocalHistoryEntryFirst) {
    SeriesRoute* route = plainRoute("page");
    navigator->push(route);
    int removed = 0;
    LocalHistoryEntry* kept = route->addLocalHistoryEntry([&] { ++removed; });
    // If this removal ran the callback, the count at the end would be 2.
    route->removeLocalHistoryEntry(kept);  // closed by other means: silently
    route->addLocalHistoryEntry([&] { ++removed; });
    // Even a plain pop() takes the remaining entry instead of the route, so the page stays on top.
    navigator->pop();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(navigator->top(), route);
}

TEST_F(SeriesNavigatorTest, ANestedNavigatorPopsBeforeItsOuterRoute) {
    navigator->push(plainRoute("home"));
    // Tracked, because the nested navigator is destroyed with the sheet's content.
    QPointer<SeriesNavigator> nested;
    RouteSettings sheetSettings;
    sheetSettings.name = "sheet";
    auto sheet = new SeriesRoute(instant(sheetSettings), [&](SeriesRoute& route) {
        auto content = new QWidget;
        nested = new SeriesNavigator(content);
        nested->resize(200, 200);
        // Makes the outer navigator offer a back action to the nested one before it pops the
        // sheet.
        route.setBackDelegate(nested);
        return content;
    });
    QFuture<QVariant> sheetResult = navigator->push(sheet);
    nested->push(plainRoute("settings root"));
    QFuture<QVariant> pageResult = nested->push(plainRoute("settings page"));

    EXPECT_TRUE(navigator->maybePop());
    EXPECT_EQ(nested->routes().size(), 1);
    EXPECT_EQ(navigator->top(), sheet);

    // The nested navigator is down to its root page and has nothing to take back, so this time the
    // sheet itself goes.
    EXPECT_TRUE(navigator->maybePop());
    EXPECT_EQ(navigator->routes().size(), 1);
    turnEventLoop();
    EXPECT_TRUE(pageResult.isFinished());
    EXPECT_TRUE(sheetResult.isFinished());
    // The nested navigator may already be destroyed here; the outer one, which is its own root,
    // then stands in.
    EXPECT_EQ(SeriesNavigator::root(nested ? nested.data() : navigator), navigator);
}

TEST_F(SeriesNavigatorTest, ObserversSeeEveryChangeBeforeTheTransition) {
    Log log;
    navigator->addObserver(&log);
    SeriesRoute* a = plainRoute("A");
    navigator->push(a);
    SeriesRoute* b = plainRoute("B");
    navigator->push(b);
    navigator->pop();
    SeriesRoute* c = plainRoute("C");
    navigator->push(c);
    SeriesRoute* d = plainRoute("D");
    navigator->replace(c, d);
    navigator->removeRoute(d);
    // The log is a local object and the navigator outlives it, so it has to be removed before the
    // test ends.
    navigator->removeObserver(&log);
    EXPECT_EQ(log.lines, QStringList({"push A over -", "push B over A", "pop B to A", "push C over A",
                                      "replace C by D", "remove D top A"}));
}

TEST_F(SeriesNavigatorTest, LookupsFindTheRouteAndTheNavigatorOfContent) {
    SeriesRoute* route = plainRoute("page");
    navigator->push(route);
    QWidget* content = route->content();
    ASSERT_NE(content, nullptr);
    // A plain child widget, to show that the lookups climb the parent chain and work from anywhere
    // inside the content.
    auto leaf = new QWidget(content);
    EXPECT_EQ(SeriesRoute::of(leaf), route);
    EXPECT_EQ(SeriesNavigator::of(leaf), navigator);
    EXPECT_EQ(content->parentWidget(), route->host());
    EXPECT_TRUE(route->host()->property("seriesBackdropStratum").toBool());
    EXPECT_TRUE(route->host()->property("seriesShadowHost").toBool());
    EXPECT_EQ(route->host()->geometry(), navigator->rect());
    EXPECT_TRUE(route->isCurrent());
    SeriesRoute* above = plainRoute("above");
    navigator->push(above);
    // Current means on top; active means still in the stack. A covered route is the second but not
    // the first.
    EXPECT_FALSE(route->isCurrent());
    EXPECT_TRUE(route->isActive());
    navigator->pop();
    // The route is read right after its pop, before the event loop turns, so pop() must not delete
    // it on the spot.
    EXPECT_FALSE(above->isActive());
}

TEST_F(SeriesNavigatorTest, CoveredOpaquePagesAreHiddenAndShownBeforeAPop) {
    SeriesRoute* home = pageRoute("home");
    navigator->push(home);
    SeriesRoute* popup = modalRoute("popup");
    navigator->push(popup);
    EXPECT_TRUE(home->host()->isVisible());  // a popup covers nothing
    navigator->pop();
    SeriesRoute* editor = pageRoute("editor");
    navigator->push(editor);
    // The editor's transition takes no time, so the covered page is hidden as soon as push()
    // returns.
    EXPECT_FALSE(home->host()->isVisible());
    EXPECT_TRUE(editor->host()->isVisible());
    navigator->pop();
    EXPECT_TRUE(home->host()->isVisible());
}

TEST_F(SeriesNavigatorTest, ABarrierClickDismissesOnlyADismissibleRoute) {
    navigator->push(pageRoute("home"));
    QFuture<QVariant> fixed = navigator->push(modalRoute("fixed", false));
    // The click goes to the window's native handle, so Qt's own hit testing picks the widget that
    // receives it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_EQ(navigator->routes().size(), 2);
    // Clears away the route that a click cannot dismiss, so that the second half starts from the
    // page alone.
    navigator->removeRoute(navigator->top());

    SeriesRoute* route = modalRoute("menu");
    QFuture<QVariant> result = navigator->push(route);
    EXPECT_EQ(route->host()->accessibleName(), "Dismiss");
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(50, 40));  // on the content
    EXPECT_EQ(navigator->routes().size(), 2);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(300, 250));  // on the barrier
    EXPECT_EQ(navigator->routes().size(), 1);
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().isValid());
}

TEST_F(SeriesNavigatorTest, AClickOutsideAPassThroughPopupReachesThePageBeneath) {
    int clicks = 0;
    auto home = new SeriesPageRoute([&](SeriesRoute&) {
        auto page = new QWidget;
        auto button = new QPushButton(QStringLiteral("beneath"), page);
        // Covers x 250 to 349 and y 200 to 239. The click at (300, 220) is thus on the button and
        // outside the popup's content.
        button->setGeometry(250, 200, 100, 40);
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        return page;
    });
    home->settings() = instant(home->settings());
    navigator->push(home);
    // The cast holds because modalRoute() creates a SeriesPopupRoute whatever its return type
    // says.
    auto bubble = static_cast<SeriesPopupRoute*>(modalRoute("bubble"));
    bubble->setPassThroughOutside(true);
    navigator->push(bubble);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(300, 220));
    EXPECT_EQ(clicks, 1);
    // The popup is dismissible by default, yet a click that passes through must not close it.
    EXPECT_EQ(navigator->top(), bubble);
}

TEST_F(SeriesNavigatorTest, EscapeDismissesOnlyDismissibleModalRoutes) {
    navigator->push(pageRoute("home"));
    navigator->push(pageRoute("editor"));
    // Pushing a page has to put the focus somewhere, or key presses would have no widget to go to.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_EQ(navigator->routes().size(), 2);

    navigator->push(modalRoute("fixed", false));
    // Looked up again, because the push moved the focus into the new route.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(navigator->routes().size(), 3);
    navigator->removeRoute(navigator->top());

    navigator->push(modalRoute("menu"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(navigator->routes().size(), 2);
}

TEST_F(SeriesNavigatorTest, FocusStaysInsideTheTopRouteAndReturnsOnPop) {
    window->activateWindow();
    // Focus is only reported for an active window, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QPointer<QLineEdit> below;
    auto home = new SeriesPageRoute([&](SeriesRoute&) {
        auto page = new QWidget;
        auto layout = new QVBoxLayout(page);
        below = new QLineEdit(page);
        layout->addWidget(below);
        layout->addWidget(new QLineEdit(page));
        return page;
    });
    home->settings() = instant(home->settings());
    navigator->push(home);
    below->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), below);

    QList<QLineEdit*> fields;
    auto dialog = new SeriesDialogRoute([&](SeriesRoute&) {
        auto frame = new QWidget;
        auto layout = new QVBoxLayout(frame);
        for (int i = 0; i < 3; ++i) {
            fields << new QLineEdit(frame);
            layout->addWidget(fields.last());
        }
        return frame;
    }, instant(SeriesDialogRoute::defaultSettings()));
    navigator->push(dialog);
    EXPECT_EQ(QApplication::focusWidget(), fields[0]);
    QStringList visited;
    // Six tabs go twice round the three fields. If the focus escaped to the page beneath,
    // indexOf() would return -1 and the list would show it.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QString::number(fields.indexOf(static_cast<QLineEdit*>(QApplication::focusWidget())));
    }
    EXPECT_EQ(visited, QStringList({"1", "2", "0", "1", "2", "0"}));
    // The last tab left the focus on the first field, so going backwards has to wrap round to the
    // last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), fields[2]);

    navigator->pop();
    EXPECT_EQ(QApplication::focusWidget(), below);
}

TEST_F(SeriesNavigatorTest, AnOverlayEntryStaysAboveARoutePushedAfterIt) {
    navigator->push(pageRoute("home"));
    auto notice = new QWidget;
    // The notice covers x 10 to 89 and y 10 to 39, so it overlaps the sheet's content, which
    // starts at (20, 20).
    SeriesOverlayEntry* entry = navigator->overlay()->insert(notice, {.layout = [](QSize, const SeriesMedia&) {
        return QRect(10, 10, 80, 30);
    }});
    ASSERT_NE(entry, nullptr);
    SeriesRoute* sheet = modalRoute("sheet");
    navigator->push(sheet);
    // Qt keeps sibling widgets in stacking order in this list, so a higher index lies further up.
    const QObjectList children = navigator->children();
    const auto indexOf = [&](QObject* o) { return children.indexOf(o); };
    EXPECT_GT(indexOf(notice), indexOf(sheet->host()));
    EXPECT_GT(indexOf(navigator->overlay()->decorationLayer()), indexOf(sheet->host()));
    // Both the notice and the sheet cover this point, and the notice has to win the hit test.
    EXPECT_EQ(window->childAt(QPoint(20, 20)), notice);
}

TEST_F(SeriesNavigatorTest, TheHostGoesAfterTheExitTransitionWhileTheResultComesAtPopTime) {
    testing_support::ManualAnimationDriver driver;
    navigator->push(pageRoute("home"));
    auto sheet = new SeriesBottomSheetRoute([](SeriesRoute&) { return new QWidget; });
    sheet->setTopGap(100);
    QFuture<QVariant> result = navigator->push(sheet);
    // The navigator is 400 x 300. A top gap of 100 leaves the lower 200 rows for the sheet.
    const QRect rest(0, 100, 400, 200);
    driver.advanceBy(125);
    // Partway through the entry the sheet is still below its resting place.
    EXPECT_GT(sheet->content()->y(), rest.y());
    driver.advanceBy(200);
    EXPECT_EQ(sheet->content()->geometry(), rest);
    EXPECT_EQ(sheet->animation()->status(), RouteAnimation::Status::Completed);

    QPointer<QWidget> host = sheet->host();
    QPointer<QWidget> content = sheet->content();
    navigator->pop(3);
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), QVariant(3));
    ASSERT_FALSE(host.isNull());
    // The result is already there while the host stays on screen for the exit transition.
    EXPECT_TRUE(host->isVisible());
    driver.advanceBy(100);
    turnEventLoop();
    ASSERT_FALSE(host.isNull());
    EXPECT_GT(content->y(), rest.y());  // sliding out
    driver.advanceBy(150);
    // The exit is over after 250 ms in all, but the host is only sure to be gone once the event
    // loop has turned.
    turnEventLoop();
    EXPECT_TRUE(host.isNull());
    EXPECT_TRUE(content.isNull());
}

TEST_F(SeriesNavigatorTest, ReducedMotionPushesAndPopsInstantly) {
    testing_support::ManualAnimationDriver driver;
    testing_support::ReducedMotionScope reduced;
    // Built without instant(), so it is the reduced motion setting alone that makes these routes
    // settle at once. The clock stands still until the dialog is pushed.
    SeriesRoute* home = new SeriesPageRoute([](SeriesRoute&) { return new QWidget; });
    navigator->push(home);
    SeriesRoute* editor = new SeriesPageRoute([](SeriesRoute&) { return new QWidget; });
    navigator->push(editor);
    EXPECT_EQ(editor->progress(), 1.0);
    EXPECT_EQ(editor->content()->geometry(), navigator->rect());
    EXPECT_FALSE(home->host()->isVisible());

    auto sheet = new SeriesBottomSheetRoute([](SeriesRoute&) { return new QWidget; });
    navigator->push(sheet);
    EXPECT_EQ(sheet->progress(), 1.0);
    // No top gap is set here, so the sheet at rest fills the navigator.
    EXPECT_EQ(sheet->content()->geometry(), navigator->rect());
    QPointer<QWidget> host = sheet->host();
    navigator->pop();
    turnEventLoop();
    EXPECT_TRUE(host.isNull());

    // A dialog shows at rest at once; only its barrier still fades.
    auto dialog = new SeriesDialogRoute([](SeriesRoute&) { return new QWidget; });
    navigator->push(dialog);
    EXPECT_EQ(dialog->content()->geometry(), navigator->rect());
    // Progress also drives the barrier's fade, so it is still below 1 although the content is in
    // place.
    EXPECT_LT(dialog->progress(), 1.0);
    driver.advanceBy(320);
    EXPECT_EQ(dialog->progress(), 1.0);
}

TEST_F(SeriesNavigatorTest, ThePageBeneathFollowsTheRouteAboveThroughItsSecondaryProgress) {
    testing_support::ManualAnimationDriver driver;
    SeriesRoute* home = pageRoute("home");
    navigator->push(home);
    // Keeps its default transition, unlike the home page, so there is a halfway state to look at.
    SeriesRoute* next = new SeriesPageRoute([](SeriesRoute&) { return new QWidget; });
    navigator->push(next);
    driver.advanceBy(150);
    // The page beneath takes over the progress of the route above, which lets both move in step.
    EXPECT_DOUBLE_EQ(home->secondaryProgress(), next->progress());
    EXPECT_GT(home->secondaryProgress(), 0.0);
    EXPECT_TRUE(home->host()->isVisible());  // covered only once the transition is over
    driver.advanceBy(200);
    EXPECT_EQ(home->secondaryProgress(), 1.0);
    EXPECT_FALSE(home->host()->isVisible());
    navigator->pop();
    EXPECT_TRUE(home->host()->isVisible());  // shown before the pop transition
    driver.advanceBy(400);
    // Once the page above has left, nothing covers home and its secondary progress is back at
    // zero.
    EXPECT_EQ(home->secondaryProgress(), 0.0);
}

TEST_F(SeriesNavigatorTest, FocusReturnsIntoACoveredPageAfterThePageAboveIsPopped) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QPointer<QLineEdit> field;
    auto home = new SeriesPageRoute([&](SeriesRoute&) {
        auto page = new QWidget;
        field = new QLineEdit(page);
        return page;
    });
    home->settings() = instant(home->settings());
    navigator->push(home);
    field->setFocus();
    navigator->push(pageRoute("editor"));
    // Makes sure the page was really hidden. A hidden widget cannot hold the focus, so the pop has
    // to show the page for the field to get it back.
    ASSERT_FALSE(home->host()->isVisible());
    navigator->pop();
    EXPECT_EQ(QApplication::focusWidget(), field);
}
