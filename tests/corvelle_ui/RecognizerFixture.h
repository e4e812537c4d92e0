#pragma once

#include "corvelle_ui/input/PointerArea.h"
#include "support/PointerScript.h"

#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace series::testing {

// A window with `outer` filling it and `inner` (100,100 200x200) inside, recognisers'
// timers under the test's control, and a log the recognisers' signals write to.
class RecognizerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        top = std::make_unique<QWidget>();
        top->resize(400, 400);
        outer = new QWidget(top.get());
        outer->setGeometry(0, 0, 400, 400);
        inner = new QWidget(outer);
        inner->setGeometry(100, 100, 200, 200);
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    }

    // The widgets go first: pointers still down are cancelled, and the recognisers report
    // that into the log.
    void TearDown() override { top.reset(); }

    template <typename R>
    R* add(QWidget* w, R* r) {
        PointerArea::attach(w)->addRecognizer(r);
        return r;
    }

    int count(const QString& entry) const { return int(log.count(entry)); }

    ManualGestureTimers timers;  // before any recogniser is made
    std::unique_ptr<QWidget> top;
    QWidget* outer = nullptr;
    QWidget* inner = nullptr;
    QStringList log;
};

}  // namespace series::testing
