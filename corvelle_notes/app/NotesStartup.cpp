#include "app/NotesStartup.h"

#include "account/NotesAccount.h"
#include "account/NotesLoginLinks.h"
#include "account/NotesNotifications.h"
#include "account/NotesUsage.h"
#include "account_ui/DeviceLoginOpeners.h"
#include "account_ui/LoginScreen.h"
#include "account_ui/ProfileSetupPage.h"
#include "aids/NoteChartPainter.h"
#include "aids/WritingHandSetup.h"
#include "app/AppRoot.h"
#include "app/EditorOpening.h"
#include "app/EditorServices.h"
#include "app/MemoryPressureRelay.h"
#include "app/LaunchScreen.h"
#include "app/LibraryServicesSetup.h"
#include "app/NotesApp.h"
#include "corvelle_ui/controls/SeriesScrollStyle.h"
#include "documents/IncomingNotes.h"
#include "documents/NotesShortcuts.h"
#include "engine/Futures.h"
#include "library/CreateLibraryCard.h"
#include "library/NotesNameEntry.h"
#include "shell/AskText.h"
#include "shell/LicenceRegistry.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesFonts.h"
#include "shell/NotesIntroduction.h"
#include "shell/NotesUpdateSheet.h"

#include <QPointer>

namespace notes {

void installAppPieces() {
    // The introduction's last step is the writing-hand setup of the writing aids; its
    // login offer opens the login screen in the mode the user chose.
    WritingHandSetup::install();
    installProfileSetupStep();
    setNotesIntroductionLogin([](QWidget* context, bool registration) {
        return showNotesLogin(context, LoginScreenOptions{.registering = registration});
    });
    // Page previews, covers and exports draw chart objects through the ink painter.
    installNoteChartPainter();
    installLibraryServices();
    // Both "新規作成" buttons of the library open the create card.
    installCreateLibraryCard();
    installEditorServices();
    // The host's notices of memory pressure empty the PDF and photo caches.
    installMemoryPressureRelay();
    installEditorPanes();
    // Device-login links open the approval page (login first when signed out).
    installDeviceLoginLinkOpener();
    LaunchScreen::setIntroduction([](QWidget* context) { return showNotesIntroduction(context); });
    LaunchScreen::setWhatsNew([](QWidget* context) { return showNotesWhatsNew(context); });
    setNameEntrySheet([](QWidget* context, const QString& title, const QString& hint, const QString& initial) {
        return showNotesNameEntry(context, title, hint, initial);
    });
}

namespace {

// The bundled fonts loading in the background; the application waits for it before the
// toolkit goes away.
QFuture<QStringList>& bundledFonts() {
    static QFuture<QStringList> loading;
    return loading;
}

}  // namespace

QFuture<void> startNotes(AppRoot* root, const QString& assetsFolder) {
    // The interface font first. The bundled fonts, which only note content uses, load in
    // a worker (the font database is thread-safe), so the first frame never waits for
    // them (a third of a second for the three files).
    applyInterfaceFont();
    series::SeriesScrollStyle::install();
    bundledFonts() = engine::runInWorker<QStringList>([assetsFolder] { return loadBundledFonts(assetsFolder); });

    // The account, the preferences and the login links are restored at once; none of
    // them fails. The returned future also waits for the fonts.
    const QList<QFuture<void>> tasks{NotesAccount::restore(), NotesAppearance::instance().load(),
                                     NotesLoginLinks::instance()->initialize()};
    auto steps = engine::startedPromise<void>();
    const QPointer<AppRoot> guard(root);
    engine::whenDone(engine::whenAllDone(tasks), QPointer<QObject>(qApp), [steps, guard, assetsFolder](QFuture<void>) {
        // Once all three have ended: the font licences, read when someone asks for them.
        registerFontLicences(assetsFolder);
        // The received-files and shortcuts listeners.
        IncomingNotes::instance().initialize();
        NotesShortcuts::instance().initialize();
        // The root view.
        if (guard)
            guard->startApp();
        // Daily usage reporting.
        NotesUsage::start();
        // Push notifications, not waited for; a failure is dropped.
        engine::whenDone(NotesNotifications::instance()->initialize(), QPointer<QObject>(qApp), [](QFuture<void>) {});
        steps->finish();
    });
    return engine::whenAllDone({steps->future(), QFuture<void>(bundledFonts())});
}

void finishStartup() { bundledFonts().waitForFinished(); }

}  // namespace notes
