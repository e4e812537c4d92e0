// The login screen in its sheet (phone, tablet landscape, registration in portrait), with
// a notification, and the provider buttons of the account kit.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/NavigatorScene.h"
#include "gallery/scenes/SceneKit.h"

#include "account_ui/AccountKit.h"
#include "account_ui/LoginScreen.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "shell/NotesAppearance.h"

#include <QLineEdit>
#include <QThread>
#include <QVBoxLayout>

namespace {

using Backdrop = gallery::SurfaceBackdrop;
using LoginScene = gallery::NavigatorScene;

LoginScene loginScene(gallery::SceneContext& scene, std::optional<QSize> frame) {
    return gallery::navigatorScene(scene, frame);
}

// Returns the host before any login exists: the sheet is opened inside scene.settle, and `then`
// runs there once the screen can be found. Without a frame size, navigatorScene uses the host
// itself as the frame, so the login gets the whole scene.
QWidget* loginSheet(gallery::SceneContext& scene, std::optional<QSize> frame, notes::LoginScreenOptions options,
                    std::function<void(notes::LoginScreen*)> then = {}) {
    LoginScene s = loginScene(scene, frame);
    // The callback outlives this call, so it takes the three widget pointers, the options and
    // `then` by value instead of referring to the parameters.
    scene.settle = [s, options, then, driver = scene.driver] {
        // navigatorScene leaves the navigator without a geometry. It is a child of the frame, so
        // it takes the frame's own rect, which starts at 0,0 wherever the frame sits in the host.
        s.navigator->setGeometry(s.frame->rect());
        (void)notes::showNotesLogin(s.navigator->top()->content(), options);
        // Animation time comes from the scene's driver, so the opening is run forward by 700
        // before the events it leaves behind are delivered.
        driver->advanceBy(700);
        QApplication::processEvents();
        // The result of showNotesLogin is dropped, so the screen is looked up below the host. If
        // none is found, the step is skipped and the scene still settles.
        if (auto* screen = s.host->findChild<notes::LoginScreen*>(); screen && then) {
            then(screen);
            QApplication::processEvents();
            // The step may start animations of its own, such as a notification coming in. Its
            // events are delivered first, then the driver runs on to carry them forward.
            driver->advanceInSteps(400);
        }
        gallery::settleGlass();
    };
    return s.host;
}

}  // namespace

GALLERY_SCENE("login-phone") { return loginSheet(scene, QSize(390, 800), {}); }

GALLERY_SCENE("login-tablet-landscape") { return loginSheet(scene, std::nullopt, {}); }

GALLERY_SCENE("login-registration-portrait") {
    // 640 by 800 is taller than wide, which makes this the portrait case. The fields are filled
    // from the callback because they exist only once the sheet is open.
    return loginSheet(scene, QSize(640, 800), {.registering = true}, [](notes::LoginScreen* screen) {
        screen->emailField()->setText(QStringLiteral("student@example.com"));
        screen->passwordField()->setText(QStringLiteral("abcd1234"));
        // Repeats the password exactly, so the two fields agree.
        screen->confirmationField()->setText(QStringLiteral("abcd1234"));
    });
}

// A local check that failed, presented at the top.
GALLERY_SCENE("login-notification") {
    return loginSheet(scene, QSize(390, 800), {}, [](notes::LoginScreen* screen) {
        // The domain has no dot, unlike the address in the registration scene, so the local check
        // has something to refuse.
        screen->emailField()->setText(QStringLiteral("student@example"));
        // The reset link checks the address before anything is sent.
        (void)screen->emailAction(QStringLiteral("forgot-password.php"));
    });
}

// The four provider buttons, enabled and disabled, on the page colour.
GALLERY_SCENE("account-provider-buttons") {
    auto* host = new QWidget;
    host->resize(scene.size);
    series::SeriesTheme::install(host, notes::NotesAppearance::theme(scene.brightness));
    auto* backdrop = new Backdrop;
    backdrop->setParent(host);
    backdrop->setGeometry(host->rect());
    auto* column = new QWidget(backdrop);
    // Centres a column 430 wide; a scene 1280 wide puts its left edge at (1280 - 430) / 2 = 425.
    column->setGeometry((scene.size.width() - 430) / 2, 120, 430, 560);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    using notes::SeriesProviderButton;
    auto noop = [] {};
    layout->addWidget(new SeriesProviderButton(QStringLiteral("Googleでログイン"),
                                               SeriesProviderButton::brandMark(notes::SeriesAccountMark::Google), noop));
    layout->addWidget(new SeriesProviderButton(QStringLiteral("Appleでログイン"),
                                               SeriesProviderButton::brandMark(notes::SeriesAccountMark::Apple), noop));
    layout->addWidget(
        new SeriesProviderButton(QStringLiteral("パスキーでログイン"), SeriesProviderButton::passkeyMark(), noop));
    // The only button built without a callback, which gives the scene its disabled state; the
    // others get the empty `noop` just to be enabled.
    layout->addWidget(new SeriesProviderButton(QStringLiteral("二次元コードでログイン"), SeriesProviderButton::qrMark()));
    auto* icons = new QWidget(column);
    auto* row = new QHBoxLayout(icons);
    row->setSpacing(18);
    const QRgb ink = scene.brightness == series::Brightness::Dark ? 0xFFE7F0F1 : 0xFF14212C;
    for (auto glyph : {notes::LicensedPostGlyph::Eye, notes::LicensedPostGlyph::Inappropriate,
                       notes::LicensedPostGlyph::Lock, notes::LicensedPostGlyph::Mail, notes::LicensedPostGlyph::Edit})
        row->addWidget(new notes::LicensedPostIcon(glyph, 23, ink));
    row->addWidget(new notes::CorvelleActionIcon);
    row->addWidget(new notes::LoginProviderMark(notes::SeriesAccountMark::Google));
    row->addWidget(new notes::LoginProviderMark(notes::SeriesAccountMark::Apple));
    row->addStretch(1);
    layout->addWidget(icons);
    // Takes up the spare height, so the buttons and the icon row stay together at the top of the
    // column.
    layout->addStretch(1);
    scene.settle = [] {
        // The marks decode in a worker.
        for (int i = 0; i < 50; ++i) {
            // Results from a worker reach the widgets through this thread's event loop, and the
            // driver cannot hurry them. The loop therefore spends real time, at least 50 * 10 =
            // 500 ms, with no early exit.
            QApplication::processEvents();
            QThread::msleep(10);
        }
        gallery::settleGlass();
    };
    return host;
}
