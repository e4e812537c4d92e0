// The account settings: the section and its header, the information and edit pages and
// their client, the switcher and the logout card, the deletion dialog and the picture,
// against the service played by the local server and several saved accounts.

#include "ProfileFixture.h"

#include "account/AccountKeys.h"
#include "account/AuthException.h"
#include "account_ui/AccountAvatarCard.h"
#include "account_ui/AccountDeletionDialog.h"
#include "account_ui/AccountSettingsContent.h"
#include "account_ui/AccountSettingsInfo.h"
#include "account_ui/AccountSettingsKit.h"
#include "account_ui/NotesAccountSettingsEditor.h"
#include "account_ui/NotesAccountSwitcher.h"
#include "design/NotesFormSheet.h"
#include "shell/NotesSnackBar.h"
#include "shell/SettingsFlow.h"
#include "shell/SettingsRows.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

using namespace profile_testing;
using notes::NotesAccount;

// The saved list is one JSON object keyed by public id, each entry holding a "profile" object.
// Tests read it with stored() and overwrite it in store.values to set up odd contents.
const QString kSavedKey = notes::accountkeys::kSavedAccounts;
const QString kAccountKey = notes::accountkeys::kAccount;

// Adds the logout, profile and settings services and the file picker to the profile fixture. The
// handlers read the fields below when a request arrives, so a test shapes an answer by changing a
// field, even after SetUp has run or while a page is open.
class AccountSettings : public ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        // holdLogout is read for each request. A held answer keeps the request open until
        // releaseHeld(), which lets a test look at the state in between.
        server.route(QStringLiteral("/api/logout.php"), [this](const HttpRequestRecord&) {
            HttpResponse response = HttpResponse::json(200, "{\"ok\":true}");
            response.hold = holdLogout;
            return response;
        });
        // The route calls through the std::function member instead of copying it, so a test can
        // assign a new handler without registering the route again.
        server.route(QStringLiteral("/api/profile.php"), [this](const HttpRequestRecord& request) {
            return profileService(request);
        });
        server.route(QStringLiteral("/api/settings.php"), [this](const HttpRequestRecord& request) {
            return settingsService(parse(request.body));
        });
        // Answers the platform's file selector with chosenFile, or with null when no file is set.
        // The count lets a test prove that repeated presses open a single picker.
        platform.answer(QString::fromLatin1(engine::channels::kFileSelector), [this](const engine::MethodCall&) {
            ++pickerCalls;
            return engine::MethodResult::success(chosenFile ? QCborValue(*chosenFile) : QCborValue(nullptr));
        });
    }
    void TearDown() override {
        // The hook is static, so it would carry over into the next test if it were not cleared
        // here.
        notes::AccountSettingsContent::setDisconnectForTesting({});
        // Held answers are let go and given time to arrive before the saved pictures and the base
        // fixture are reset, so no request is left waiting on the server during the teardown.
        server.releaseHeld();
        settle(300);
        notes::SavedAccountPictures::instance().resetForTesting();
        ProfileTest::TearDown();
    }

    // "u2" saved, "u1" signed in.
    void twoAccounts() {
        // The order matters: the later sign-in becomes the current account, while both stay in the
        // saved list. The requests are cleared last, so a test can compare exact request counts
        // from here on.
        signIn("access-2", "refresh-2", "u2", "二郎");
        signIn("access-1", "refresh-1", "u1", "一郎");
        server.clearRequests();
    }

    // The profile service: the profile of the bearer's account, or 401.
    std::function<HttpResponse(const HttpRequestRecord&)> profileService = [this](const HttpRequestRecord& request) {
        const boost::json::object body = parse(request.body);
        if (body.at("action") == "save") {
            saved.append(body);
            return saveReply;
        }
        const QByteArray bearer = request.header("authorization");
        for (const auto& [token, profile] : profiles)
            if (bearer == "Bearer " + token)
                return HttpResponse::json(200, json(boost::json::object{{"ok", true}, {"profile", profile}}));
        return HttpResponse::json(401, "{\"message\":\"no\"}");
    };
    std::function<HttpResponse(const boost::json::object&)> settingsService = [](const boost::json::object&) {
        return HttpResponse::json(200, "{\"ok\":true}");
    };

    // Shows the built page in the window and returns its first T, or null if there is none. The
    // page's future is kept in shownPage, which finishes when the page closes. T cannot be
    // deduced, so each caller names it.
    template <typename T>
    T* openPage(std::function<QWidget*()> builder) {
        shownPage = notes::showNotesSettingsPage(page.pageContent, std::move(builder));
        settle();
        return page.window->findChild<T*>();
    }
    notes::AccountSettingsContent* openSection() {
        return openPage<notes::AccountSettingsContent>([this] {
            notes::AccountSettingsActions actions;
            // Opening the information page is only counted, so the section can be tested without a
            // second page on top of it.
            actions.openInfo = [this] { ++infoOpened; };
            actions.openCredits = [] {};
            return new notes::AccountSettingsContent(actions);
        });
    }
    // The widget of that name that is shown, or null.
    QWidget* shown(const QString& name) const {
        // A name can belong to more than one widget, for example on a page that is covered or
        // closing, so hidden matches are skipped rather than taking the first one found.
        for (QWidget* widget : page.window->findChildren<QWidget*>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    QString textOf(const QString& name) const {
        auto* text = qobject_cast<notes::SettingsText*>(shown(name));
        return text ? text->text() : QStringLiteral("<none>");
    }
    void tapRow(const QString& name) {
        auto* row = qobject_cast<notes::SettingsRow*>(shown(name));
        // A fatal assertion leaves only this helper. The calling test goes on, so its own checks
        // have to notice that nothing was tapped.
        ASSERT_TRUE(row) << name.toStdString();
        row->tap();
    }
    // Polls until a visible T exists and returns the last one found. On a timeout it records a
    // failure and returns null, which is why callers assert the pointer before using it. The
    // settle afterwards gives the widget time to finish opening before a test clicks in it.
    template <typename T>
    T* waitFor() {
        T* found = nullptr;
        EXPECT_TRUE(until([&] {
            // Reset on each poll, so a widget that was visible in an earlier round but has since
            // been hidden or deleted is not returned.
            found = nullptr;
            for (T* widget : page.window->findChildren<T*>())
                if (widget->isVisible())
                    found = widget;
            return found != nullptr;
        }));
        settle(400);
        return found;
    }
    QList<HttpRequestRecord> logouts() const { return server.requests(QStringLiteral("/api/logout.php")); }

    // Pairs an access token with the profile the service returns for it. Tests replace entries to
    // change a profile or to make a token unknown.
    QList<std::pair<QByteArray, boost::json::object>> profiles{{"access-1", profileOf("u1", "一郎")},
                                                               {"access-2", profileOf("u2", "二郎")}};
    QList<boost::json::object> saved;
    // The answer to each save, whatever was sent. Its profile already carries the new name the
    // editor tests type in, so the session can take the name from the reply.
    HttpResponse saveReply = HttpResponse::json(200, "{\"ok\":true,\"profile\":{\"public_id\":\"u1\",\"display_name\":\"新しい名前\"}}");
    bool holdLogout = false;
    int pickerCalls = 0;
    int infoOpened = 0;
    // Finishes when the page opened by openPage closes, which is how a test sees that a section
    // has closed itself.
    QFuture<QVariant> shownPage;
};

// --- The section --------------------------------------------------------------------------------

TEST_F(AccountSettings, SignedOutTheHeaderOffersLoginAndDeletingExplainsItself) {
    // Nobody is signed in here, so the header falls back to its general name and the rows that
    // need an account are hidden, while the switch row stays.
    openSection();
    EXPECT_EQ(textOf(QStringLiteral("settings-account-name")), QStringLiteral("Corvelleアカウント"));
    EXPECT_EQ(textOf(QStringLiteral("settings-account-identifier")), QStringLiteral("未ログイン"));
    auto* picture = qobject_cast<notes::AccountPictureCircle*>(shown(QStringLiteral("settings-account-avatar")));
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->showsPicture());
    EXPECT_FALSE(shown(QStringLiteral("settings-avatar-edit")));
    EXPECT_TRUE(shown(QStringLiteral("settings-login")));
    EXPECT_FALSE(shown(QStringLiteral("settings-account-info")));
    EXPECT_FALSE(shown(QStringLiteral("settings-account-session")));
    EXPECT_TRUE(shown(QStringLiteral("settings-account-switch")));

    // Without an account there is nothing to delete, so the row opens an explanation in place of
    // the deletion dialog. The request count at the end covers the whole test: neither opening the
    // section nor this path contacts the service.
    tapRow(QStringLiteral("settings-delete-account"));
    ASSERT_TRUE(until([&] { return shown(QStringLiteral("settings-delete-signed-out")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("settings-delete-signed-out-text")),
              QStringLiteral("削除するアカウントにログインしてから、この設定を開いてください。"));
    settle();
    click(QStringLiteral("settings-delete-signed-out-close"));
    ASSERT_TRUE(until([&] { return !shown(QStringLiteral("settings-delete-signed-out")); }));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AccountSettings, TheHeaderNamesTheAccountByEmailThenHandle) {
    // The optionals separate an absent member from an empty one, and both have to fall through. In
    // the second case the empty email gives way to "@ichiro"; in the third the empty handle leaves
    // the general account name.
    const struct {
        std::optional<const char*> name;
        std::optional<const char*> email;
        std::optional<const char*> handle;
        QString shownName;
        QString identifier;
    } cases[] = {
        {"一郎", "ichiro@example.jp", "ichiro", QStringLiteral("一郎"), QStringLiteral("ichiro@example.jp")},
        {"一郎", "", "ichiro", QStringLiteral("一郎"), QStringLiteral("@ichiro")},
        {"一郎", std::nullopt, "", QStringLiteral("一郎"), QStringLiteral("Corvelleアカウント")},
        {std::nullopt, std::nullopt, "ichiro", QStringLiteral("Corvelleアカウント"), QStringLiteral("@ichiro")},
        {"", std::nullopt, std::nullopt, QStringLiteral("Corvelleアカウント"), QStringLiteral("Corvelleアカウント")},
    };
    // Opened once, before anyone signs in, so each case also proves that the open header follows
    // account changes without being rebuilt by the test.
    openSection();
    for (const auto& c : cases) {
        // The public id is the same in each round, so a case replaces the profile of one account
        // instead of adding another.
        boost::json::object profile{{"public_id", "u1"}, {"profile_complete", true}};
        // A missing optional leaves the key out altogether rather than writing null or an empty
        // string.
        if (c.name)
            profile["display_name"] = *c.name;
        if (c.email)
            profile["email"] = *c.email;
        if (c.handle)
            profile["handle"] = *c.handle;
        // Setting a token and then remembering a profile signs the account in directly, without
        // going through the login screen.
        NotesAccount::setToken(QStringLiteral("access-1"));
        resultOf(NotesAccount::remember(boost::json::object{{"profile", profile}}));
        settlePicture();
        settle(100);
        EXPECT_EQ(textOf(QStringLiteral("settings-account-name")), c.shownName) << c.identifier.toStdString();
        EXPECT_EQ(textOf(QStringLiteral("settings-account-identifier")), c.identifier);
    }
    // Signed in: the badge, the information and logout rows; no login button.
    EXPECT_TRUE(shown(QStringLiteral("settings-avatar-edit")));
    EXPECT_TRUE(shown(QStringLiteral("settings-account-info")));
    EXPECT_TRUE(shown(QStringLiteral("settings-account-session")));
    EXPECT_FALSE(shown(QStringLiteral("settings-login")));
    tapRow(QStringLiteral("settings-account-info"));
    EXPECT_EQ(infoOpened, 1);
}

// --- Logout -------------------------------------------------------------------------------------

TEST_F(AccountSettings, ChoosingTheSignedInAccountLogsItOutEverywhereOnTheDevice) {
    twoAccounts();
    // The service's answer is held back to show that signing out on the device does not wait for
    // it.
    holdLogout = true;
    notes::AccountSettingsContent* section = openSection();
    // When signed in, authenticate() opens the logout card, and its future finishes once the
    // choice has been carried out.
    QFuture<void> flow = section->authenticate();
    auto* card = waitFor<notes::NotesLogoutCard>();
    ASSERT_TRUE(card);
    ASSERT_TRUE(until([&] { return card->shownAccounts().size() == 2; }));
    // The card starts with the current account selected, so confirming at once logs out u1.
    EXPECT_EQ(card->selected(), QStringLiteral("u1"));
    click(QStringLiteral("logout-card-confirm"));
    resultOf(flow);
    EXPECT_FALSE(NotesAccount::token());
    ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
    // All of this holds while the service has yet to answer: the current account is gone, u1 has
    // left the saved list and u2 remains. The token pair of u1 stays in the queue until the
    // request is done.
    EXPECT_FALSE(store.values.contains(kAccountKey));
    EXPECT_FALSE(stored(kSavedKey).contains("u1"));
    EXPECT_TRUE(stored(kSavedKey).contains("u2"));
    EXPECT_EQ(queue(), QStringList{pair("access-1", "refresh-1")});
    server.releaseHeld();
    waitForDrain();
    // Once the queue has drained, exactly one request has been made, and it carries the token of
    // u1, although the session had already dropped that token when the request was answered.
    ASSERT_EQ(logouts().size(), 1);
    EXPECT_EQ(logouts()[0].header("authorization"), QByteArray("Bearer access-1"));
}

TEST_F(AccountSettings, ChoosingAnotherAccountLogsOnlyThatOneOutAndAnswersNo) {
    twoAccounts();
    notes::AccountSettingsContent* section = openSection();
    // The future answers whether the current account should be logged out. Choosing u2 gives
    // false, because the card deals with that account itself and the caller has nothing left to
    // do.
    QFuture<bool> asked = notes::confirmNotesLogout(section);
    auto* card = waitFor<notes::NotesLogoutCard>();
    ASSERT_TRUE(card);
    ASSERT_TRUE(until([&] { return shown(QStringLiteral("logout-account-u2")) != nullptr; }));
    QTest::mouseClick(shown(QStringLiteral("logout-account-u2")), Qt::LeftButton);
    EXPECT_EQ(card->selected(), QStringLiteral("u2"));
    click(QStringLiteral("logout-card-confirm"));
    EXPECT_FALSE(resultOf(asked));
    waitForDrain();
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
    EXPECT_FALSE(stored(kSavedKey).contains("u2"));
    ASSERT_EQ(logouts().size(), 1);
    // The request uses the token kept in the saved entry of u2, not that of the current session,
    // which stays signed in as u1.
    EXPECT_EQ(logouts()[0].header("authorization"), QByteArray("Bearer access-2"));
    EXPECT_TRUE(page.window->findChildren<notes::NotesSnackBar*>().isEmpty());
}

TEST_F(AccountSettings, AnAccountChangeWhileTheCardIsOpenLogsNobodyOut) {
    twoAccounts();
    notes::AccountSettingsContent* section = openSection();
    QFuture<void> flow = section->authenticate();
    auto* card = waitFor<notes::NotesLogoutCard>();
    ASSERT_TRUE(card);
    // The card was opened for u1 and still has it selected when u2 becomes the current account.
    // Confirming now has to be dropped: acting on it could log out an account the user did not
    // mean, so u1 stays saved and no request is sent.
    resultOf(NotesAccount::activateSavedAccount(QStringLiteral("u2")));
    settlePicture();
    click(QStringLiteral("logout-card-confirm"));
    resultOf(flow);
    settle(300);
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u2"));
    EXPECT_TRUE(stored(kSavedKey).contains("u1"));
    EXPECT_TRUE(logouts().isEmpty());
}

TEST_F(AccountSettings, AConfirmedLogoutGoesThroughWhenTheSectionClosesDuringTheNotificationStep) {
    twoAccounts();
    // A promise the test finishes by hand stands for the step that takes the notifications down.
    // It is shared because the hook keeps its own copy, and it has to be started before finish()
    // can complete its future.
    auto disconnected = std::make_shared<QPromise<void>>();
    disconnected->start();
    notes::AccountSettingsContent::setDisconnectForTesting([disconnected](const QString&) { return disconnected->future(); });
    notes::AccountSettingsContent* section = openSection();
    QFuture<void> flow = section->authenticate();
    ASSERT_TRUE(waitFor<notes::NotesLogoutCard>());
    click(QStringLiteral("logout-card-confirm"));
    // The card closing shows that the confirmation was taken. From here the flow waits for the
    // promise, so what follows happens in the middle of the logout.
    ASSERT_TRUE(until([&] { return !shown(QStringLiteral("logout-card")); }));
    // The section closes while push notifications are taken down.
    notes::notesPopSheet(section);
    ASSERT_TRUE(until([&] { return shownPage.isFinished(); }));
    // The page is gone, but u1 stays signed in until the notification step ends.
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
    disconnected->finish();
    // The flow completes after its page has closed, so the steps after the wait cannot rely on the
    // section still being there.
    resultOf(flow);
    EXPECT_FALSE(NotesAccount::token());
    ASSERT_TRUE(until([&] { return logouts().size() == 1; }));
    EXPECT_EQ(logouts()[0].header("authorization"), QByteArray("Bearer access-1"));
}

TEST_F(AccountSettings, ASwitchDuringTheNotificationStepKeepsTheNewAccount) {
    twoAccounts();
    auto disconnected = std::make_shared<QPromise<void>>();
    disconnected->start();
    notes::AccountSettingsContent::setDisconnectForTesting([disconnected](const QString&) { return disconnected->future(); });
    notes::AccountSettingsContent* section = openSection();
    QFuture<void> flow = section->authenticate();
    ASSERT_TRUE(waitFor<notes::NotesLogoutCard>());
    click(QStringLiteral("logout-card-confirm"));
    ASSERT_TRUE(until([&] { return !shown(QStringLiteral("logout-card")); }));
    // The user had confirmed for u1, but u2 is current when the step ends. The account has to be
    // compared again after the wait, otherwise the logout would hit u2. Neither account is logged
    // out.
    resultOf(NotesAccount::activateSavedAccount(QStringLiteral("u2")));
    settlePicture();
    disconnected->finish();
    resultOf(flow);
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u2"));
    EXPECT_TRUE(logouts().isEmpty());
}

TEST_F(AccountSettings, SignedOutTheCardStartsWithNothingChosen) {
    twoAccounts();
    // Logging out u1 leaves u2 in the saved list, so the card has something to show but no current
    // account to select.
    resultOf(NotesAccount::logout());
    waitForDrain();
    QFuture<bool> asked = notes::confirmNotesLogout(page.pageContent);
    auto* card = waitFor<notes::NotesLogoutCard>();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->selected());
    // Nothing is selected, so there is nothing to confirm; the button becomes usable only once a
    // row is pressed.
    EXPECT_FALSE(card->logoutButton()->isEnabled());
    ASSERT_TRUE(until([&] { return shown(QStringLiteral("logout-account-u2")) != nullptr; }));
    QTest::mouseClick(shown(QStringLiteral("logout-account-u2")), Qt::LeftButton);
    EXPECT_TRUE(card->logoutButton()->isEnabled());
    click(QStringLiteral("logout-card-cancel"));
    // Cancelling answers false even though a row was selected, so a selection alone has no effect.
    EXPECT_FALSE(resultOf(asked));
}

// --- The editor ---------------------------------------------------------------------------------

TEST_F(AccountSettings, TheEditorChecksItsInputBeforeSendingAnything) {
    twoAccounts();
    const notes::NotesAccountSettingsEditor editor;
    const QString name = notes::NotesAccountSettingsEditor::kNameInvalid;
    const QString handle = notes::NotesAccountSettingsEditor::kHandleInvalid;
    const struct {
        QString displayName;
        QString handle;
        QString message;
    } profileCases[] = {
        {QString(51, QLatin1Char('a')), QStringLiteral("ab_1.c"), name},
        {QStringLiteral("   "), QStringLiteral("ab_1.c"), name},
        {QStringLiteral("一郎"), QStringLiteral("Ab_1.c"), handle},
        {QStringLiteral("一郎"), QStringLiteral("ab"), handle},
        {QStringLiteral("一郎"), QString(31, QLatin1Char('a')), handle},
    };
    for (const auto& c : profileCases) {
        const std::exception_ptr failure = failureOf(editor.saveProfile(c.displayName, c.handle));
        // The pointer is null when the save succeeded, and rethrowing a null exception pointer is
        // undefined, so the assertion has to come first.
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const notes::AuthException& error) {
            EXPECT_EQ(error.message(), c.message) << c.displayName.toStdString() << " " << c.handle.toStdString();
        }
    }
    const struct {
        QString address;
        QString password;
        QString message;
    } emailCases[] = {
        {QStringLiteral("taro@example"), QStringLiteral("secret"), notes::NotesAccountSettingsEditor::kEmailInvalid},
        {QStringLiteral("taro@@example.jp"), QStringLiteral("secret"), notes::NotesAccountSettingsEditor::kEmailInvalid},
        {QStringLiteral("taro@example.jp"), QString(), notes::NotesAccountSettingsEditor::kPasswordMissing},
    };
    for (const auto& c : emailCases) {
        const std::exception_ptr failure = failureOf(editor.changeEmail(c.address, c.password));
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const notes::AuthException& error) {
            EXPECT_EQ(error.message(), c.message) << c.address.toStdString();
        }
    }
    // 3 MiB is 3145728 bytes, so this picture is one byte over the limit. The next test sends
    // exactly 3145728 bytes and passes.
    const std::exception_ptr tooLarge = failureOf(editor.saveAvatar(QByteArray(3 * 1024 * 1024 + 1, 'x')));
    ASSERT_TRUE(tooLarge);
    try {
        std::rethrow_exception(tooLarge);
    } catch (const notes::AuthException& error) {
        EXPECT_EQ(error.message(), notes::NotesAccountSettingsEditor::kAvatarTooLarge);
    }
    // Counts over all the cases above, so not one of the refused inputs reached the service.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AccountSettings, TheEditorSendsWhatPassedTrimmedOrAsTyped) {
    twoAccounts();
    boost::json::object fetched = profileOf("u1", "一郎");
    // Phone and bio are not arguments of saveProfile, yet the service expects them in a save. The
    // editor has to carry them over from the fetched profile, or a change of name would lose them.
    fetched["phone"] = "090";
    fetched["bio"] = "よろしく";
    profiles[0].second = fetched;
    QList<boost::json::object> settings;
    settingsService = [&settings](const boost::json::object& body) {
        settings.append(body);
        return HttpResponse::json(200, "{\"ok\":true}");
    };
    const notes::NotesAccountSettingsEditor editor;
    // The address is trimmed but the password goes out as typed. Two spaces therefore count as a
    // password, and only an empty one is refused.
    resultOf(editor.changeEmail(QStringLiteral("  new@example.jp "), QStringLiteral("  ")));
    ASSERT_EQ(settings.size(), 1);
    EXPECT_EQ(json(settings[0]),
              QByteArray(R"({"action":"request_email_change","email":"new@example.jp","password":"  "})"));

    resultOf(editor.saveProfile(QStringLiteral(" 新しい名前 "), QStringLiteral("ab_1.c")));
    ASSERT_EQ(saved.size(), 1);
    std::vector<std::string> keys;
    // A Boost.JSON object iterates in insertion order, so comparing the list checks the order of
    // the members as well as their names. The time zone offset is checked by name only, since its
    // value depends on the machine.
    for (const auto& member : saved[0])
        keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"action", "handle", "display_name", "phone", "grade", "bio", "remove_avatar",
                                              "tz_offset_minutes"}));
    EXPECT_EQ(saved[0].at("display_name").as_string(), "新しい名前");
    EXPECT_EQ(saved[0].at("phone").as_string(), "090");
    // A grade with no value is sent as an empty string, so the member is present in the request
    // either way.
    EXPECT_EQ(saved[0].at("grade").as_string(), "");
    EXPECT_EQ(saved[0].at("bio").as_string(), "よろしく");
    EXPECT_EQ(NotesAccount::displayName(), QStringLiteral("新しい名前"));

    // A picture of exactly 3 MiB is sent.
    resultOf(editor.saveAvatar(QByteArray(3 * 1024 * 1024, 'x')));
    // A picture goes through the same save action as the profile, so it is the second entry in
    // saved.
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[1].at("avatar_mime").as_string(), "image/png");
    // Decoding the base64 text again proves that the whole picture was sent, not just that the
    // member exists.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray(saved[1].at("avatar_data").as_string().c_str())).size(), 3 * 1024 * 1024);
}

