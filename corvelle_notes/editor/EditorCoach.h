#pragma once

// What the editor uses of the coach: the chat opener and the study-coach opener, which
// the application installs (the editor does not reach the coach layer itself). Without
// an opener the editor's control for it has no action and is not shown.

#include "documents/PdfEngine.h"
#include "model/NotePage.h"

#include <QFuture>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

namespace notes {

// What the editor asks the study coach about: a lasso selection of one page (the
// selection rectangle or the lasso, the selected strokes and objects), or every page of
// the notebook with the shown one first offered.
struct EditorStudyQuestion {
    QString noteId;
    QString noteTitle;
    // The notebook's pages (a lasso question asks about pages[current]).
    QList<NotePagePtr> pages;
    int current = 0;
    bool selectionOnly = true;
    QList<QPointF> lasso;
    QRectF selection;  // the zero rectangle when there is none
    QList<int> strokes;
    QSet<NoteTextPtr> objects;
    PdfDocumentPtr document;
};

// The editor's answers to the study coach's requests while it is open.
struct EditorStudyHooks {
    // Shows the page with that id and tells it with the label.
    std::function<void(const QString& pageId, const QString& label)> openSource;
    // A math figure for a request about the page with that id, from the picture the coach
    // took; true when one was added.
    std::function<QFuture<bool>(const QString& request, const QString& pageId,
                                std::function<QFuture<QByteArray>()> capture)>
        drawFigure;
    // Adds an answer to the page with that id as a sticky note (or a text box), with the
    // reference line of the label; fails when it could not be added and saved.
    std::function<QFuture<void>(const QString& text, const QString& noteId, const QString& pageId,
                                const QString& label, bool sticky)>
        paste;
};

class EditorCoach {
public:
    // Opens the chat over the editor; the future ends when the chat closes.
    using Opener = std::function<QFuture<void>(QWidget* editor)>;
    // Opens the study coach over the editor (nothing for a question that covers no area);
    // the future ends when it closes.
    using StudyOpener = std::function<QFuture<void>(QWidget* editor, EditorStudyQuestion question,
                                                    EditorStudyHooks hooks)>;

    static void setOpener(Opener opener) { opener_() = std::move(opener); }
    static bool available() { return bool(opener_()); }
    static QFuture<void> open(QWidget* editor) { return opener_() ? opener_()(editor) : QFuture<void>(); }

    static void setStudyOpener(StudyOpener opener) { studyOpener_() = std::move(opener); }
    static bool studyAvailable() { return bool(studyOpener_()); }
    static QFuture<void> study(QWidget* editor, EditorStudyQuestion question, EditorStudyHooks hooks) {
        return studyOpener_() ? studyOpener_()(editor, std::move(question), std::move(hooks)) : QFuture<void>();
    }

private:
    static Opener& opener_() {
        static Opener opener;
        return opener;
    }
    static StudyOpener& studyOpener_() {
        static StudyOpener opener;
        return opener;
    }
};

}  // namespace notes
