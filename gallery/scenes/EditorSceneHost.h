#pragma once

// The host of the scenes that show the editor itself: an editor over a notebook on a
// navigator, with a step run once it is laid out and the glass settled after it.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "editor/EditorScreenState.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace gallery {

struct EditorSceneOptions {
    // Runs after the step has had its animations, for what lands later (decoded photos).
    std::function<void(notes::EditorScreenState&)> afterStep{};
    // A window of this size centred in the scene (a phone), instead of the whole scene.
    std::optional<QSize> window{};
};

inline QWidget* editorScene(SceneContext& scene, notes::NotebookPtr notebook,
                            std::function<void(notes::EditorScreenState&)> step, EditorSceneOptions options = {}) {
    auto* host = new QWidget;
    host->resize(scene.size);
    QWidget* frame = host;
    if (options.window) {
        frame = new QWidget(host);
        frame->setGeometry(QRect(QPoint((host->width() - options.window->width()) / 2,
                                        (host->height() - options.window->height()) / 2),
                                 *options.window));
    }
    series::SeriesMedia::track(frame);
    auto* navigator = new series::SeriesNavigator(frame);
    auto editor = std::make_shared<QPointer<notes::EditorScreenState>>();
    auto* page = new series::SeriesPageRoute([notebook, editor](series::SeriesRoute&) -> QWidget* {
        auto* made = new notes::EditorScreenState(notes::EditorScreen{.notebook = notebook});
        *editor = made;
        return made;
    });
    page->settings().transitionMs = 0;
    navigator->push(page);
    scene.settle = [frame, navigator, editor, step, after = options.afterStep, driver = scene.driver] {
        navigator->setGeometry(frame->rect());
        notes::EditorScreenState* shown = *editor;
        if (!shown)
            return;
        shown->setState();
        driver->advanceBy(600);
        step(*shown);
        driver->advanceBy(600);
        if (after) {
            after(*shown);
            driver->advanceBy(600);
        }
        settleGlass();
        driver->advanceBy(600);
        settleGlass();
    };
    return host;
}

}  // namespace gallery
