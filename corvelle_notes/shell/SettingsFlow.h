#pragma once

// The settings sheet's own small navigation stack. Its root page is the settings screen;
// pages that settings views open (account switcher, legal pages, sync, device login...)
// are pushed over it inside the same sheet instead of opening a second sheet. Every such
// page is opened through showNotesSettingsPage, which falls back to a form sheet of its
// own outside a flow.
//
// Each page carries its header at its top (NotesFlowHeader or a GlassDialog's pinned
// header), so the header scrolls with nothing and comes back with its page. A page pushed
// with keepHeaderUntilReady that has not built its header yet shows the previous page's
// header instead, as an inert picture, until its own is there.

#include <QFuture>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace series {
class SeriesNavigator;
class SeriesOverlayEntry;
class SeriesRoute;
class SeriesMediaWatch;
}  // namespace series

namespace notes {

using NotesSettingsPageBuilder = std::function<QWidget*()>;

class NotesSettingsFlow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 72;
    static constexpr int kPushMs = 320;
    static constexpr int kPopMs = 280;
    // How far the root page moves left while a page covers it, in widths.
    static constexpr double kRootShift = 0.3;

    // Takes ownership of the root page. `close` must close the enclosing sheet.
    NotesSettingsFlow(QWidget* rootPage, std::function<void()> close, QWidget* parent = nullptr);
    ~NotesSettingsFlow() override;

    // The nearest flow around the context, or null.
    static NotesSettingsFlow* of(const QWidget* context);

    // Pushes the page built by `builder`; ends with the value the page is closed with.
    QFuture<QVariant> push(NotesSettingsPageBuilder builder, bool keepHeaderUntilReady = false);
    // Runs the close action.
    void close();
    // The back action: pops the top page, or at the root closes the sheet.
    bool back();

    series::SeriesNavigator* navigator() const { return navigator_; }
    QWidget* rootPage() const { return rootPage_; }
    // The pushed pages above the root.
    int depth() const;
    // The previous page's header held over a new page, or null.
    QWidget* heldHeader() const;

    // The header widget of a page (its NotesFlowHeader, else a GlassDialog's header), or null.
    static QWidget* headerOf(const QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void holdHeader(const QPixmap& picture);
    void releaseHeldHeader();
    void watchForHeader(QWidget* content);

    series::SeriesNavigator* navigator_ = nullptr;
    QPointer<QWidget> rootPage_;
    std::function<void()> close_;
    QPointer<series::SeriesOverlayEntry> held_;
    QPointer<QWidget> waitingPage_;
    bool delegated_ = false;
};

struct NotesSettingsPageOptions {
    // Outside a flow: barrier taps, Escape and drags close the sheet.
    bool dismissible = true;
    // Outside a flow on a wide window: a 540-wide card with corners of radius 24.
    bool fullPage = false;
    // Inside a flow: the previous header stays (inert) until the page has its own.
    bool keepHeaderUntilReady = false;
};

// Opens a settings page: pushed into the flow around the context, or in a form sheet of
// its own outside any flow. Ends with the page's result (invalid when closed without one).
QFuture<QVariant> showNotesSettingsPage(QWidget* context, NotesSettingsPageBuilder builder,
                                        NotesSettingsPageOptions options = {});

// The settings screen's sections slide: the new section comes in from the right going
// deeper (from the left going back) while the old one drifts 0.3 of the width the other
// way and fades. With reduced motion the section simply changes.
class NotesSlidingPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 320;
    static constexpr double kOutgoingShift = 0.3;

    explicit NotesSlidingPage(QWidget* parent = nullptr);
    ~NotesSlidingPage() override;

    // Shows `child` (taken) under `key`. A key other than the current one slides the old
    // child out (forward: deeper); the same key replaces the child in place.
    void setPage(const QVariant& key, QWidget* child, bool forward);

    QVariant key() const { return key_; }
    QWidget* current() const { return current_; }
    // The picture of the section sliding out, or null.
    QWidget* outgoing() const { return outgoing_; }
    double progress() const { return t_; }
    bool sliding() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QVariant key_;
    QPointer<QWidget> current_;
    QPointer<QWidget> outgoing_;
    double direction_ = 1;
    double t_ = 1;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace notes
