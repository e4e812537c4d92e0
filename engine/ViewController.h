#pragma once

#include "engine/Engine.h"
#include "engine/RootView.h"

#include <memory>

namespace engine {

// Owns the engine and its view. When the application cannot be started both are
// absent, and the host treats that as a failed start.
class QV_ENGINE_API ViewController {
public:
    ViewController(int width, int height, const EngineProject& project);
    ~ViewController();

    Engine* engine() const { return engine_.get(); }
    RootView* view() const { return view_; }
    QString error() const { return error_; }
    void forceRedraw();

private:
    std::unique_ptr<Engine> engine_;
    RootView* view_ = nullptr;  // owned: deleted here unless a window took it over
    QPointer<RootView> viewGuard_;
    QString error_;
};

}  // namespace engine
