#pragma once

// What the tests of the root view and the launch screen share: a support folder of their
// own for the preferences, the process-wide services put back to their start state, a
// fake platform, and the launch screen's injected pieces counted.

#include "account/NotesDeviceLoginLinkGate.h"
#include "account/NotesLoginLinks.h"
#include "account/ServiceAddress.h"
#include "app/LaunchScreen.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "design/NotesIcon.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "library/LibraryScreen.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesVersion.h"
#include "support/FakeChannel.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QCborValue>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace notes::testing {

// The assets folder of the repository.
QString repositoryAssets();

inline QString deviceLoginLink() {
    return QStringLiteral("corvellenotes://device-login/%1?ticket=%2")
        .arg(QString(43, QLatin1Char('A')), QString(43, QLatin1Char('t')));
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(support.isValid());
        // The start-up's usage report and whatever else reaches the service or the
        // application-support folder stay inside the test.
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", support.path().toUtf8());
        ASSERT_TRUE(service.start());
        service.route(QStringLiteral("/api/notes-activity.php"), testing_support::HttpResponse::json(200, "{}"));
        ServiceAddress::setBaseForTesting(service.baseUrl());
        NotesAppearance& appearance = NotesAppearance::instance();
        appearance.resetForTesting();
        appearance.setSupportFolder(support.path());
        NotesIcon::setAssetsFolder(repositoryAssets());
        NotesLoginLinks::instance()->resetForTesting();
        series::SeriesNavigationHistory::instance()->clear();
        LaunchScreen::setIntroduction([this](QWidget*) {
            ++introductions;
            introduction = engine::startedPromise<void>();
            return introduction->future();
        });
        LaunchScreen::setWhatsNew([this](QWidget*) {
            ++whatsNewSheets;
            return engine::readyFuture();
        });
        // The library screen works on a catalogue in the test's own folder.
        LaunchScreen::setLibraryFactory([this] {
            LocalStoreOptions store;
            store.supportFolder = [path = support.path()] { return path; };
            LibraryScreenOptions options;
            options.library = std::make_shared<Library>(LibraryOptions{.store = std::make_shared<LocalStore>(store)});
            options.reviewVisit = [](const QDateTime&, std::function<bool()>) { return engine::readyFuture(); };
            return new LibraryScreen(std::move(options));
        });
    }

    void TearDown() override {
        if (introduction)
            introduction->finish();
        testing_support::drainPostedEvents();
        LaunchScreen::setIntroduction({});
        LaunchScreen::setWhatsNew({});
        LaunchScreen::setLibraryFactory({});
        NotesLoginLinks::instance()->resetForTesting();
        NotesDeviceLoginLinkGate::setApprovalOpener({});
        series::SeriesNavigationHistory::instance()->clear();
        NotesIcon::setAssetsFolder({});
        ServiceAddress::setBaseForTesting(QUrl());
        if (previousDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previousDataHome);
    }

    // The preferences as read at start: `file` written first (none: a first start).
    void loadPreferences(const std::optional<QByteArray>& file = std::nullopt) {
        if (file) {
            QFile out(support.filePath(QStringLiteral("notes_appearance.json")));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(*file);
        }
        testing_support::waitFor(NotesAppearance::instance().load());
    }

    // The platform reports `version` on the version channel (none: nothing answers).
    void reportVersion(const QString& version) {
        platform.answer(QString::fromLatin1(kAppVersionChannel),
                        [version](const engine::MethodCall&) { return engine::MethodResult::success(version); });
    }
    int versionQuestions() const { return platform.calls(QString::fromLatin1(kAppVersionChannel)).size(); }

    QTemporaryDir support;
    QByteArray previousDataHome;
    testing_support::LocalHttpServer service;
    testing_support::FakePlatform platform;
    int introductions = 0;
    int whatsNewSheets = 0;
    std::shared_ptr<QPromise<void>> introduction;
};

}  // namespace notes::testing
