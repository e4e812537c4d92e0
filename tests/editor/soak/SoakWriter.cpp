// Writes strokes into the notebook "soak" of a support folder without end, one save after
// another the way the editor does (page saves, every fifth a full save encoded in a
// worker), and prints "saved <strokes>" once a save has landed. Started and killed by the
// editor's tests; each run goes on from what the folder holds.
//
//   editor_soak_writer <support folder>

#include "engine/Async.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/NotePage.h"

#include <QCoreApplication>

#include <cstdio>

using namespace notes;

namespace {

struct Writer {
    Library* library = nullptr;
    NotebookPtr notebook;
    int strokes = 0;
    int rounds = 0;

    void next() {
        const NotePagePtr& page = notebook->pages[strokes % notebook->pages.size()];
        page->ink.append(std::make_shared<Ink>(QList<QPointF>{{double(strokes), 10}, {double(strokes) + 3, 40}},
                                               0xFF000000u, 2.0));
        ++strokes;
        const bool full = ++rounds % 5 == 0;
        const QFuture<bool> saved = full ? library->save(notebook) : library->savePages(notebook, {page->id});
        engine::whenDone(saved, [this](QFuture<bool> done) {
            if (!done.isFinished() || done.isCanceled() || done.resultCount() == 0 || !done.result()) {
                std::printf("failed\n");
                std::fflush(stdout);
                QCoreApplication::exit(2);
                return;
            }
            std::printf("saved %d\n", strokes);
            std::fflush(stdout);
            next();
        });
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 1;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    LocalStoreOptions options;
    options.supportFolder = [folder] { return folder; };
    Library library(LibraryOptions{.store = std::make_shared<LocalStore>(std::move(options)),
                                   .welcomeNotebook = [] {
                                       return std::make_shared<Notebook>(
                                           QStringLiteral("soak"),
                                           NotebookOptions{.pages = {std::make_shared<NotePage>(),
                                                                     std::make_shared<NotePage>()}});
                                   }});
    Writer writer;
    writer.library = &library;
    engine::whenDone(library.load(), [&](QFuture<void>) {
        for (const NotebookPtr& each : library.notebooks())
            if (each->title == QStringLiteral("soak"))
                writer.notebook = each;
        if (!writer.notebook) {
            std::printf("missing\n");
            std::fflush(stdout);
            QCoreApplication::exit(3);
            return;
        }
        engine::whenDone(library.ensureLoaded(writer.notebook), [&](QFuture<void>) {
            for (const NotePagePtr& page : writer.notebook->pages)
                writer.strokes += int(page->ink.size());
            std::printf("ready %d\n", writer.strokes);
            std::fflush(stdout);
            writer.next();
        });
    });
    return application.exec();
}
