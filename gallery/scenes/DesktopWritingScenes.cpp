// The keyboard writing view over a notebook of a temporary catalogue.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "model/Library.h"
#include "model/LocalStore.h"
#include "workspace/NotesDesktopDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

// One library serves the whole process. The folder is declared first and so destroyed last: the
// library held here is let go before its files are deleted.
std::shared_ptr<notes::Library> sceneLibrary() {
    static QTemporaryDir folder;
    static std::shared_ptr<notes::Library> library = [] {
        notes::LocalStoreOptions options;
        const QString path = folder.path();
        options.supportFolder = [path] { return path; };
        return std::make_shared<notes::Library>(
            notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(options)});
    }();
    return library;
}

}  // namespace

// A notebook of three pages on its second page: the body's text in the field, typed on
// and saved ("保存済み" under the bar).
GALLERY_SCENE("keyboard-writing-view") {
    QList<notes::NotePagePtr> pages;
    for (int i = 0; i < 3; ++i)
        pages.append(std::make_shared<notes::NotePage>());
    // Only the page at index 1 gets text, matching the start page passed to the view below. The
    // documentBody flag marks it as the text that the field shows.
    pages[1]->texts.append(std::make_shared<notes::NoteText>(
        QStringLiteral("今日の授業のまとめ\n光合成は、植物が光のエネルギーを使って二酸化炭素と水から"
                       "デンプンなどの養分をつくるはたらきです。"),
        0xFF161B1Au, 40, 40, notes::NoteTextOptions{.fontSize = 20, .documentBody = true}));
    auto note = std::make_shared<notes::Notebook>(QStringLiteral("理科のノート"),
                                                  notes::NotebookOptions{.pages = pages, .autoSave = false});
    auto* view = new notes::NotesDesktopDocument(note, sceneLibrary(), 1);
    // The guarded pointer turns null if the view is deleted before settling, and the step then
    // does nothing.
    QPointer<notes::NotesDesktopDocument> shown(view);
    scene.settle = [shown] {
        if (!shown)
            return;
        // insertPlainText writes at the cursor, so it is moved to the end first.
        shown->field()->moveCursor(QTextCursor::End);
        shown->field()->insertPlainText(QStringLiteral("\n葉の緑色の部分（葉緑体）で行われる。"));
        QFuture<bool> saved = shown->save();
        QElapsedTimer waited;
        waited.start();
        // Events keep running while the save is pending, for at most five seconds; the saved
        // result itself isn't read.
        while (!saved.isFinished() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
    };
    return view;
}