TEST_F(AccountSettings, AProfileReplyWithoutAProfileLeavesTheSessionAsItWas) {
    twoAccounts();
    // The status and "ok" report success, but the profile is missing, so the editor has nothing to
    // take over and must report the save as unconfirmed.
    saveReply = HttpResponse::json(200, "{\"ok\":true}");
    const int changes = NotesAccount::changes();
    const notes::NotesAccountSettingsEditor editor;
    const std::exception_ptr failure = failureOf(editor.saveProfile(QStringLiteral("別の名前"), QStringLiteral("ab_1.c")));
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const notes::AuthException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("保存結果を確認できませんでした。"));
    }
    EXPECT_EQ(NotesAccount::displayName(), QStringLiteral("一郎"));
    // The name alone could match by chance of timing; the unchanged counter shows that no account
    // change was announced at all.
    EXPECT_EQ(NotesAccount::changes(), changes);
}

TEST_F(AccountSettings, TheEditPageShowsTheFirstFailureAndSendsNothing) {
    twoAccounts();
    // The page reports through two callbacks, recorded here: done when a save went through, and
    // busy around each attempt.
    int done = 0;
    QList<bool> busy;
    auto* edit = openPage<notes::AccountSettingsEditPage>([&] {
        return new notes::AccountSettingsEditPage(QStringLiteral("profile"), [&done](bool) { ++done; },
                                                  [&busy](bool value) { busy.append(value); });
    });
    ASSERT_TRUE(edit);
    // The fields are filled from the session. The zero request count further down also covers
    // opening the page.
    EXPECT_EQ(edit->nameField()->text(), QStringLiteral("一郎"));
    EXPECT_EQ(edit->handleField()->text(), QStringLiteral("u1_handle"));
    edit->nameField()->setText(QStringLiteral("   "));
    resultOf(edit->save());
    EXPECT_EQ(edit->error(), QStringLiteral("表示名は1〜50文字で入力してください。"));
    EXPECT_EQ(done, 0);
    // Busy goes on and off once even though the input is refused locally, so whoever listens is
    // not left locked after a failure.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(server.requestCount(), 0);
    // The same page is used again with a valid name, which shows that a refused save does not
    // block the next one. The count of 1 also confirms that the first attempt never called done.
    edit->nameField()->setText(QStringLiteral("新しい名前"));
    resultOf(edit->save());
    EXPECT_EQ(done, 1);
}

