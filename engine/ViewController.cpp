#include "engine/ViewController.h"

namespace engine {

ViewController::ViewController(int width, int height, const EngineProject& project)
    : engine_(std::make_unique<Engine>(project)) {
    view_ = new RootView(engine_.get());
    view_->resize(width, height);
    viewGuard_ = view_;
    engine_->setView(view_);
    if (!engine_->run()) {
        error_ = engine_->lastError();
        delete view_;
        view_ = nullptr;
        engine_.reset();
    }
}

ViewController::~ViewController() {
    // The view goes first, so the application's widgets are gone before the engine.
    delete viewGuard_.data();
    engine_.reset();
}

void ViewController::forceRedraw() {
    if (engine_)
        engine_->forceRedraw();
}

}  // namespace engine
