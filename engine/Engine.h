#pragma once

#include "engine/EngineProject.h"
#include "engine/Messenger.h"
#include "engine/PluginRegistrar.h"

#include <QFuture>
#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace engine {

class RootView;

// Runs the application library: loads it from the project's data folder, calls its
// entry point, which builds the application's view into the root view, and carries
// platform messages. One engine per window; the current one is reachable process-wide.
class QV_ENGINE_API Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(EngineProject project, QObject* parent = nullptr);
    ~Engine() override;

    // Loads the application and calls its entry point. False when the library is
    // missing, does not load or lacks the entry point.
    bool run();
    bool isRunning() const { return running_; }
    QString lastError() const { return lastError_; }

    const EngineProject& project() const { return project_; }
    const std::vector<std::string>& entrypointArguments() const { return project_.entrypointArguments(); }
    QString assetsPath() const { return project_.assetsPath(); }

    Messenger& messenger() { return messenger_; }

    // The root view the application builds into; set by the view controller.
    RootView* view() const;
    void setView(RootView* view);

    // The registrar under a plug-in's name; fetching it records the registration.
    PluginRegistrar* registrarForPlugin(const QString& pluginName);
    QStringList registeredPlugins() const { return registrationOrder_; }

    // The application's answer to a request to close the window or quit: true lets the
    // program end. The hook may take its time (questions, writes still running); without
    // a hook every request is granted at once.
    using CloseHook = std::function<QFuture<bool>()>;
    void setCloseHook(CloseHook hook);
    bool hasCloseHook() const { return bool(closeHook_); }
    // Asks the hook; while one request runs, later ones share its answer.
    QFuture<bool> requestClose();

    // Calls the callback once, after the next frame has been produced.
    void setNextFrameCallback(std::function<void()> callback);
    // Produces a frame now: lays the view out and renders it.
    void forceRedraw();
    void reloadSystemFonts();

    // The running engine, for the application side.
    static Engine* current();

private:
    void renderFrame();

    EngineProject project_;
    Messenger messenger_;
    QLibrary library_;
    QPointer<RootView> view_;
    std::map<QString, std::unique_ptr<PluginRegistrar>> registrars_;
    QStringList registrationOrder_;
    std::vector<std::function<void()>> nextFrameCallbacks_;
    bool frameScheduled_ = false;
    CloseHook closeHook_;
    std::optional<QFuture<bool>> closing_;
    bool running_ = false;
    QString lastError_;
};

}  // namespace engine
