#pragma once

// A catalogue over a temporary support folder, a store that fails on request, and
// notebooks with pages, strokes and photos for the catalogue's tests.

#include "model/Library.h"
#include "model/LibraryActivity.h"
#include "model/LocalStore.h"
#include "model/LocalStoreError.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include "engine/Futures.h"

#include "LocalStoreTestData.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace library_testing {

using namespace notes;

// The base store with failures on request; it still keeps page updates and reads the
// library through summaries. Every write it is asked for is logged in call order.
class FaultyStore : public LocalStore {
public:
    using LocalStore::LocalStore;

    bool isBaseKind() const override { return true; }

    bool failScan = false;
    bool failOrderWrites = false;
    bool failFolderWrites = false;
    QSet<QString> failSaves;  // notebook ids
    int failSavesAfter = -1;  // fail every save after this many succeeded (-1: never)
    QStringList log;          // "save:<id>", "order", "folders"
    QList<QByteArray> savedTexts;

    QFuture<QList<QByteArray>> readLibrary() override {
        if (failScan)
            return refused<QList<QByteArray>>();
        return LocalStore::readLibrary();
    }
    QFuture<void> save(const QString& id, const QByteArray& text) override {
        log.append(QStringLiteral("save:") + id);
        savedTexts.append(text);
        if (failSaves.contains(id) || (failSavesAfter >= 0 && savesDone_ >= failSavesAfter))
            return refused<void>();
        ++savesDone_;
        return LocalStore::save(id, text);
    }
    QFuture<void> writeLibraryOrder(const QString& text) override {
        log.append(QStringLiteral("order"));
        return failOrderWrites ? refused<void>() : LocalStore::writeLibraryOrder(text);
    }
    QFuture<void> writeLibraryFolders(const QString& text) override {
        log.append(QStringLiteral("folders"));
        return failFolderWrites ? refused<void>() : LocalStore::writeLibraryFolders(text);
    }

private:
    template <typename T>
    static QFuture<T> refused() {
        return engine::failedFuture<T>(std::make_exception_ptr(LocalStoreError(QStringLiteral("write: injected"))));
    }
    int savesDone_ = 0;
};

struct LibraryFixture {
    QTemporaryDir dir;
    QString support = dir.filePath(QStringLiteral("support"));
    std::function<bool(const QString&)> failPageFile;
    std::shared_ptr<FaultyStore> store = std::make_shared<FaultyStore>(storeOptions());
    std::optional<bool> defaultAutoSave;
    LocalDateTime clock = *LocalDateTime::fromFields(2025, 3, 1, 12, 0, 0, 0);
    std::unique_ptr<Library> library = makeLibrary();

    // Page saves fail on writing a file whose path `failPageFile` accepts.
    LocalStoreOptions storeOptions() {
        LocalStoreOptions options;
        options.supportFolder = [path = support] { return path; };
        options.beforePageFileWrite = [this](const QString& path) {
            if (failPageFile && failPageFile(path))
                throw LocalStoreError(QStringLiteral("write ") + path + QStringLiteral(": injected"));
        };
        return options;
    }

    std::unique_ptr<Library> makeLibrary(std::shared_ptr<LocalStore> with = nullptr) {
        LibraryOptions options;
        options.store = with ? with : std::static_pointer_cast<LocalStore>(store);
        options.defaultAutoSave = [this] { return defaultAutoSave; };
        options.clock = [this] { return clock; };
        return std::make_unique<Library>(std::move(options));
    }

    // A second program on the same folder: its own store and catalogue.
    std::unique_ptr<Library> reopen() { return makeLibrary(std::make_shared<FaultyStore>(storeOptions())); }

    QString notesFolder() const { return support + QStringLiteral("/notes_v1"); }
    QString notebookFile(const QString& id) const { return notesFolder() + QLatin1Char('/') + id + QStringLiteral(".json"); }
    QString pagesFolder(const QString& id) const { return notesFolder() + QLatin1Char('/') + id + QStringLiteral(".pages"); }

    // Loading may write the welcome notebook; its change notice is delivered before the
    // test goes on, so that spies made afterwards see only the test's own changes.
    void load(Library& which) {
        store_testing::finish(which.load());
        testing_support::drainPostedEvents();
    }
    void load() { load(*library); }

    template <typename T>
    static T wait(QFuture<T> future) {
        return testing_support::waitFor(future);
    }
};

inline InkPtr stroke(double x) {
    return std::make_shared<Ink>(QList<QPointF>{{x, 10}, {x + 5, 20}, {x + 10, 25}}, 0xFF000000, 2.5);
}

// A notebook of `pages` pages, each with one stroke; the pages listed in `photos` carry
// a photo object, and page 1 a background image.
inline NotebookPtr makeNotebook(const QString& title, int pages = 3, QSet<int> photos = {}) {
    QList<NotePagePtr> list;
    for (int p = 0; p < pages; ++p) {
        QList<NoteTextPtr> texts;
        if (photos.contains(p)) {
            texts.append(std::make_shared<NoteText>(QString(), 0xFF000000, 10, 10,
                                                    NoteTextOptions{.photo = QByteArray(2000, char('a' + p))}));
        }
        list.append(std::make_shared<NotePage>(NotePageOptions{
            .image = p == 0 ? std::optional<QByteArray>(QByteArray(3000, 'i')) : std::nullopt,
            .ink = {stroke(10 * p)},
            .texts = std::move(texts)}));
    }
    return std::make_shared<Notebook>(title, NotebookOptions{.pages = std::move(list)});
}

// The notebook as the catalogue's file form, for comparing memory with a reload.
inline QByteArray fileForm(const Notebook& notebook) { return notebook.toJsonText(); }

inline QStringList filesIn(const QString& folder, const QString& suffix) {
    return QDir(folder).entryList({QStringLiteral("*") + suffix}, QDir::Files, QDir::Name);
}

}  // namespace library_testing
