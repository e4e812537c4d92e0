// The account settings inside the settings sheet (signed in and out), the information and
// edit pages, the switcher, the logout card, the deletion dialog, the picture card and the
// asset credits. The session is made in memory over a temporary folder; nothing reaches a
// real folder, secure storage or the network (the service is a closed local port).

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "account/AccountAvatar.h"
#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account/ServiceJson.h"
#include "account_ui/AccountAvatarCard.h"
#include "account_ui/AccountDeletionDialog.h"
#include "account_ui/AccountSettingsInfo.h"
#include "account_ui/NotesAccountSwitcher.h"
#include "app/AppearanceSettings.h"
#include "coach/AiSharingPermission.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "engine/Messenger.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"
#include "shell/SettingsFlow.h"

#include <QApplication>
#include <QBuffer>
#include <QCborMap>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace {

class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), gallery::role(this, &series::ColorScheme::surface));
    }
};

// Moves the manual driver in 20 ms steps and handles events after each, so widgets react to every
// step and not just to the final time. The division is an integer one: 500 gives 25 steps, and a
// remainder below 20 is dropped. The short sleep gives worker threads real time, so those 25 steps
// take at least 50 ms of wall time.
void runFor(gallery::SceneContext& scene, int ms) {
    for (int step = 0; step < ms / 20; ++step) {
        scene.driver->advanceBy(20);
        QApplication::processEvents();
        QThread::msleep(2);
    }
}

// Secure storage kept in memory for the scenes.
void memorySecureStorage() {
    engine::Messenger* messenger = engine::Messenger::current();
    if (!messenger) {
        // Static because setCurrent is given its address and later scenes find it through
        // current(); a local one would leave that pointer dangling.
        static engine::Messenger own;
        engine::Messenger::setCurrent(&own);
        messenger = &own;
    }
    // Static, so the handler can use it without a capture after this function has returned.
    // Clearing it gives each session empty storage, whatever the previous picture wrote.
    static QHash<QString, QString> values;
    values.clear();
    messenger->setMethodHandler(QString::fromLatin1(engine::channels::kSecureStorage),
                                [](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                    const QCborMap args = call.arguments.toMap();
                                    const QString key = args.value(QStringLiteral("key")).toString();
                                    // A missing key is still a success, with a null value, which
                                    // keeps it distinct from a key that holds an empty string.
                                    if (call.method == QLatin1String("read"))
                                        return reply(engine::MethodResult::success(
                                            values.contains(key) ? QCborValue(values.value(key)) : QCborValue(nullptr)));
                                    if (call.method == QLatin1String("containsKey"))
                                        return reply(engine::MethodResult::success(values.contains(key)));
                                    if (call.method == QLatin1String("write"))
                                        values.insert(key, args.value(QStringLiteral("value")).toString());
                                    else if (call.method == QLatin1String("delete"))
                                        values.remove(key);
                                    // Writes and deletes end here, and so does any method not
                                    // named above: it gets a plain success and changes nothing.
                                    reply(engine::MethodResult::success());
                                });
}

// Every file the session would read or write lies in a folder of the scene's own, and
// the service is a closed port.
void isolate() {
    memorySecureStorage();
    // Made on the first call and shared by the later ones; being static, it stays in place while
    // background work of a scene is still using it.
    static QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    notes::ServiceAddress::setBaseForTesting(QUrl(QStringLiteral("http://127.0.0.1:9")));
}

// Draws a simple bust and returns it as PNG bytes. The head spans y 50 to 158; the body circle has
// its centre at 290, below the 256-pixel image, so only its top, from y 180 down, shows as
// shoulders.
QByteArray portrait() {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0x9C, 0xC8, 0xEC));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF4, 0xB4, 0x3C));
    painter.drawEllipse(QPointF(128, 104), 54, 54);
    painter.setBrush(QColor(0x3E, 0x5D, 0x83));
    painter.drawEllipse(QPointF(128, 290), 110, 110);
    // Drawing ends before the image is encoded, so no painter is active on it while it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Signed in as あおい with a picture, or signed out.
