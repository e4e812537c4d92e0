#pragma once

#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/support/KitTestSupport.h"

#include <QSize>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace series::testing {

// A shown window of the given size with a navigator filling it. The window goes first on
// tear-down, then the event loop turns so that what it posted (deletions, results) is
// delivered inside the test.
class NavigatorFixture : public ::testing::Test {
protected:
    explicit NavigatorFixture(QSize size = QSize(400, 300)) : m_size(size) {}

    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(m_size);
        navigator = new SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        testing_support::turnEventLoop();
    }

    std::unique_ptr<QWidget> window;
    SeriesNavigator* navigator = nullptr;

private:
    QSize m_size;
};

// The navigator watched by the navigation history, which is empty before and after.
class HistoryNavigatorFixture : public NavigatorFixture {
protected:
    using NavigatorFixture::NavigatorFixture;

    void SetUp() override {
        SeriesNavigationHistory::instance()->clear();
        NavigatorFixture::SetUp();
        navigator->addObserver(SeriesNavigationHistory::instance());
    }
    void TearDown() override {
        navigator->removeObserver(SeriesNavigationHistory::instance());
        NavigatorFixture::TearDown();
        SeriesNavigationHistory::instance()->clear();
    }

    // The capsule of an open destination menu, or null.
    QWidget* capsule() const {
        SeriesRoute* top = navigator->top();
        return top && top->content() && top->content()->objectName() == "series-destination-capsule" ? top->content()
                                                                                                    : nullptr;
    }
};

}  // namespace series::testing
