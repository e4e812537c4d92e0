/*
 * Starts the application library and connects it with the window. run() loads the library and
 * calls its entry point, and the destructor calls its shutdown function if run() got that far. In
 * between, close requests go to an optional hook that answers through a future, and frames are
 * produced on a zero-delay timer before the queued callbacks run. The constructor makes this
 * engine and its messenger the process-wide current ones; the destructor withdraws them.
 */
#include "engine/Engine.h"

#include "engine/Async.h"
#include "engine/Futures.h"
#include "engine/RootView.h"

#include <QApplication>
#include <QPromise>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLayout>
#include <QTimer>

namespace engine {

namespace {

Engine* g_engine = nullptr;

using EntryPoint = void (*)();

}  // namespace

Engine::Engine(EngineProject project, QObject* parent) : QObject(parent), project_(std::move(project)) {
    library_.setFileName(project_.aotLibraryPath());
    Messenger::setCurrent(&messenger_);
    g_engine = this;
}

Engine::~Engine() {
    if (running_) {
        // Lets the application release what it holds while the toolkit still runs.
        if (auto shutdown = reinterpret_cast<EntryPoint>(library_.resolve("corvelle_app_shutdown")))
            shutdown();
    }
    // A later engine may have taken over the global, so it is cleared only while it still points
    // here.
    if (g_engine == this)
        g_engine = nullptr;
    if (Messenger::current() == &messenger_)
        Messenger::setCurrent(nullptr);
    // The library stays loaded: objects it made may be released after this point.
}

Engine* Engine::current() { return g_engine; }

void Engine::setCloseHook(CloseHook hook) { closeHook_ = std::move(hook); }

QFuture<bool> Engine::requestClose() {
    if (closing_)
        return *closing_;
    if (!closeHook_) {
        QPromise<bool> granted;
        granted.start();
        granted.addResult(true);
        granted.finish();
        return granted.future();
    }
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    // Stored before the hook runs, so a close request made from inside the hook gets this future
    // instead of calling the hook again.
    closing_ = answer->future();
    QFuture<bool> asked;
    try {
        asked = closeHook_();
    } catch (...) {
        // A hook that fails keeps the window open.
        QPromise<bool> refused;
        refused.start();
        refused.addResult(false);
        refused.finish();
        asked = refused.future();
    }
    QPointer<Engine> guard(this);
    whenDone(asked, [guard, answer](QFuture<bool> done) {
        bool granted = false;
        try {
            granted = engine::answeredYes(done);
        } catch (...) {
        }
        // Emptied before the answer is published, so a caller that asks again after a refusal
        // starts a new request. The engine may be gone by now; the answer is still given.
        if (guard)
            guard->closing_.reset();
        answer->addResult(granted);
        answer->finish();
    });
    return answer->future();
}

bool Engine::run() {
    if (running_)
        return true;
    if (!QFileInfo::exists(project_.aotLibraryPath())) {
        lastError_ = QStringLiteral("application library not found: ") + project_.aotLibraryPath();
        return false;
    }
    if (!library_.load()) {
        lastError_ = library_.errorString();
        return false;
    }
    auto entry = reinterpret_cast<EntryPoint>(library_.resolve(EngineProject::entrypointName()));
    if (!entry) {
        lastError_ = QStringLiteral("application entry point missing");
        return false;
    }
    // Set before the entry point is called, so that a nested run() returns true instead of
    // entering the application twice.
    running_ = true;
    entry();
    return true;
}

RootView* Engine::view() const { return view_.data(); }

void Engine::setView(RootView* view) { view_ = view; }

PluginRegistrar* Engine::registrarForPlugin(const QString& pluginName) {
    auto& slot = registrars_[pluginName];
    if (!slot)
        slot = std::make_unique<PluginRegistrar>(this, pluginName);
    registrationOrder_.append(pluginName);
    return slot.get();
}

void Engine::setNextFrameCallback(std::function<void()> callback) {
    nextFrameCallbacks_.push_back(std::move(callback));
    if (!frameScheduled_) {
        frameScheduled_ = true;
        QTimer::singleShot(0, this, &Engine::renderFrame);
    }
}

// Runs the waiting callbacks before returning. A timer that was already queued still fires and
// produces another frame.
void Engine::forceRedraw() { renderFrame(); }

void Engine::renderFrame() {
    frameScheduled_ = false;
    if (view_) {
        if (view_->isVisible()) {
            view_->repaint();
        } else {
            // Before the window shows, the frame is produced off screen so that the
            // window appears with the application already drawn.
            if (QLayout* layout = view_->layout())
                layout->activate();
            // The image is sized in device pixels: a view of 800 by 600 at ratio 1.5 gets 1200 by
            // 900.
            const qreal ratio = view_->devicePixelRatioF();
            QImage frame(view_->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(ratio);
            view_->render(&frame);
        }
    }
    // Moved out first, so a callback registered while these run waits for the next frame instead
    // of growing the vector being looped over.
    auto callbacks = std::move(nextFrameCallbacks_);
    nextFrameCallbacks_.clear();
    for (auto& callback : callbacks)
        callback();
}

void Engine::reloadSystemFonts() {
    // Qt follows font installation by itself; a change still refreshes the view.
    if (view_)
        view_->update();
}

}  // namespace engine
