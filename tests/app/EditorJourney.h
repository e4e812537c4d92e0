#pragma once

// What the app journeys through the editor share: the editor panes and services installed,
// a navigator showing an empty home page that opens the welcome notebook, window shots for
// a person to look at (QV_JOURNEY_SHOTS), and the header's glass buttons pressed by key.

#include "AppFixture.h"

#include "account/NotesAccount.h"
#include "app/EditorOpening.h"
#include "app/EditorServices.h"
#include "design/GlassButton.h"
#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "model/WelcomeNotebook.h"
#include "support/FakeSecureStorage.h"
#include "workspace/EditorWorkspace.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QDir>
#include <QTest>

namespace notes::testing {

class EditorJourneyFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        NotesAccount::resetForTesting();
        installEditorPanes();
        installEditorServices();
        shots = qEnvironmentVariable("QV_JOURNEY_SHOTS");
    }
    // Shows the window, 1280 × 800, on an empty home page.
    void showNavigator() {
        navigator.resize(1280, 800);
        home = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget; });
        home->settings().transitionMs = 0;
        navigator.push(home);
        navigator.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    }
    // Closes what the test opened above the home page.
    void closeRoutes() {
        for (int i = 0; i < 4 && navigator.routes().size() > 1; ++i)
            navigator.maybePop();
        testing_support::drainPostedEvents();
    }
    void TearDown() override {
        EditorWorkspace::setPaneFactory({});
        NotesAccount::resetForTesting();
        AppFixture::TearDown();
    }
    void shot(const QString& name) {
        if (shots.isEmpty())
            return;
        testing_support::drainPostedEvents();
        navigator.grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
    }
    // The notebook's workspace pushed over the library, and its editor once it shows
    // its page laid out; null when it does not.
    EditorScreenState* openWorkspace(const std::shared_ptr<Library>& library, const NotebookPtr& notebook) {
        auto* route = new series::SeriesPageRoute([library, notebook](series::SeriesRoute&) -> QWidget* {
            return new EditorWorkspace(notebook, library, 0);
        });
        route->settings().transitionMs = 0;
        navigator.push(route);
        EditorScreenState* shown = nullptr;
        testing_support::waitUntil([&] {
            auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
            shown = workspace ? qobject_cast<EditorScreenState*>(workspace->pane(QStringLiteral("note-0"))) : nullptr;
            return shown && shown->isVisible() && shown->canvas() && shown->canvas()->layout().pageScale > 0;
        });
        return shown;
    }
    // The welcome notebook's editor pane, or null.
    EditorScreenState* openWelcomeEditor() {
        (void)openNotebookEditor(home->content(), welcomeNotebook());
        auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
        return workspace ? qobject_cast<EditorScreenState*>(workspace->pane(QStringLiteral("note-0"))) : nullptr;
    }
    // The press action of the chrome's glass button under `key`, or nothing.
    static std::function<void()> chromeAction(EditorScreenState* editor, const QString& key) {
        auto* glass = qobject_cast<GlassButton*>(editor->chromeState().chromeKeys().value(key).data());
        return glass ? glass->options().onPressed : std::function<void()>();
    }

    series::SeriesNavigator navigator;
    series::SeriesPageRoute* home = nullptr;
    testing_support::FakeSecureStorage store{platform};
    QString shots;
};

}  // namespace notes::testing