TEST_F(AccountSettings, TheResetRowShowsItsRingAndIgnoresPressesMeanwhile) {
    twoAccounts();
    // Holding the answer keeps the reset request running, so the busy state can be examined for as
    // long as the test needs.
    settingsService = [](const boost::json::object&) {
        HttpResponse response = HttpResponse::json(200, "{\"ok\":true}");
        response.hold = true;
        return response;
    };
    auto* info = openPage<notes::AccountSettingsInfo>(
        [] { return new notes::AccountSettingsInfo([](const QString&) {}, QStringLiteral("アカウント情報を保存しました。")); });
    ASSERT_TRUE(info);
    // The message handed to the constructor is shown first; the result of the reset replaces it at
    // the end.
    EXPECT_EQ(info->shownMessage(), QStringLiteral("アカウント情報を保存しました。"));
    tapRow(QStringLiteral("account-info-password"));
    ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(info->busy());
    EXPECT_TRUE(info->resetRing()->isVisible());
    // The second press arrives while the first request is still held. The settle gives a second
    // request time to show up, and the count has to stay at 1.
    tapRow(QStringLiteral("account-info-password"));
    settle(200);
    EXPECT_EQ(server.requests(QStringLiteral("/api/settings.php")).size(), 1);
    server.releaseHeld();
    ASSERT_TRUE(until([&] { return !info->busy(); }));
    EXPECT_FALSE(info->resetRing()->isVisible());
    EXPECT_EQ(info->shownMessage(), QStringLiteral("登録メールアドレスへパスワード再設定メールを送信しました。"));
}

