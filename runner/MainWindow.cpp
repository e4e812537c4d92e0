/*
 * Hosts the engine's view in the window and lets the application decide whether it may close.
 * Close events and quit requests both lead to requestClose, which asks the engine and returns at
 * once. A yes sets closeGranted_ and closes the window again, this time without a question; a no
 * leaves it open.
 */
#include "runner/MainWindow.h"

#include "runner/plugins/Plugins.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace quillvane {

// Turns the application's quit requests into a close of the window.
class MainWindow::QuitFilter : public QObject {
public:
    explicit QuitFilter(MainWindow* window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !window_->closeGranted_ &&
            window_->controller_ && window_->controller_->engine()->hasCloseHook()) {
            event->ignore();
            window_->requestClose();
            return true;
        }
        return false;
    }

private:
    MainWindow* window_;
};

MainWindow::MainWindow(const engine::EngineProject& project) : project_(project) {}

MainWindow::~MainWindow() {
    // The filter goes first because it reads controller_. Left to the members' own order, the
    // controller would be destroyed before it.
    quitFilter_.reset();
    controller_.reset();
}

void MainWindow::requestClose() {
    if (closeAsked_ || !controller_)
        return;
    closeAsked_ = true;
    // The answer may arrive after the window is gone, so the callback checks this pointer before
    // it touches any member.
    QPointer<QWidget> window = handle();
    engine::whenDone(controller_->engine()->requestClose(), [this, window](QFuture<bool> answered) {
        if (!window)
            return;
        closeAsked_ = false;
        if (!engine::answeredYes(answered))
            return;
        // Must be set before close(), whose event comes back through HandleMessage and would be
        // held up again.
        closeGranted_ = true;
        window->close();
    });
}

bool MainWindow::OnWindowCreated() {
    if (!Win32Window::OnWindowCreated())
        return false;
    const QRect frame = ClientArea();
    controller_ = std::make_unique<engine::ViewController>(frame.width(), frame.height(), project_);
    if (!controller_->engine() || !controller_->view())
        return false;
    RegisterAllPlugins(controller_->engine());
    AttachContent(controller_->view());
    // Set before the redraw is forced, so that the first frame finds the callback and shows the
    // window.
    controller_->engine()->setNextFrameCallback([this]() { ShowHostWindow(); });
    controller_->forceRedraw();
    quitFilter_ = std::make_unique<QuitFilter>(this);
    return true;
}

void MainWindow::OnWindowDestroyed() {
    quitFilter_.reset();
    controller_.reset();
}

bool MainWindow::HandleMessage(QEvent* event) {
    if (event->type() == QEvent::Close && !closeGranted_ && controller_ && controller_->engine()->hasCloseHook()) {
        event->ignore();
        requestClose();
        return true;
    }
    if (controller_ && event->type() == QEvent::FontChange)
        controller_->engine()->reloadSystemFonts();
    return Win32Window::HandleMessage(event);
}

}  // namespace quillvane
