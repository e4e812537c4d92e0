#pragma once

// What the editor uses of the coach chat: one opener, which the application installs
// (the editor does not reach the coach layer itself). Without an opener the editor's
// "Sagebloom" control has no action.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <utility>

namespace notes {

class EditorCoach {
public:
    // Opens the chat over the editor; the future ends when the chat closes.
    using Opener = std::function<QFuture<void>(QWidget* editor)>;

    static void setOpener(Opener opener) { opener_() = std::move(opener); }
    static bool available() { return bool(opener_()); }
    static QFuture<void> open(QWidget* editor) { return opener_() ? opener_()(editor) : QFuture<void>(); }

private:
    static Opener& opener_() {
        static Opener opener;
        return opener;
    }
};

}  // namespace notes
