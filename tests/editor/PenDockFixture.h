/*
 * Gives each test a fresh dock on reset preferences and a clock that the test moves by hand. A
 * test first sets whatever the dock should find in store(), then calls make() with fields(),
 * drives the returned dock, and reads the recorded callbacks, written() or snackBars(). The
 * preferences object is shared by the whole process, so TearDown resets it and restores its
 * folder.
 */
#pragma once

// A pen dock over a 1000 x 700 window with an overlay, on the process's preferences
// pointed at a temporary folder; the callbacks the editor would get are recorded.

#include "editor/PenDock.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesSnackBar.h"
#include "support/TestSupport.h"

#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace notes::testing {

class PenDockFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        NotesAppearance& store = NotesAppearance::instance();
        store.resetForTesting();
        previousFolder = store.supportFolder();
        store.setSupportFolder(folder.path());
        series::SeriesHaptics::resetCounts();
        // Reads clockMs at each call through this, so TearDown has to replace it before the
        // fixture is destroyed.
        PenDock::setClockForTesting([this] { return clockMs; });
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        series::SeriesOverlay::attach(window.get());
        window->show();
    }

    void TearDown() override {
        // The dock is also a child of the window: destroying the window first would delete it, and
        // this pointer would then delete it again.
        dock.reset();
        window.reset();
        PenDock::setClockForTesting({});
        NotesAppearance& store = NotesAppearance::instance();
        store.resetForTesting();
        store.setSupportFolder(previousFolder);
    }

    NotesAppearance& store() { return NotesAppearance::instance(); }

    PenDockFields fields(PenKind kind = PenKind::ballpoint) {
        PenDockFields f;
        f.penKind = kind;
        f.onPenSelected = [this](const SavedPen& pen) { selected << pen; };
        f.onPenChanged = [this](const SavedPen& pen) { changed << pen; };
        f.onEraserSelected = [this](EraserMode mode) { erasers << mode; };
        f.onLaser = [this] { ++laserTaps; };
        return f;
    }

    // A second call destroys the earlier dock, so references to that one become invalid. The dock
    // fills the window, which makes its coordinates the window's.
    PenDock& make(PenDockFields f) {
        dock = std::make_unique<PenDock>(std::move(f), window.get());
        dock->setGeometry(window->rect());
        dock->show();
        return *dock;
    }

    // The preferences file as written, once the queued writes have ended.
    boost::json::object written() {
        testing_support::waitFor(store().whenIdle());
        QFile file(QDir(folder.path()).filePath(QStringLiteral("notes_appearance.json")));
        // With no file to open the result is an empty object, so callers can poll with contains().
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return boost::json::parse(file.readAll().toStdString()).as_object();
    }

    QStringList snackBars() const {
        QStringList texts;
        for (NotesSnackBar* bar : window->findChildren<NotesSnackBar*>())
            texts << bar->message();
        return texts;
    }

    static QStringList ids(const QList<SavedPen>& entries) {
        QStringList list;
        for (const SavedPen& entry : entries)
            list << entry.id;
        return list;
    }

    QTemporaryDir folder;
    QString previousFolder;
    // Milliseconds; adding 200 and then 49 puts the dock 249 ms later, at 100249.
    qint64 clockMs = 100000;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<PenDock> dock;
    QList<SavedPen> selected;
    QList<SavedPen> changed;
    QList<EraserMode> erasers;
    int laserTaps = 0;
};

}  // namespace notes::testing