// --- The switcher -------------------------------------------------------------------------------

TEST_F(AccountSettings, SwitchingRenewsAnExpiredTokenOrSaysWhatToDo) {
    // A switch to u2 starts with a token the service no longer accepts. With a renewal it ends on
    // access-2b; with a refused renewal the user is told to log in again. The study case stops
    // earlier, so it gives no refresh answer and expects no refresh.
    const struct {
        const char* name;
        std::optional<HttpResponse> refresh;
        bool studying;
        QString message;  // empty: switched
        int refreshes;
    } cases[] = {
        {"renewed", HttpResponse::json(200, "{\"access_token\":\"access-2b\"}"), false, QString(), 1},
        {"refused", HttpResponse::json(401, "{\"message\":\"no\"}"), false,
         QStringLiteral("「アカウントを追加」から再ログインしてください。"), 1},
        {"studying", std::nullopt, true, QStringLiteral("学習タイマーを終了してから切り替えてください。"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        twoAccounts();
        // access-2 is left out on purpose: u2 is saved with that token, so its profile fetch gets
        // 401 and the switcher has to renew. Only the renewed access-2b is known.
        profiles = {{"access-1", profileOf("u1", "一郎")}, {"access-2b", profileOf("u2", "二郎")}};
        if (c.refresh)
            server.route(QStringLiteral("/api/refresh.php"), *c.refresh);
        boost::json::object running{{"mode", "stopwatch"}};
        // An empty object stands for no running session, here and in the clean-up below.
        notes::NotesStudy::instance()->setActiveSession(c.studying ? running : boost::json::object{});
        QFuture<void> opened = notes::showNotesAccountSwitcher(page.pageContent);
        auto* switcher = waitFor<notes::NotesAccountSwitcher>();
        ASSERT_TRUE(switcher);
        ASSERT_TRUE(until([&] { return !switcher->loading(); }));
        // Cleared after the list has loaded, so the counts below cover the switch alone.
        server.clearRequests();
        QTest::mouseClick(shown(QStringLiteral("switch-account-u2")), Qt::LeftButton);
        // A successful switch closes the switcher by itself, so its future can be awaited
        // directly. After a refusal it stays open with the message and u1 stays current, so the
        // test has to close it.
        if (c.message.isEmpty()) {
            resultOf(opened);
            EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u2"));
            EXPECT_EQ(NotesAccount::token(), QStringLiteral("access-2b"));
        } else {
            ASSERT_TRUE(until([&] { return switcher->message().has_value(); }));
            EXPECT_EQ(*switcher->message(), c.message);
            EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
            notes::notesPopSheet(switcher);
            resultOf(opened);
        }
        EXPECT_EQ(server.requests(QStringLiteral("/api/refresh.php")).size(), c.refreshes);
        // A running study session refuses before any request.
        if (c.studying) {
            EXPECT_EQ(server.requestCount(), 0);
        }
        // The next round starts again from twoAccounts(). The study session belongs to a shared
        // instance, and logging out leaves other saved accounts behind, so both are cleared by
        // hand.
        notes::NotesStudy::instance()->setActiveSession({});
        resultOf(NotesAccount::logout());
        waitForDrain();
        settlePicture();
        store.values.remove(kSavedKey);
    }
}

TEST_F(AccountSettings, TheSwitcherListsSavedAccountsAndLeavesTheCurrentOneAlone) {
    twoAccounts();
    // A saved account without a handle.
    boost::json::object savedAccounts = stored(kSavedKey);
    savedAccounts["u2"].as_object()["profile"].as_object().erase("handle");
    // The stored text is rewritten before the switcher opens, so its first load already meets the
    // entry without a handle.
    store.values.insert(kSavedKey, QString::fromUtf8(json(savedAccounts)));
    QFuture<void> opened = notes::showNotesAccountSwitcher(page.pageContent);
    auto* switcher = waitFor<notes::NotesAccountSwitcher>();
    ASSERT_TRUE(switcher);
    ASSERT_TRUE(until([&] { return !switcher->loading() && shown(QStringLiteral("switch-account-u2")); }));
    EXPECT_TRUE(shown(QStringLiteral("account-scan-login")));
    auto* mine = shown(QStringLiteral("switch-account-u1"));
    auto* other = shown(QStringLiteral("switch-account-u2"));
    ASSERT_TRUE(mine && other);
    server.clearRequests();
    // Pressing the row of the current account must start nothing: the switcher does not turn busy
    // and no request is made.
    QTest::mouseClick(mine, Qt::LeftButton);
    settle(200);
    EXPECT_FALSE(switcher->busy());
    EXPECT_EQ(server.requestCount(), 0);
    // The row texts: "@" alone for the entry without a handle.
    QTest::mouseClick(shown(QStringLiteral("account-add")), Qt::LeftButton);
    notes::LoginScreen* login = nullptr;
    // The polling lambda also assigns login, so the pointer is set once the assertion has passed.
    ASSERT_TRUE(until([&] { return (login = screen()) != nullptr; }));
    settle();
    // Another account is saved meanwhile; the login screen closes without a login.
    signIn("access-3", "refresh-3", "u3", "三郎");
    // Signing in u3 made it the current account. Restoring the saved entry of u1 puts the session
    // back, so the only difference left for the switcher is the longer list.
    resultOf(NotesAccount::restoreSnapshot(stored(kSavedKey).at("u1").as_object()));
    settlePicture();
    notes::notesPopSheet(login);
    // The list has to be loaded again when the login screen closes, even without a login;
    // otherwise u3 would not appear until the switcher is opened anew.
    ASSERT_TRUE(until([&] { return shown(QStringLiteral("switch-account-u3")) != nullptr; }));
    EXPECT_TRUE(switcher->isVisible());
    notes::notesPopSheet(switcher);
    resultOf(opened);
}

TEST_F(AccountSettings, SignedOutTheSwitcherHasNoScanButton) {
    twoAccounts();
    // Logging out u1 keeps u2 saved, so the switcher still has a row and the button for adding an
    // account. Only the scan button depends on being signed in.
    resultOf(NotesAccount::logout());
    waitForDrain();
    QFuture<void> opened = notes::showNotesAccountSwitcher(page.pageContent);
    auto* switcher = waitFor<notes::NotesAccountSwitcher>();
    ASSERT_TRUE(switcher);
    ASSERT_TRUE(until([&] { return !switcher->loading(); }));
    EXPECT_FALSE(shown(QStringLiteral("account-scan-login")));
    EXPECT_TRUE(shown(QStringLiteral("account-add")));
    EXPECT_TRUE(shown(QStringLiteral("switch-account-u2")));
    notes::notesPopSheet(switcher);
    resultOf(opened);
}

TEST_F(AccountSettings, AnUnreadableSavedListIsSaidInTheSwitcherAndTheCardKeepsTheCurrentAccount) {
    twoAccounts();
    // The text is not valid JSON, so reading the list fails as a whole. That is different from an
    // empty list and has to be reported as such.
    store.values.insert(kSavedKey, QStringLiteral("{not json"));
    QFuture<void> opened = notes::showNotesAccountSwitcher(page.pageContent);
    auto* switcher = waitFor<notes::NotesAccountSwitcher>();
    ASSERT_TRUE(switcher);
    ASSERT_TRUE(until([&] { return !switcher->loading(); }));
    EXPECT_EQ(textOf(QStringLiteral("account-switcher-list-failed")),
              QStringLiteral("アカウント一覧を取得できませんでした。開き直してください。"));
    notes::notesPopSheet(switcher);
    resultOf(opened);

    // The logout card meets the same broken list but still has the session to go by, so it shows
    // the one account that is signed in, and a logout stays possible.
    QFuture<bool> asked = notes::confirmNotesLogout(page.pageContent);
    auto* card = waitFor<notes::NotesLogoutCard>();
    ASSERT_TRUE(card);
    settle(300);
    ASSERT_EQ(card->shownAccounts().size(), 1);
    EXPECT_TRUE(shown(QStringLiteral("logout-account-u1")));
    click(QStringLiteral("logout-card-cancel"));
    EXPECT_FALSE(resultOf(asked));
}

// --- Deletion -----------------------------------------------------------------------------------

TEST_F(AccountSettings, TheLoginMethodsDecideWhetherThePasswordIsNeeded) {
    // An empty hint means that the password field is hidden. Mail among the methods makes the
    // password required, Google alone makes it unnecessary. A failed bootstrap leaves it open: the
    // field and a hint are shown, but an empty password is left for the service to judge.
    const struct {
        const char* name;
        HttpResponse bootstrap;
        notes::AccountDeletionDialog::Requirement requirement;
        QString hint;
        bool emptyRefused;
    } cases[] = {
        {"mail and Google", HttpResponse::json(200, R"({"ok":true,"account":{"login_methods":["メール","Google"]}})"),
         notes::AccountDeletionDialog::Requirement::Required, notes::AccountDeletionDialog::kRequiredHint, true},
        {"Google only", HttpResponse::json(200, R"({"ok":true,"account":{"login_methods":["Google"]}})"),
         notes::AccountDeletionDialog::Requirement::NotRequired, QString(), false},
        {"bootstrap failed", HttpResponse::json(500, R"({"ok":false})"),
         notes::AccountDeletionDialog::Requirement::Unknown, notes::AccountDeletionDialog::kUnknownHint, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        twoAccounts();
        QList<boost::json::object> requests;
        // Deleting is answered with 403 in each case, so the account survives the round and the
        // dialog stays open for the second attempt.
        settingsService = [&](const boost::json::object& body) {
            requests.append(body);
            if (body.at("action") == "bootstrap")
                return c.bootstrap;
            return HttpResponse::json(403, R"({"ok":false,"message":"まだ削除しません"})");
        };
        QFuture<bool> deleting = notes::showAccountDeletion(page.pageContent);
        auto* dialog = waitFor<notes::AccountDeletionDialog>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(until([&] { return !dialog->loading(); }));
        EXPECT_EQ(dialog->requirement(), c.requirement);
        EXPECT_EQ(dialog->passwordField()->isVisible(), !c.hint.isEmpty());
        EXPECT_EQ(dialog->passwordHint(), c.hint);
        // The spaces around the word are trimmed before it is compared, and the request below
        // carries it without them.
        dialog->confirmationField()->setText(QStringLiteral(" 削除する "));
        resultOf(dialog->submit());
        if (c.emptyRefused) {
            EXPECT_EQ(dialog->error(), QStringLiteral("Corvelleの現在のパスワードを入力してください。"));
            // The one request is the bootstrap, so the missing password was caught before anything
            // was sent.
            EXPECT_EQ(requests.size(), 1);
        } else {
            // The bootstrap plus the deletion. The password member is sent even when it is empty,
            // and the service's own message becomes the dialog's error.
            ASSERT_EQ(requests.size(), 2);
            EXPECT_EQ(json(requests[1]), QByteArray(R"({"action":"delete_account","password":"","confirmation":"削除する"})"));
            EXPECT_EQ(dialog->error(), QStringLiteral("まだ削除しません"));
        }
        // Only the full word counts. A password is filled in this time, so the confirmation is the
        // one thing wrong in all three cases.
        dialog->confirmationField()->setText(QStringLiteral("削除"));
        dialog->passwordField()->setText(QStringLiteral("pw"));
        resultOf(dialog->submit());
        EXPECT_EQ(dialog->error(), QStringLiteral("確認欄に「削除する」と入力してください。"));
        dialog->cancel();
        EXPECT_FALSE(resultOf(deleting));
        resultOf(NotesAccount::logout());
        waitForDrain();
        settlePicture();
        store.values.remove(kSavedKey);
    }
}

TEST_F(AccountSettings, TheDeletionEndsInALogoutOnlyWhenTheServiceConfirmsIt) {
    // Only a 200 with "ok" true counts as deleted. A 200 without it and a lost connection both
    // leave the outcome unknown, so the dialog reports that and the session stays.
    const struct {
        const char* name;
        HttpResponse answer;
        QString error;  // empty: deleted
    } cases[] = {
        {"ok", HttpResponse::json(200, R"({"ok":true})"), QString()},
        {"no ok", HttpResponse::json(200, R"({"done":true})"), QStringLiteral("削除の完了を確認できませんでした。")},
        {"no network", [] {
             HttpResponse dropped;
             dropped.dropConnection = true;
             return dropped;
         }(),
         QStringLiteral("削除の完了を確認できませんでした。接続とログイン状態を確認してください。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        twoAccounts();
        // A dropped connection has no answer to hold back, so the checks on a running request
        // apply to the first two cases only.
        const bool hold = !c.answer.dropConnection;
        settingsService = [&](const boost::json::object& body) {
            if (body.at("action") == "bootstrap")
                return HttpResponse::json(200, R"({"ok":true,"account":{"login_methods":["Apple"]}})");
            HttpResponse answer = c.answer;
            answer.hold = hold;
            return answer;
        };
        QFuture<bool> deleting = notes::showAccountDeletion(page.pageContent);
        auto* dialog = waitFor<notes::AccountDeletionDialog>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(until([&] { return !dialog->loading(); }));
        dialog->confirmationField()->setText(QStringLiteral("削除する"));
        QFuture<void> submitted = dialog->submit();
        if (hold) {
            ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
            // Back and cancel do nothing while the request runs.
            EXPECT_TRUE(dialog->submitting());
            dialog->cancel();
            page.navigator->maybePop();
            settle(300);
            // The settle gives a wrongly accepted cancel or back time to close the dialog. Closing
            // now would hide the result of a deletion that may already have happened.
            EXPECT_FALSE(deleting.isFinished());
            EXPECT_TRUE(dialog->isVisible());
            server.releaseHeld();
        }
        resultOf(submitted);
        // A confirmed deletion closes the dialog with true and signs out. After a failure the
        // dialog stays open and u1 stays signed in, so the test cancels and logs out itself before
        // the next round.
        if (c.error.isEmpty()) {
            EXPECT_TRUE(resultOf(deleting));
            EXPECT_FALSE(NotesAccount::token());
        } else {
            EXPECT_EQ(dialog->error(), c.error);
            EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
            dialog->cancel();
            EXPECT_FALSE(resultOf(deleting));
            resultOf(NotesAccount::logout());
        }
        waitForDrain();
        settlePicture();
        store.values.remove(kSavedKey);
    }
}

TEST_F(AccountSettings, ADeletionFromTheSectionClosesIt) {
    twoAccounts();
    settingsService = [](const boost::json::object& body) {
        if (body.at("action") == "bootstrap")
            return HttpResponse::json(200, R"({"ok":true,"account":{"login_methods":["Google"]}})");
        return HttpResponse::json(200, R"({"ok":true})");
    };
    notes::AccountSettingsContent* section = openSection();
    // Runs the deletion through the section rather than opening the dialog directly, because what
    // is tested is the step after the dialog.
    QFuture<void> deleting = section->deleteAccount();
    auto* dialog = waitFor<notes::AccountDeletionDialog>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(until([&] { return !dialog->loading(); }));
    dialog->confirmationField()->setText(QStringLiteral("削除する"));
    resultOf(dialog->submit());
    resultOf(deleting);
    // The section closes its own page once the account is gone, so the test does not use the
    // section pointer after this point.
    ASSERT_TRUE(until([&] { return shownPage.isFinished(); }));
    EXPECT_FALSE(NotesAccount::token());
    waitForDrain();
}

// --- The picture --------------------------------------------------------------------------------

TEST_F(AccountSettings, TheBadgeOpensOnePickerAndBackingOutOfTheCropChangesNothing) {
    twoAccounts();
    chosenFile = writeFile(QStringLiteral("photo.png"), pngOf(drawnPicture(QSize(800, 600), QRect(200, 100, 300, 300),
                                                                             Qt::white, Qt::blue)));
    openSection();
    auto* badge = qobject_cast<QAbstractButton*>(shown(QStringLiteral("settings-avatar-edit")));
    ASSERT_TRUE(badge);
    // Two presses come before the crop page is up and a third while it is open. All three belong
    // to one change, so the picker is asked only once.
    badge->click();
    badge->click();
    auto* crop = waitFor<notes::AvatarCropPage>();
    ASSERT_TRUE(crop);
    badge->click();
    settle(200);
    EXPECT_EQ(pickerCalls, 1);
    EXPECT_TRUE(notes::accountAvatarEditing());
    // Leaving the crop page ends the change: nothing is saved, and the editing state is cleared so
    // that the badge can start a new one.
    notes::notesPopSheet(crop);
    ASSERT_TRUE(until([&] { return !notes::accountAvatarEditing(); }));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(NotesAccount::avatar().bytes());
}

TEST_F(AccountSettings, TheCardShowsTheNewPictureAtOnceAndSaysWhyAChangeFailed) {
    twoAccounts();
    chosenFile = writeFile(QStringLiteral("photo.png"), pngOf(drawnPicture(QSize(800, 600), QRect(200, 100, 300, 300),
                                                                             Qt::white, Qt::blue)));
    QFuture<void> opened = notes::showAccountAvatar(page.pageContent);
    auto* card = waitFor<notes::AccountAvatarCard>();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->picture()->showsPicture());
    // The order matters: both cases use the same card. The refusal has to come first, while the
    // card still has no picture, and the save after it also shows that the old error is cleared.
    const struct {
        const char* name;
        HttpResponse reply;
        QString error;  // empty: changed
    } cases[] = {
        {"refused", HttpResponse::json(413, R"({"ok":false,"message":"画像サイズは3MB以下にしてください。"})"),
         QStringLiteral("プロフィール画像を変更できませんでした。画像サイズは3MB以下にしてください。")},
        {"saved", HttpResponse::json(200, R"({"ok":true,"profile":{"public_id":"u1","display_name":"一郎"}})"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        saveReply = c.reply;
        QFuture<void> changing = card->change();
        auto* crop = waitFor<notes::AvatarCropPage>();
        ASSERT_TRUE(crop);
        // The crop page decodes the file after it has opened, so the test waits for that before
        // pressing the button.
        ASSERT_TRUE(until([&] { return crop->decoded(); }));
        crop->useButton()->click();
        resultOf(changing);
        if (c.error.isEmpty()) {
            EXPECT_FALSE(card->error());
            ASSERT_TRUE(card->pictureBytes());
            EXPECT_TRUE(card->picture()->showsPicture());
            // The source is 800 by 600, but the crop always hands over a square of 512 by 512, and
            // the card shows those bytes without waiting for the service.
            EXPECT_TRUE(QImage::fromData(*card->pictureBytes()).size() == QSize(512, 512));
            // The session's picture has not been refreshed from the service yet.
            EXPECT_FALSE(NotesAccount::avatar().bytes());
        } else {
            EXPECT_EQ(card->error(), c.error);
            EXPECT_FALSE(card->pictureBytes());
        }
        EXPECT_FALSE(card->busy());
        // Waits until no crop page is visible any more. Otherwise waitFor in the next round could
        // pick up the page that is just closing.
        ASSERT_TRUE(until([&] {
            for (notes::AvatarCropPage* crop : page.window->findChildren<notes::AvatarCropPage*>())
                if (crop->isVisible())
                    return false;
            return true;
        }));
    }
    notes::notesPopSheet(card);
    resultOf(opened);
}

TEST_F(AccountSettings, AFailedBadgeChangeShowsTheSnackBar) {
    twoAccounts();
    // This refusal carries no message of its own, so the text shown ends with the general advice
    // to try again, where the card test above ends with the service's words.
    saveReply = HttpResponse::json(500, R"({"ok":false})");
    chosenFile = writeFile(QStringLiteral("photo.png"), pngOf(drawnPicture(QSize(400, 400), QRect(100, 100, 100, 100),
                                                                             Qt::white, Qt::red)));
    // The window's overlay holds the snack bars.
    series::SeriesOverlay::attach(page.window.get());
    notes::AccountSettingsContent* section = openSection();
    QFuture<void> editing = notes::editAccountAvatar(section);
    auto* crop = waitFor<notes::AvatarCropPage>();
    ASSERT_TRUE(crop);
    ASSERT_TRUE(until([&] { return crop->decoded(); }));
    crop->useButton()->click();
    resultOf(editing);
    // The badge has no card in which to show an error, so the failure goes to a snack bar, which
    // may appear a little after the future has finished.
    ASSERT_TRUE(until([&] { return !page.window->findChildren<notes::NotesSnackBar*>().isEmpty(); }));
    EXPECT_EQ(page.window->findChildren<notes::NotesSnackBar*>().first()->message(),
              QStringLiteral("プロフィール画像を変更できませんでした。もう一度お試しください。"));
    // The editing state is cleared after a failure too; if it stayed set, the badge would ignore
    // further presses.
    EXPECT_FALSE(notes::accountAvatarEditing());
}

}  // namespace
