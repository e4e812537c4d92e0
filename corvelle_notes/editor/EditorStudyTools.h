#pragma once

// What the editor uses of the study tools: the study timer panel, the study web sites and
// the floating timer over the canvas. The application installs them (the editor does not
// reach the coach layer itself); without them the two controls have no action and no
// floating timer is placed.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <utility>

namespace notes {

class EditorStudyTools {
public:
    struct Tools {
        // Opens the study timer panel anchored at the control; ends when it closes.
        std::function<QFuture<void>(QWidget* editor, QWidget* anchor)> openTimer;
        // Lets the user choose a study web site (anchored at the control) and opens it.
        std::function<QFuture<void>(QWidget* editor, QWidget* anchor)> chooseSite;
        // Makes the floating timer of one editor as a child of `parent`: a view that covers
        // the canvas area and takes pointers only where it shows something; it calls
        // `hitAreaChanged` whenever that part moves.
        std::function<QWidget*(QWidget* parent, std::function<void()> hitAreaChanged)> floatingTimer;
        // Tells a floating timer the safe-area top inset of its area.
        std::function<void(QWidget* timer, double safeTop)> setSafeTop;
    };

    static void install(Tools tools) { tools_() = std::move(tools); }
    static const Tools& tools() { return tools_(); }

    static bool timerAvailable() { return bool(tools_().openTimer); }
    static bool sitesAvailable() { return bool(tools_().chooseSite); }
    static QFuture<void> openTimer(QWidget* editor, QWidget* anchor) {
        return tools_().openTimer ? tools_().openTimer(editor, anchor) : QFuture<void>();
    }
    static QFuture<void> chooseSite(QWidget* editor, QWidget* anchor) {
        return tools_().chooseSite ? tools_().chooseSite(editor, anchor) : QFuture<void>();
    }
    static QWidget* floatingTimer(QWidget* parent, std::function<void()> hitAreaChanged) {
        return tools_().floatingTimer ? tools_().floatingTimer(parent, std::move(hitAreaChanged)) : nullptr;
    }
    static void setSafeTop(QWidget* timer, double safeTop) {
        if (timer && tools_().setSafeTop)
            tools_().setSafeTop(timer, safeTop);
    }

private:
    static Tools& tools_() {
        static Tools tools;
        return tools;
    }
};

}  // namespace notes
