// Device login: the new device's code page (with its code, expired, and over the login
// page), the approval page (loaded and failed) and the QR scanner. Every request is
// answered in place; nothing reaches the service.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/NavigatorScene.h"
#include "gallery/scenes/SceneKit.h"

#include "account/ServiceAddress.h"
#include "account_ui/LoginScreen.h"
#include "account_ui/NotesDeviceLoginScanner.h"
#include "account_ui/SeriesDeviceLoginApproval.h"
#include "account_ui/SeriesDeviceLoginPage.h"
#include "engine/Futures.h"
#include "shell/NotesAppearance.h"
#include "tests/support/ManualAppClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QThread>

namespace {

// Builds the answer to a create request. The id in the link repeats request_id, and approvalPage
// uses the same R and S strings as its ticket, so both ends of the login show one matching
// request. The lifetime is the only part that varies.
boost::json::object createReply(int expiresIn = 180) {
    const QString host = notes::ServiceAddress::base().host();
    const std::string link = "https://" + host.toStdString() + "/device-login/notes/#id=" + std::string(43, 'R') +
                             "&ticket=" + std::string(43, 'S');
    return {{"request_id", std::string(43, 'R')},
            {"device_token", std::string(43, 'D')},
            {"display_code", "7F3A09C2"},
            {"verification_uri", link},
            {"expires_in", expiresIn}};
}

// Create answers the reply; poll keeps waiting.
notes::DeviceLoginRequest::Request answering(int expiresIn = 180) {
    return [expiresIn](const boost::json::object& body) {
        // Reads the action with at(), which throws when the key is absent, so a request body must
        // name one. Any action other than create gets the pending status, so the login is never
        // approved and the page stays on its code.
        if (body.at("action").as_string() == "create")
            return engine::readyFuture(createReply(expiresIn));
        return engine::readyFuture(boost::json::object{{"status", "pending"}});
    };
}

// Only stores the settle step and returns the host; the page itself is built when settle runs. The
// lambda therefore copies the navigator scene and the driver instead of referring to locals that
// are gone by then.
QWidget* codePage(gallery::SceneContext& scene, bool expired) {
    gallery::NavigatorScene s = gallery::navigatorScene(scene, QSize(520, 760));
    scene.settle = [s, expired, driver = scene.driver] {
        s.navigator->setGeometry(s.frame->rect());
        // The clock moves only here, so that the code can run out at once.
        auto clock = std::make_unique<testing_support::ManualAppClock>();
        // Built while the manual clock already stands, and the clock is released only after the
        // last advance. The expired scene gets a lifetime of 1 and moves the clock by 3000, well
        // past it; the other gets 180 and leaves the clock still.
        auto* page = new notes::SeriesDeviceLoginPage({.request = answering(expired ? 1 : 180),
                                                       .deviceName = QStringLiteral("タブレット")},
                                                      s.navigator->top()->content());
        page->setGeometry(s.navigator->top()->content()->rect());
        page->show();
        // Queued work runs before the clock moves, so that the code is there before it can expire.
        QApplication::processEvents();
        if (expired)
            clock->advance(3000);
        QApplication::processEvents();
        driver->advanceBy(300);
        clock.reset();
        gallery::settleGlass();
    };
    return s.host;
}

// Gives the same answer whatever the body holds. A failure is a future carrying the exception, not
// a throw from the call, so it reaches the page the way a failed request would.
notes::DeviceLoginApproval::Request approvalRequest(bool fails) {
    return [fails](const boost::json::object&) {
        if (fails)
            return engine::failedFuture<boost::json::object>(std::runtime_error("gone"));
        return engine::readyFuture(
            boost::json::object{{"client", "notes"}, {"device_name", "iPad Air"}, {"display_code", "7F3A09C2"}});
    };
}

QWidget* approvalPage(gallery::SceneContext& scene, bool fails) {
    gallery::NavigatorScene s = gallery::navigatorScene(scene, QSize(520, 760));
    scene.settle = [s, fails, driver = scene.driver] {
        s.navigator->setGeometry(s.frame->rect());
        notes::SeriesDeviceLoginApprovalOptions options;
        // The same id and ticket strings that createReply puts in its link.
        options.ticket = {QString(43, QLatin1Char('R')), QString(43, QLatin1Char('S'))};
        options.request = approvalRequest(fails);
        auto* page = new notes::SeriesDeviceLoginApproval(std::move(options), s.navigator->top()->content());
        page->setGeometry(s.navigator->top()->content()->rect());
        page->show();
        QApplication::processEvents();
        // Looked up only after the events above have run, since the box may appear with the loaded
        // reply. It is ticked in the loaded scene alone, and a missing box is passed over.
        if (auto* box = page->findChild<QCheckBox*>(QStringLiteral("device-login-approval-confirm")); box && !fails)
            box->setChecked(true);
        QApplication::processEvents();
        driver->advanceBy(300);
        // Comes last, so that the glass is settled over the page in its final state.
        gallery::settleGlass();
    };
    return s.host;
}

}  // namespace

GALLERY_SCENE("device-login-code") { return codePage(scene, false); }

GALLERY_SCENE("device-login-expired") { return codePage(scene, true); }

// The code page over the login page, as the login screen's sheet shows it.
GALLERY_SCENE("login-device-overlay") {
    gallery::NavigatorScene s = gallery::navigatorScene(scene, QSize(390, 800));
    scene.settle = [s, driver = scene.driver] {
        s.navigator->setGeometry(s.frame->rect());
        // Set on the class, not on one screen, so it has to be in place before the login is shown
        // and a request can go out.
        notes::LoginScreen::setDeviceLoginTransportForTesting(answering());
        (void)notes::showNotesLogin(s.navigator->top()->content());
        driver->advanceBy(700);
        QApplication::processEvents();
        if (auto* screen = s.host->findChild<notes::LoginScreen*>()) {
            (void)screen->deviceLogin();
            // The study-timer check reads its store first.
            for (int i = 0; i < 200 && !(screen->deviceLoginPage() && screen->deviceLoginPage()->flow()->flow()); ++i) {
                // Waits in real time, since the driver does not move the store's work. At most 200
                // rounds of 5 ms, about one second, and it stops as soon as the page has its flow;
                // if that never comes, the scene goes on without it.
                QApplication::processEvents();
                QThread::msleep(5);
            }
            driver->advanceInSteps(400);
        }
        // Stands outside the check for the screen, so the transport is cleared even when no login
        // screen was found and does not leak into later scenes.
        notes::LoginScreen::setDeviceLoginTransportForTesting({});
        gallery::settleGlass();
    };
    return s.host;
}

GALLERY_SCENE("device-login-approval") { return approvalPage(scene, false); }

GALLERY_SCENE("device-login-approval-error") { return approvalPage(scene, true); }

GALLERY_SCENE("device-login-scanner") {
    gallery::NavigatorScene s = gallery::navigatorScene(scene, QSize(430, 800));
    scene.settle = [s, driver = scene.driver] {
        s.navigator->setGeometry(s.frame->rect());
        auto* scanner = new notes::NotesDeviceLoginScanner({.preview = true}, s.navigator->top()->content());
        scanner->setGeometry(s.navigator->top()->content()->rect());
        scanner->show();
        // A code that is no login code was held in front of the camera.
        scanner->detect({QStringLiteral("https://example.com/menu")});
        // Lets whatever the detected text set off run before the animations are advanced.
        QApplication::processEvents();
        driver->advanceBy(300);
        gallery::settleGlass();
    };
    return s.host;
}
