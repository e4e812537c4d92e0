#pragma once

// Helpers of the export tests: notebooks with strokes, a temporary folder of their own
// for the exporters' scratch files, and the failure of a finished future.

#include "engine/Futures.h"
#include "model/Notebook.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <exception>
#include <memory>

namespace doctest {

// A page of the given size with a diagonal stroke across it.
inline notes::NotePagePtr strokedPage(double width = 800, double height = 1132, notes::NotePageOptions options = {}) {
    options.width = width;
    options.height = height;
    auto page = std::make_shared<notes::NotePage>(std::move(options));
    page->ink.append(std::make_shared<notes::Ink>(
        QList<QPointF>{{width * 0.1, height * 0.1}, {width * 0.5, height * 0.4}, {width * 0.9, height * 0.9}},
        0xFF203040, 4.0));
    return page;
}

inline notes::NotebookPtr notebookOf(QList<notes::NotePagePtr> pages, std::optional<QByteArray> pdf = {},
                                     QString title = QStringLiteral("ノート")) {
    return std::make_shared<notes::Notebook>(std::move(title), notes::NotebookOptions{.pages = std::move(pages),
                                                                                      .pdf = std::move(pdf)});
}

// The outcome of a future once it has finished: its failure, or none.
template <typename T>
std::exception_ptr failureOnceDone(QFuture<T> future, int timeoutMs = 60000) {
    EXPECT_TRUE(testing_support::waitUntil([&] { return future.isFinished(); }, timeoutMs));
    testing_support::drainPostedEvents();
    return engine::failureOf(future);
}

template <typename E, typename T>
bool failsWith(QFuture<T> future) {
    const std::exception_ptr failure = failureOnceDone(future);
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Points the process's temporary folder (TMPDIR) at a fresh folder while it lives, so
// that a test can see every scratch file an exporter leaves behind.
class ScratchFolder {
public:
    ScratchFolder() : previous_(qgetenv("TMPDIR")) { qputenv("TMPDIR", folder_.path().toLocal8Bit()); }
    ~ScratchFolder() {
        if (previous_.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previous_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    QStringList leftovers() const {
        return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir folder_;
    QByteArray previous_;
};

}  // namespace doctest
