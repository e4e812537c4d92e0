#pragma once

// What the editor uses of the AI math figures: one opener, which the application
// installs (the editor does not reach the writing aids or the coach itself). The editor
// hands over the request, its pen, the page the figure follows, a picture capture and
// the inserter of the new page; the opener asks for consent, requests and previews the
// figure and calls the inserter when the user adds it. Without an opener no figure opens.

#include "model/NotePage.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace notes {

// The pen a figure is drawn in.
struct FigurePen {
    quint32 color = 0xFF243C37;
    QString linePattern = QStringLiteral("solid");
    QString penStyle = QStringLiteral("pen");
    double width = 2;
    bool marker = false;
};

struct FigureRequest {
    // What the user asked for.
    QString expression;
    // The text of a figure answer to preview without a new request; none: a new figure.
    std::optional<QString> existing;
    FigurePen pen;
    // The page the figure goes after: its size, paper and rules are the new page's.
    NotePagePtr source;
    // The PNG picture sent with a new request.
    std::function<QFuture<QByteArray>()> capture;
    // Inserts the new page after the source page and saves it; fails when it was not
    // added ("page unavailable", "save").
    std::function<QFuture<void>(NotePagePtr)> insert;
};

class EditorFigures {
public:
    // Opens the figure dialog; true when a page was added.
    using Opener = std::function<QFuture<bool>(QWidget* editor, FigureRequest request)>;

    static void setOpener(Opener opener) { opener_() = std::move(opener); }
    static bool available() { return bool(opener_()); }
    static QFuture<bool> open(QWidget* editor, FigureRequest request) { return opener_()(editor, std::move(request)); }

private:
    static Opener& opener_() {
        static Opener opener;
        return opener;
    }
};

}  // namespace notes
