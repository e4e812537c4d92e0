#pragma once

// Scenes of the gallery. A scene builds a widget tree inside a host of the gallery's
// fixed size, with the theme (light or dark) already installed on the host:
//
//   GALLERY_SCENE("curves") {
//       auto* plot = new CurvePlot;
//       return plot;                  // the gallery lays it over the whole host
//   }
//
// Inside the body, `scene` is the SceneContext: scene.brightness, scene.size, and
// scene.driver, the animation driver; animations move only when the scene (or its
// settle step) advances the driver, so a picture can show a moment mid-animation.

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace gallery {

struct SceneContext {
    series::Brightness brightness = series::Brightness::Light;
    QSize size;
    testing_support::ManualAnimationDriver* driver = nullptr;
    // Runs after the host is shown and laid out, before the picture is taken.
    std::function<void()> settle;
};

using SceneFactory = QWidget* (*)(SceneContext& scene);

struct Scene {
    QString name;
    SceneFactory build;
};

std::vector<Scene>& scenes();

struct SceneRegistrar {
    SceneRegistrar(const char* name, SceneFactory build) { scenes().push_back({QString::fromUtf8(name), build}); }
};

// The file stem of a scene: lower case, runs of other characters made one hyphen.
QString sceneFileStem(const QString& name);

}  // namespace gallery

#define GALLERY_CONCAT_INNER(a, b) a##b
#define GALLERY_CONCAT(a, b) GALLERY_CONCAT_INNER(a, b)
#define GALLERY_SCENE(name)                                                                             \
    static QWidget* GALLERY_CONCAT(gallerySceneBuild, __LINE__)(gallery::SceneContext & scene);         \
    static const gallery::SceneRegistrar GALLERY_CONCAT(gallerySceneRegistrar, __LINE__)(                \
        name, &GALLERY_CONCAT(gallerySceneBuild, __LINE__));                                            \
    static QWidget* GALLERY_CONCAT(gallerySceneBuild, __LINE__)([[maybe_unused]] gallery::SceneContext & scene)