void session(bool signedIn, bool picture = true) {
    // Isolation comes before the store and account calls below, so that these meet the memory
    // storage, the temporary folder and the closed port.
    isolate();
    notes::NotesAccount::resetForTesting();
    if (!signedIn)
        return;
    const QString token = QStringLiteral("gallery-token");
    if (picture) {
        // The picture is cached before the sign-in. Its key is made from the id and the token, so
        // both must equal the "g1" profile and the token taken further down, or the picture would
        // lie under a key that does not belong to the session.
        const std::optional<QString> key = notes::AccountAvatar::cacheKey(QStringLiteral("g1"), token);
        boost::json::object cache{{"image", notes::servicejson::string(QString::fromLatin1(portrait().toBase64()))}};
        notes::LocalStore store;
        QFuture<void> writing = store.writeAccountAvatar(*key, notes::servicejson::encodeText(cache));
        // The write must have ended before the account is set up, or the avatar could be looked
        // for while its cache entry is incomplete.
        gallery::waitFor([&] { return writing.isFinished(); });
    }
    // A second saved account without a picture.
    notes::NotesAccount::setToken(QStringLiteral("gallery-token-2"));
    // This account is remembered first, so that あおい, whose token and profile follow, is the one
    // the session ends on.
    QFuture<void> other = notes::NotesAccount::remember(boost::json::object{
        {"refresh_token", "r2"},
        {"profile", boost::json::object{{"public_id", "g2"}, {"display_name", "そうた"}, {"profile_complete", true}}}});
    gallery::waitFor([&] { return other.isFinished(); });
    notes::NotesAccount::takeLoginToken(token);
    boost::json::object profile{{"public_id", "g1"},        {"display_name", "あおい"},
                                {"handle", "aoi_study"},    {"email", "aoi@example.jp"},
                                {"profile_complete", true}};
    QFuture<void> remembered =
        notes::NotesAccount::remember(boost::json::object{{"refresh_token", "r1"}, {"profile", profile}});
    gallery::waitFor([&] { return remembered.isFinished(); });
    // Remembering the profile and settling the avatar are separate waits; without this one the
    // sheet could be drawn while the avatar is still refreshing.
    gallery::waitFor([] { return !notes::NotesAccount::avatar().isRefreshing(); });
}

// Copied by value into the settle step, which runs after the build function has returned; the
// objects pointed to must therefore still be alive then.
struct SettingsScene {
    QWidget* host = nullptr;
    series::SeriesNavigator* navigator = nullptr;
    notes::NotesAppearance* store = nullptr;
};

SettingsScene settingsScene(gallery::SceneContext& scene) {
    SettingsScene s;
    s.host = new QWidget;
    s.host->resize(scene.size);
    series::SeriesTheme::install(s.host, notes::NotesAppearance::theme(scene.brightness));
    s.navigator = new series::SeriesNavigator(s.host);
    auto page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new Backdrop; });
    // Set before the push, so the page beneath the sheet is in place at once and needs no driver
    // time of its own.
    page->settings().transitionMs = 0;
    s.navigator->push(page);
    s.store = new notes::NotesAppearance(s.host);
    // The path is one that is not expected to exist, so the sheet does not start from somebody's
    // saved preferences.
    s.store->setSupportFolder(QStringLiteral("/nonexistent/gallery"));
    // The mode follows the picture being rendered, so the store agrees with the theme installed on
    // the host above.
    s.store->themeMode =
        scene.brightness == series::Brightness::Dark ? notes::ThemeMode::Dark : notes::ThemeMode::Light;
    return s;
}

// The settings sheet in the given session, then `then` on its root page.
QWidget* accountSheet(gallery::SceneContext& scene, bool signedIn,
                      std::function<void(notes::AppearanceSettings*, gallery::SceneContext&)> then) {
    SettingsScene s = settingsScene(scene);
    // Building only makes the host; session, sheet and navigation wait for the settle step, when
    // the host has been shown and laid out. The settings pointers and `then` are copied because
    // this function has returned by that time, while `scene` can be a reference because the
    // gallery keeps the context alive until the picture is taken.
    scene.settle = [s, signedIn, then, &scene] {
        session(signedIn);
        // The gallery may have resized the host since it was built, so the navigator is fitted to
        // the final rectangle before the sheet opens over it.
        s.navigator->setGeometry(s.host->rect());
        notes::showAppearanceSettings(s.navigator->top()->content(), nullptr, s.store);
        // The sheet gets 500 ms of animation to open before it is searched for and driven.
        runFor(scene, 500);
        // If no settings widget is found, the scene's own steps are skipped and the picture shows
        // the host as it stands.
        if (auto* settings = s.host->findChild<notes::AppearanceSettings*>(); settings && then) {
            then(settings, scene);
            // These 800 ms cover the last thing `then` started, which is why the scenes below do
            // not wait after their final step.
            runFor(scene, 800);
        }
        // Comes last, because glass captured earlier would show what lay beneath it in the middle
        // of a transition.
        gallery::settleGlass();
    };
    return s.host;
}

}  // namespace

GALLERY_SCENE("account-settings-signed-in") {
    // One step is enough here: the wait in accountSheet covers the page change.
    return accountSheet(scene, true, [](notes::AppearanceSettings* s, gallery::SceneContext&) {
        s->openSection(notes::settings_text::kAccount);
    });
}

GALLERY_SCENE("account-settings-signed-out") {
    return accountSheet(scene, false, [](notes::AppearanceSettings* s, gallery::SceneContext&) {
        s->openSection(notes::settings_text::kAccount);
    });
}

GALLERY_SCENE("account-info") {
    return accountSheet(scene, true, [](notes::AppearanceSettings* s, gallery::SceneContext& scene) {
        // Goes down one level at a time; each 400 ms wait lets the page just opened settle before
        // the next section is asked for.
        s->openSection(notes::settings_text::kAccount);
        runFor(scene, 400);
        s->openSection(notes::settings_text::kAccountInfo);
        runFor(scene, 400);
        s->openSection(notes::settings_text::kEditProfile);
        runFor(scene, 400);
        // The edit is opened and then ended, so the picture shows the state that follows an edit
        // and not a first visit.
        s->finishAccountEdit(QStringLiteral("profile"));
    });
}

