/*
 * Pairs a Qt top-level widget with an owner object that outlives it. Events reach the owner's
 * HandleMessage first and go on to QWidget when it returns false. Closing runs through
 * DestroyHostWindow, which cuts the link between the two before the widget is deleted later.
 */
#include "runner/Win32Window.h"

#include "runner/SystemTheme.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>

namespace quillvane {

namespace {
int g_liveWindows = 0;
bool g_classRegistered = false;
}  // namespace

HostWidget::HostWidget(Win32Window* owner) : QWidget(nullptr), owner_(owner) {
    // DestroyHostWindow alone schedules the deletion; Qt must not add its own on close.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

bool HostWidget::event(QEvent* event) {
    if (owner_ && owner_->HandleMessage(event))
        return true;
    return QWidget::event(event);
}

Win32Window::Win32Window() { ++g_liveWindows; }

Win32Window::~Win32Window() {
    // Counted down first, so that DestroyHostWindow sees zero for the last object and clears the
    // class flag. From a destructor only this class's OnWindowDestroyed runs, not an override.
    --g_liveWindows;
    DestroyHostWindow();
}

int Win32Window::liveWindowCount() { return g_liveWindows; }
bool Win32Window::classRegistered() { return g_classRegistered; }

bool Win32Window::CreateHostWindow(const QString& title, QPoint origin, QSize size) {
    // Calls OnWindowDestroyed even when there was no window yet, so overrides must cope with that.
    DestroyHostWindow();
    // Qt keeps one window class for the process; the flag mirrors its lifetime here.
    g_classRegistered = true;

    auto* window = new HostWidget(this);
    window->setWindowTitle(title);
    // Logical pixels: the platform applies the monitor's scale factor.
    window->move(origin);
    window->resize(size);
    window->winId();  // the native window exists from here on, still hidden
    // Set before the created hook, which can then already attach content.
    window_ = window;

    ApplySystemTheme(window);
    return OnWindowCreated();
}

bool Win32Window::ShowHostWindow() {
    if (!window_)
        return false;
    window_->showNormal();
    return true;
}

void Win32Window::DestroyHostWindow() {
    OnWindowDestroyed();
    if (window_) {
        HostWidget* window = window_.data();
        window_.clear();
        // Detached before hiding, so the events caused by hide() no longer reach the owner.
        // Deletion is deferred because a close arrives from inside this widget's own event().
        window->detachOwner();
        window->hide();
        window->deleteLater();
    }
    if (g_liveWindows == 0)
        g_classRegistered = false;
}

QRect Win32Window::ClientArea() const {
    if (!window_)
        return {};
    return window_->rect();
}

void Win32Window::AttachContent(QWidget* content) {
    child_ = content;
    if (!window_ || !content)
        return;
    // The window now owns the content and deletes it along with itself. Changing the parent also
    // hides a widget, hence the show() below.
    content->setParent(window_);
    content->setGeometry(ClientArea());
    content->show();
    content->setFocus();
}

bool Win32Window::HandleMessage(QEvent* event) {
    switch (event->type()) {
    case QEvent::Close: {
        // The window is going away: forget it, release what it hosts, end the loop.
        const bool quit = quitWhenClosed_;
        DestroyHostWindow();
        if (quit)
            QCoreApplication::exit(0);
        event->accept();
        return true;
    }
    case QEvent::Resize:
        if (child_ && window_) {
            child_->setGeometry(ClientArea());
            child_->update();
        }
        return false;
    case QEvent::WindowActivate:
        if (child_)
            child_->setFocus();
        return false;
    case QEvent::ThemeChange:
    case QEvent::ApplicationPaletteChange:
        ApplySystemTheme(window_);
        return false;
    default:
        return false;
    }
}

}  // namespace quillvane
