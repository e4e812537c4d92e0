#pragma once

#include "engine/EngineProject.h"
#include "engine/ViewController.h"
#include "runner/Win32Window.h"

#include <memory>

namespace quillvane {

// The program's one window: hosts the engine's view, registers the plug-ins and
// shows itself once the application has drawn its first frame.
class MainWindow : public Win32Window {
public:
    explicit MainWindow(const engine::EngineProject& project);
    ~MainWindow() override;

    engine::ViewController* controller() const { return controller_.get(); }

    // A close of the window asks the application first (the engine's close hook); the
    // window closes once it agrees. A request to quit the application takes the same way.
    bool HandleMessage(QEvent* event) override;

protected:
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    class QuitFilter;
    // Asks the application whether the program may end; closes the window when it may.
    void requestClose();

    engine::EngineProject project_;
    std::unique_ptr<QuitFilter> quitFilter_;
    bool closeGranted_ = false;
    bool closeAsked_ = false;
    std::unique_ptr<engine::ViewController> controller_;
};

}  // namespace quillvane
