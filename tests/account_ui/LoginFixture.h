#pragma once

// The login screen over a shown window: the service played by the local server, secure
// storage on its channel, the browser faked, and the animations stepped by hand.

#include "account/AccountFixture.h"
#include "account/NotesSocialLogin.h"
#include "account_ui/LoginScreen.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/NotesIcon.h"
#include "shell/PageWindow.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace login_testing {

using namespace account_testing;

// The application's assets folder of the source tree.
QString assetsFolder();

class LoginTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        notes::NotesIcon::setAssetsFolder(assetsFolder());
        notes::NotesSocialLogin::setSupportProbe([this] { return notes::readyFuture(browserSupported); });
        notes::NotesSocialLogin::setUrlLauncher([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        page.show(QSize(1024, 768), driver);
        // The study timer of the signed-out owner, loaded before a test changes it.
        resultOf(notes::NotesStudy::instance()->load());
    }
    void TearDown() override {
        page.close();
        notes::setLoginProfileSetup({});
        notes::NotesSocialLogin::resetForTesting();
        notes::NotesIcon::setAssetsFolder(QString());
        AccountTest::TearDown();
    }

    // Waits for a condition while the animations move on.
    bool until(const std::function<bool()>& condition, int timeoutMs = 20000) {
        return testing_support::waitUntil(
            [&] {
                driver.advanceBy(16);
                return condition();
            },
            timeoutMs);
    }
    void settle(int ms = 700) { testing_support::PageWindow::settle(driver, ms); }

    // Opens the screen and waits until it is in place.
    notes::LoginScreen* open(notes::LoginScreenOptions options = {}) {
        shown = notes::showNotesLogin(page.pageContent, options);
        settle();
        return screen();
    }
    notes::LoginScreen* screen() const { return page.window->findChild<notes::LoginScreen*>(); }

    template <typename T = QWidget>
    T* named(const QString& name) const {
        return page.window->findChild<T*>(name);
    }
    void click(const QString& name) {
        auto* button = named<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        button->click();
    }
    // Fills the fields; `confirmation` only in registration mode.
    void fill(const QString& email, const QString& password, const QString& confirmation = {}) {
        notes::LoginScreen* s = screen();
        s->emailField()->setText(email);
        s->passwordField()->setText(password);
        s->confirmationField()->setText(confirmation);
    }
    // Waits for a dialog and answers it with its button "<key>-confirm" or "<key>-cancel".
    void answer(const QString& key, bool confirm) {
        ASSERT_TRUE(until([&] { return named(key) != nullptr; })) << key.toStdString();
        settle();
        click(key + (confirm ? QStringLiteral("-confirm") : QStringLiteral("-cancel")));
        ASSERT_TRUE(until([&] { return named(key) == nullptr || !named(key)->isVisible(); }));
        settle();
    }
    // The message of the notification on screen, or "" for none.
    QString notification() const {
        notes::LoginScreen* s = screen();
        return s && s->notification() ? s->notification()->message() : QString();
    }

    static boost::json::object loginReply(const char* token, const char* id, const char* name, bool complete = true) {
        boost::json::object reply;
        reply["access_token"] = token;
        reply["refresh_token"] = std::string(token) + "-refresh";
        reply["profile"] = profileOf(id, name, complete);
        return reply;
    }

    testing_support::ManualAnimationDriver driver;
    testing_support::PageWindow page;
    QFuture<std::optional<bool>> shown;
    bool browserSupported = true;
    QList<QUrl> opened;
};

}  // namespace login_testing
