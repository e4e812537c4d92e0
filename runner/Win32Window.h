#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace quillvane {

class Win32Window;

// The native top-level window. It hands every event to its owner first.
class HostWidget : public QWidget {
    Q_OBJECT
public:
    explicit HostWidget(Win32Window* owner);
    void detachOwner() { owner_ = nullptr; }

protected:
    bool event(QEvent* event) override;

private:
    Win32Window* owner_;
};

// The program's base window: creates the top-level window, hosts one child content
// view that fills it, and ends the program when closed if asked to.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Origin and size are logical pixels (96 per inch). True when the window exists and
    // its created hook succeeded. The window stays hidden until ShowHostWindow.
    bool CreateHostWindow(const QString& title, QPoint origin, QSize size);
    bool ShowHostWindow();
    void DestroyHostWindow();
    QRect ClientArea() const;
    void AttachContent(QWidget* content);
    void SetQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }

    QWidget* handle() const { return window_.data(); }
    QWidget* content() const { return child_.data(); }

    // Process-wide: live window objects and whether the window class is registered.
    static int liveWindowCount();
    static bool classRegistered();

    // Answers one event of the window; true when handled.
    virtual bool HandleMessage(QEvent* event);

protected:
    virtual bool OnWindowCreated() { return true; }
    virtual void OnWindowDestroyed() {}

private:
    friend class HostWidget;

    QPointer<HostWidget> window_;
    QPointer<QWidget> child_;
    bool quitWhenClosed_ = false;
};

}  // namespace quillvane
