#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace notes {

// Announces changes of StudyWeb::dock.
class StudyWebDock : public QObject {
    Q_OBJECT
public:
    // The side the web window is docked to without a workspace: none (floating), true
    // (the start half of the screen) or false (the end half).
    const std::optional<bool>& side() const { return side_; }
    void setSide(std::optional<bool> side);

Q_SIGNALS:
    void changed();

private:
    std::optional<bool> side_;
};

// The study web sites from the editor's toolbar. On this platform a chosen site opens in
// the system's browser (the URL launcher in external-application mode); nothing of it
// stays open in the application, so there is no in-app web window.
class StudyWeb {
public:
    StudyWeb() = delete;

    // Shows the list of study web sites in a popover anchored at `anchor` and gives the
    // chosen site's link, or none when the popover was dismissed.
    using SitePicker = std::function<QFuture<std::optional<QString>>(QWidget* opener, QWidget* anchor)>;
    // The web-sites card installs its popover here; without one, choosing opens nothing.
    static void setSitePicker(SitePicker picker);

    // Lets the user choose a study site and opens it in the browser; completes when the
    // site is open, or nothing was chosen, or the opener is no longer shown.
    static QFuture<void> choose(QWidget* opener, QWidget* anchor);
    // Hands an http or https link to the URL launcher; true when the launcher opened it.
    // Any other link is refused without asking the launcher.
    static QFuture<bool> openExternally(const QString& link);
    // Closes the in-app web window; on this platform there is none, so only the dock
    // side is reset.
    static void close();

    static StudyWebDock& dock();
};

}  // namespace notes