GALLERY_SCENE("account-edit-profile") {
    return accountSheet(scene, true, [](notes::AppearanceSettings* s, gallery::SceneContext& scene) {
        s->openSection(notes::settings_text::kAccountInfo);
        runFor(scene, 400);
        s->openSection(notes::settings_text::kEditProfile);
        runFor(scene, 400);
        // The lookup gives null if the edit page did not open; the scene then goes on without
        // typing or saving.
        if (auto* page = s->findChild<notes::AccountSettingsEditPage*>()) {
            // The new handle differs from the session's "aoi_study", also in its capital letter.
            // The result of the save is not waited for; it has the closing 800 ms to appear.
            page->handleField()->setText(QStringLiteral("Aoi"));
            (void)page->save();
        }
    });
}

GALLERY_SCENE("account-edit-email") {
    return accountSheet(scene, true, [](notes::AppearanceSettings* s, gallery::SceneContext& scene) {
        s->openSection(notes::settings_text::kAccountInfo);
        runFor(scene, 400);
        s->openSection(notes::settings_text::kEditEmail);
        runFor(scene, 400);
        if (auto* page = s->findChild<notes::AccountSettingsEditPage*>()) {
            // The fields are filled but not saved, so the picture shows a completed form before it
            // is sent.
            page->emailField()->setText(QStringLiteral("aoi.new@example.jp"));
            page->passwordField()->setText(QStringLiteral("secret"));
        }
    });
}

GALLERY_SCENE("account-switcher") {
    return accountSheet(scene, true, [](notes::AppearanceSettings* s, gallery::SceneContext& scene) {
        // The session has remembered two accounts, あおい with a picture and そうた without, so the
        // switcher has both cases to draw on.
        s->openSection(notes::settings_text::kAccount);
        runFor(scene, 400);
        (void)notes::showNotesAccountSwitcher(s);
    });
}

GALLERY_SCENE("logout-card") {
    return accountSheet(scene, true, [](notes::AppearanceSettings* s, gallery::SceneContext& scene) {
        // Nothing here answers the card once it is asked for, so the question is left open for the
        // picture.
        s->openSection(notes::settings_text::kAccount);
        runFor(scene, 400);
        (void)notes::confirmNotesLogout(s);
    });
}

GALLERY_SCENE("account-deletion") {
    return accountSheet(scene, true, [](notes::AppearanceSettings* s, gallery::SceneContext& scene) {
        s->openSection(notes::settings_text::kAccount);
        runFor(scene, 400);
        (void)notes::showAccountDeletion(s);
        runFor(scene, 600);
        // Searched from the window and not from the settings widget, so the dialog is found even
        // if it is not a descendant of the sheet.
        if (auto* dialog = s->window()->findChild<notes::AccountDeletionDialog*>()) {
            // The word is typed before submit is called. The service address is the closed local
            // port, so a request sent there reaches no real account.
            dialog->confirmationField()->setText(QStringLiteral("削除"));
            (void)dialog->submit();
        }
    });
}

GALLERY_SCENE("account-picture-card") {
    // Opened straight from the sheet's root page; the session's default puts the drawn portrait in
    // the avatar cache beforehand.
    return accountSheet(scene, true, [](notes::AppearanceSettings* s, gallery::SceneContext&) {
        (void)notes::showAccountAvatar(s);
    });
}

GALLERY_SCENE("asset-credits") {
    // Runs signed out: session() stops after its reset, so no account is remembered.
    return accountSheet(scene, false, [](notes::AppearanceSettings* s, gallery::SceneContext& scene) {
        s->openSection(notes::settings_text::kAccount);
        runFor(scene, 400);
        s->openSection(notes::settings_text::kCredits);
    });
}

// The AI consent page of a guest: not agreed, and agreed on this device.
GALLERY_SCENE("ai-consent-settings") {
    // Signed out and without any call to allow, in contrast to the next scene, which follows the
    // same path after agreeing.
    return accountSheet(scene, false, [](notes::AppearanceSettings* s, gallery::SceneContext& scene) {
        s->openSection(notes::settings_text::kAccount);
        runFor(scene, 400);
        s->openSection(notes::settings_text::kAiConsent);
    });
}

GALLERY_SCENE("ai-consent-settings-agreed") {
    return accountSheet(scene, false, [](notes::AppearanceSettings* s, gallery::SceneContext& scene) {
        // The agreement is given under the guest key and waited for before any section opens, so
        // the consent page is built with the answer already in place.
        QFuture<void> agreeing = notes::AiSharingPermission::instance()->allow(QString::fromLatin1(notes::AiSharingPermission::kGuest));
        gallery::waitFor([&] { return agreeing.isFinished(); });
        s->openSection(notes::settings_text::kAccount);
        runFor(scene, 400);
        s->openSection(notes::settings_text::kAiConsent);
    });
}
