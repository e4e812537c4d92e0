/*
 * Sets up a library and, on request, its Drive controller, so that sync tests run against a fake
 * server with time under their control. SetUp points the process-wide client, address and sign-in
 * objects at the fakes and loads the library; TearDown puts them back, because they outlive the
 * test. A test then calls makeSync, usually connectAccount, and settle after each change that
 * schedules work. The passes counter and the file snapshots let it check how often a pass ran and
 * what it left on disk.
 */
#pragma once

// A library on a temporary folder with its Drive controller, signed in through the fake
// of Google's services, on a manual clock and a writing signal of its own.

#include "FakeGoogleDrive.h"
#include "ManualLibraryClock.h"

#include "library/GoogleDriveAuth.h"
#include "library/LibraryCloud.h"
#include "ink/InkActivity.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/Notebook.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "engine/Futures.h"
#include "support/FakeSecureStorage.h"
#include "support/ManualActivityClock.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace library_testing {

using namespace notes;

// A store whose Drive state writes can be made to fail.
class DriveStateStore : public LocalStore {
public:
    using LocalStore::LocalStore;
    bool failDriveWrites = false;
    int driveWrites = 0;
    // Counts the attempt before deciding its outcome, so failed writes are included. The failure
    // arrives through the future and not as an exception thrown from the call.
    QFuture<void> writeDriveState(const QString& text) override {
        ++driveWrites;
        if (failDriveWrites)
            return engine::failedFuture<void>(std::runtime_error("disk full"));
        return LocalStore::writeDriveState(text);
    }
};

// The member order matters. The secure storage uses the platform and the ink activity points at
// its clock, so each is declared after what it needs.
class DriveSyncFixture : public ::testing::Test {
public:
    testing_support::FakePlatform platform;
    testing_support::FakeSecureStorage secure{platform};
    FakeGoogleDrive drive;
    QTemporaryDir dir;
    ManualLibraryClock clock{QDateTime(QDate(2025, 3, 1), QTime(9, 5))};
    testing_support::ManualActivityClock inkClock;
    InkActivity ink{&inkClock};
    std::shared_ptr<DriveStateStore> store;
    std::shared_ptr<Library> library;
    std::unique_ptr<NotesDriveSync> sync;
    int passes = 0;

    void SetUp() override {
        DriveClient::setForTesting(DriveClient{QStringLiteral("client-id"), QStringLiteral("client-secret")});
        DriveAddress::setBaseForTesting(drive.base());
        GoogleDriveAuth& auth = GoogleDriveAuth::instance();
        auth.resetForTesting();
        // The launcher captures the fixture and sits in a singleton, so TearDown has to replace it
        // before the fixture goes away.
        auth.setBrowserLauncher([this](const QUrl& url, std::function<void(bool)> done) {
            browsed << url;
            drive.followInBrowser(url, std::move(done));
        });
        series::SeriesAppLifecycle::instance()->simulate(series::AppLifecycleState::resumed);
        makeLibrary();
    }

    void TearDown() override {
        // The controller was loaded with a reference to the library, so it goes first.
        sync.reset();
        library.reset();
        GoogleDriveAuth::instance().resetForTesting();
        GoogleDriveAuth::instance().setBrowserLauncher({});
        DriveClient::setForTesting(std::nullopt);
        DriveAddress::setBaseForTesting({});
        testing_support::drainPostedEvents();
    }

    QList<QUrl> browsed;

    QString support() const { return dir.filePath(QStringLiteral("support")); }

    void makeLibrary() {
        LocalStoreOptions storeOptions;
        storeOptions.supportFolder = [path = support()] { return path; };
        store = std::make_shared<DriveStateStore>(std::move(storeOptions));
        LibraryOptions options;
        options.store = store;
        options.welcomeNotebook = [] {
            auto starter = std::make_shared<Notebook>(QStringLiteral("starter"));
            starter->deleted = true;
            starter->purged = true;
            return starter;
        };
        library = std::make_shared<Library>(std::move(options));
        testing_support::waitFor(library->load());
    }

    // Left out of SetUp so that a test can change the client or the stored state before the
    // controller reads it.
    void makeSync() {
        sync = std::make_unique<NotesDriveSync>(clock, nullptr, series::SeriesAppLifecycle::instance(), &ink);
        // A pass can emit changed several times, so counted_ lets it add one to passes and is
        // cleared when syncing ends. Connecting before load means a pass started by loading is
        // counted too. The checks on sync cover a signal during destruction, when the unique_ptr
        // is already null.
        QObject::connect(sync.get(), &NotesDriveSync::changed, [this] {
            if (sync && sync->syncing() && sync->status() == NotesDriveSync::kSyncing && !counted_) {
                counted_ = true;
                ++passes;
            }
            if (sync && !sync->syncing())
                counted_ = false;
        });
        testing_support::waitFor(sync->load(*library));
    }

    // Connects the fake's signing-in account and lets its first pass run.
    void connectAccount() {
        testing_support::waitFor(sync->connect());
        ASSERT_TRUE(sync->account().has_value()) << sync->status().toStdString();
        settle();
    }

    // Fires the timers due now and waits for the pass they start.
    void settle(qint64 ms = 0) {
        clock.advance(ms);
        // A failed assertion here leaves just this helper; the calling test goes on.
        ASSERT_TRUE(testing_support::waitUntil([this] { return !sync->syncing(); }, 60'000));
        testing_support::drainPostedEvents();
    }

    NotebookPtr add(const QString& title, NotebookOptions options = {}) {
        auto notebook = std::make_shared<Notebook>(title, std::move(options));
        EXPECT_TRUE(testing_support::waitFor(library->save(notebook)));
        return notebook;
    }

    // Returns null when no notebook has the id.
    NotebookPtr find(const QString& id) const {
        for (const NotebookPtr& notebook : library->notebooks())
            if (notebook->id() == id)
                return notebook;
        return nullptr;
    }

    // Every file of the library's folder with its bytes.
    QHash<QString, QByteArray> localFiles() const {
        // Keyed by path, so two snapshots compare equal when the same files hold the same bytes.
        QHash<QString, QByteArray> files;
        QDirIterator it(dir.filePath(QStringLiteral("support/notes_v1")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                files.insert(path, file.readAll());
        }
        return files;
    }

    // Gives an empty string when the state file cannot be opened, for instance before the first
    // write.
    QString stateFile() const {
        QFile file(dir.filePath(QStringLiteral("support/notes_drive_state.json")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    bool counted_ = false;
};

}  // namespace library_testing
