#pragma once

// The launch screen shown as the home page of a navigator, as the root view puts it.

#include "AppFixture.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QPointer>
#include <QWidget>

namespace notes::testing {

class LaunchFixture : public AppFixture {
protected:
    LaunchScreen* showLaunchScreen(QSize size = QSize(800, 600)) {
        window.resize(size);
        navigator = new series::SeriesNavigator(&window);
        navigator->resize(window.size());
        auto* home = new series::SeriesPageRoute([this](series::SeriesRoute&) -> QWidget* {
            screen = new LaunchScreen();
            return screen;
        });
        home->settings().transitionMs = 0;
        navigator->push(home);
        window.show();
        return screen;
    }

    QWidget window;
    series::SeriesNavigator* navigator = nullptr;
    QPointer<LaunchScreen> screen;
};

}  // namespace notes::testing
