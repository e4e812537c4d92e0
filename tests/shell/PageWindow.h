#pragma once

// A shown window with a navigator holding one page at rest, for tests of what opens
// sheets over a screen (the introduction, the hand setup). The window goes first on
// tear-down, then the event loop turns so that what it queued is delivered.

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace testing_support {

struct PageWindow {
    std::unique_ptr<QWidget> window;
    series::SeriesNavigator* navigator = nullptr;
    QPointer<QWidget> pageContent;

    // Shows the window; the driver steps the page route in.
    void show(QSize size, ManualAnimationDriver& driver) {
        window = std::make_unique<QWidget>();
        window->resize(size);
        navigator = new series::SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        auto page = new series::SeriesPageRoute([this](series::SeriesRoute&) { return pageContent = new QWidget; });
        page->settings().transitionMs = 0;
        navigator->push(page);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        driver.advanceBy(1);
    }
    void close() {
        window.reset();
        turnEventLoop();
    }
    // Lets queued results land and the animations run for `ms`.
    static void settle(ManualAnimationDriver& driver, int ms = 600) {
        turnEventLoop();
        driver.advanceInSteps(ms);
        turnEventLoop();
    }
};

}  // namespace testing_support
