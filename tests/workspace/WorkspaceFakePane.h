/*
 * Lets workspace tests run without a real editor. FakePanes registers itself as the pane factory,
 * so the panes a workspace asks for come out as FakePane widgets that log the calls made on them
 * and can be found by pane id. Create it before the workspace and keep it while panes are still
 * being built.
 */
#pragma once

// A stand-in editor for workspace tests: it records what the workspace asks of it and
// answers prepareToClose as the test scripts it.

#include "engine/Futures.h"
#include "workspace/EditorWorkspace.h"
#include "workspace/WorkspacePane.h"

#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QWidget>
#include <memory>
#include <optional>

namespace notes::testing_workspace {

class FakePane : public QWidget, public WorkspacePane {
public:
    // The body runs after the member defaults, so a pane with hosted chrome starts with its rail
    // closed despite the default of true.
    FakePane(QWidget* parent, WorkspacePaneOptions paneOptions) : QWidget(parent), options(std::move(paneOptions)) {
        hosted = options.hostedChrome;
        railOpen = !hosted;
    }

    QWidget* widget() const override { return const_cast<FakePane*>(this); }
    NotebookPtr notebook() const override { return options.notebook; }
    int index() const override { return page; }
    void changePage(int index) override {
        page = index;
        pageChanges << index;
    }
    // With no scripted answer the future stays open until the test finishes `pending`; another
    // such call replaces that promise.
    QFuture<bool> prepareToClose(bool saveWithoutPrompt) override {
        ++asked;
        automatic = saveWithoutPrompt;
        if (answer)
            return engine::readyFuture(*answer);
        pending = engine::startedPromise<bool>();
        return pending->future();
    }
    // The unchecked cast relies on the other pane also coming from this fake.
    void useToolsFrom(WorkspacePane& other) override {
        ++toolsTaken;
        tool = static_cast<FakePane&>(other).tool;
    }
    void makeLastActive() override { ++madeActive; }
    void refreshSharedPage() override { ++refreshed; }
    void closeRailForSplit() override {
        ++railsClosed;
        railOpen = false;
    }
    bool pageRailOpen() const override { return railOpen; }
    // A closed rail has no bounds, even when the test has set some.
    std::optional<QRectF> openPageRailBounds() const override { return railOpen ? railBounds : std::nullopt; }
    bool writing() const override { return true; }
    QWidget* chrome(QWidget* parent, const series::SeriesMedia& media) override {
        ++chromeBuilt;
        chromeMedia = media;
        auto* container = new QWidget(parent);
        container->setObjectName(QStringLiteral("chrome-of-") + options.id);
        auto* control = new QWidget(container);
        control->setObjectName(QStringLiteral("chrome-control"));
        // Hit tests rely on this place: (30, 30) lies within it.
        control->setGeometry(20, 20, 60, 40);
        return container;
    }
    void setHostedChrome(bool value) override { hosted = value; }

    WorkspacePaneOptions options;
    // Reads `options`, so it must stay declared after it.
    int page = options.initialPage;
    QList<int> pageChanges;
    // Answered at once when set; else the future waits for `pending`.
    std::optional<bool> answer = true;
    std::shared_ptr<QPromise<bool>> pending;
    int asked = 0;
    bool automatic = false;
    QString tool = QStringLiteral("pen");
    int toolsTaken = 0;
    int madeActive = 0;
    int refreshed = 0;
    int railsClosed = 0;
    bool railOpen = true;
    std::optional<QRectF> railBounds;
    int chromeBuilt = 0;
    series::SeriesMedia chromeMedia;
    bool hosted = false;
};

// Installs a factory of fake panes for the life of the object, keeping them by pane id.
class FakePanes {
public:
    FakePanes() {
        EditorWorkspace::setPaneFactory([this](QWidget* parent, const WorkspacePaneOptions& options) -> WorkspacePane* {
            auto* pane = new FakePane(parent, options);
            // contains() tells a scripted nullopt, which means wait, from no script at all, which
            // keeps the default true.
            if (answers.contains(options.id))
                pane->answer = answers.value(options.id);
            panes[options.id] = pane;
            return pane;
        });
    }
    // The factory captures this object, so it must not outlive it.
    ~FakePanes() { EditorWorkspace::setPaneFactory({}); }
    FakePane* operator[](const QString& id) const { return panes.value(id); }

    // A replaced pane's id leads to its successor; a destroyed pane reads as null.
    QHash<QString, QPointer<FakePane>> panes;
    // Scripted answers of prepareToClose by pane id (std::nullopt: wait).
    QHash<QString, std::optional<bool>> answers;
};

}  // namespace notes::testing_workspace
