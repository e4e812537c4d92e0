#include "runner/MainWindow.h"

#include "runner/plugins/Plugins.h"

#include <QEvent>

namespace quillvane {

MainWindow::MainWindow(const engine::EngineProject& project) : project_(project) {}

MainWindow::~MainWindow() { controller_.reset(); }

bool MainWindow::OnWindowCreated() {
    if (!Win32Window::OnWindowCreated())
        return false;
    const QRect frame = ClientArea();
    controller_ = std::make_unique<engine::ViewController>(frame.width(), frame.height(), project_);
    if (!controller_->engine() || !controller_->view())
        return false;
    RegisterAllPlugins(controller_->engine());
    AttachContent(controller_->view());
    controller_->engine()->setNextFrameCallback([this]() { ShowHostWindow(); });
    controller_->forceRedraw();
    return true;
}

void MainWindow::OnWindowDestroyed() { controller_.reset(); }

bool MainWindow::HandleMessage(QEvent* event) {
    if (controller_ && event->type() == QEvent::FontChange)
        controller_->engine()->reloadSystemFonts();
    return Win32Window::HandleMessage(event);
}

}  // namespace quillvane
