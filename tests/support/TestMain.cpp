// The main of every test program: per-user folders of its own, a headless application
// object, then the tests.

#include "support/ScratchFolders.h"

#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    const testing_support::ScratchFolders folders;
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work a test left under way (a file read on a worker, a continuation posted to the
    // UI thread) ends while the application object still lives: its continuations run
    // against the application, which must not be gone by then. Objects handed to
    // deleteLater go too: a network connection's worker thread, left running past the
    // application, would deliver its next event into nothing.
    for (int round = 0; round < 8; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return result;
}
