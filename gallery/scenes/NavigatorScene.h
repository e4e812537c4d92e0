#pragma once

// A scene host with the application's theme and a navigator holding one plain page: the
// navigator fills the scene, or a window of a given size in its middle.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "shell/NotesAppearance.h"

#include <QPainter>
#include <QWidget>

#include <optional>

namespace gallery {

// A page in the theme's surface colour.
class SurfaceBackdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), role(this, &series::ColorScheme::surface));
    }
};

struct NavigatorScene {
    QWidget* host = nullptr;
    QWidget* frame = nullptr;
    series::SeriesNavigator* navigator = nullptr;
};

inline NavigatorScene navigatorScene(SceneContext& scene, std::optional<QSize> frame = std::nullopt) {
    NavigatorScene s;
    s.host = new QWidget;
    s.host->resize(scene.size);
    series::SeriesTheme::install(s.host, notes::NotesAppearance::theme(scene.brightness));
    s.frame = s.host;
    if (frame) {
        s.frame = new QWidget(s.host);
        s.frame->setGeometry(QRect(QPoint((scene.size.width() - frame->width()) / 2,
                                          (scene.size.height() - frame->height()) / 2),
                                   *frame));
        series::SeriesMedia::track(s.frame);
    }
    s.navigator = new series::SeriesNavigator(s.frame);
    auto page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new SurfaceBackdrop; });
    page->settings().transitionMs = 0;
    s.navigator->push(page);
    return s;
}

}  // namespace gallery
