// Scenes of exporting: the Quillvane-file options sheet (saving; sharing with a password
// error), the PDF progress card (counting; cancelling) and the export format panel at the
// editor's download button, all over a written page.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/ExportFormatPicker.h"
#include "design/GlassButton.h"
#include "design/NotesFormSheet.h"
#include "design/NotesIcon.h"
#include "design/NotesSwitchRow.h"
#include "shell/ExportOptionsSheet.h"
#include "shell/PdfExportProgress.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "engine/Futures.h"
#include "support/SampleInkPage.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

using namespace gallery;

// The page is made on the first call and kept in a static, so the scenes of this file show one and
// the same page object. A change made to it in one scene would also show in the scenes drawn
// later.
std::shared_ptr<notes::NotePage> exportPage() {
    static const std::shared_ptr<notes::NotePage> page = testing_support::sampleInkPage({
        .count = 600,
        .perLine = 40,
        .step = 16,
        .lineHeight = 38,
        .origin = QPointF(56, 80),
        .lineIndent = 4,
        .strokeWidth = 9,
        .swing = 9,
        .penWidth = 1.8,
        .penStyles = {QStringLiteral("pen")},
        .colors = {0xFF1B2631, 0xFF2E5E9E},
        .strokesPerColor = 300,
        .pressures = testing_support::SampleInkPageOptions::Pressures::Every,
    });
    return page;
}

// A written page under a navigator, with the editor's download button at the top right.
struct ExportPage {
    QWidget* host = nullptr;
    series::SeriesNavigator* navigator = nullptr;
    // Stays null until the route's builder has run, because the button is made together with the
    // page content.
    QWidget* button = nullptr;
};

// Builds the base that the scenes below share: a host of the scene's size, a navigator inside it
// and one pushed route holding the written page. The navigator gets no geometry here, so each
// settle step has to give it the host's rectangle before it opens anything.
ExportPage exportPageScene(gallery::SceneContext& scene) {
    ExportPage made;
    made.host = new QWidget;
    made.host->resize(scene.size);
    made.navigator = new series::SeriesNavigator(made.host);
    const bool dark = scene.brightness == series::Brightness::Dark;
    // The builder writes the button through this pointer into the local struct. The pointer holds
    // only until the function returns, so the route has to build its content during push().
    QWidget** button = &made.button;
    auto* page = new series::SeriesPageRoute([dark, button](series::SeriesRoute&) {
        auto* root = new Stack;
        new PageView(exportPage(), dark, root, 84);
        QWidget* chrome = chromeOver(root);
        *button = new notes::GlassButton(new notes::NotesIcon(QStringLiteral("download-format")),
                                         {.onPressed = [] {}, .label = QStringLiteral("ダウンロード"),
                                          .destinationLabel = std::nullopt},
                                         chrome);
        return root;
    });
    // Set before push(), so that the page is not caught halfway through its own transition.
    page->settings().transitionMs = 0;
    made.navigator->push(page);
    return made;
}

// The options sheet keeps its ZIP choice here, apart from the real preferences.
notes::ExportZipPreference galleryPreference() {
    // None of the three callbacks keeps state. Reading gives true whatever was written before, and
    // writing ignores its value and hands back a future that is already finished, so one scene
    // cannot change what the next one shows.
    notes::ExportZipPreference preference;
    preference.read = [] { return true; };
    preference.write = [](bool) { return engine::readyFuture(true); };
    preference.restore = [](bool) {};
    return preference;
}

// Sends a press and a release to the middle of the widget, for a 200 by 50 widget at (100, 25).
// sendEvent() delivers at once, so the widget has handled both when this returns and the events
// can live on the stack.
void click(QWidget* widget) {
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The pressed-buttons argument is empty here, because in a release event the button that went
    // up no longer counts as held.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Opens the options sheet over the page, and for sharing also fills in the form. The work waits
// for the settle step because the sheet needs a page that already has its size.
QWidget* optionsScene(gallery::SceneContext& scene, bool share) {
    ExportPage page = exportPageScene(scene);
    scene.settle = [page, share, driver = scene.driver] {
        page.navigator->setGeometry(page.host->rect());
        QApplication::processEvents();
        notes::showNotesFormSheet(page.navigator->top()->content(),
                                  [share] { return notes::makeExportOptionsSheet(share, galleryPreference()); });
        driver->advanceInSteps(400);
        QApplication::processEvents();
        // The search runs through the whole widget tree below the host, so it does not matter
        // which layer holds the dialog. When none is found, the form steps are skipped.
        auto* dialog = page.host->findChild<notes::ExportOptionsDialog*>();
        if (share && dialog) {
            // Protection on, two passwords that differ in one character, "続ける".
            click(dialog->protectRow());
            dialog->passwordField()->setText(QStringLiteral("kotoba-2026"));
            dialog->confirmationField()->setText(QStringLiteral("kotoba-2027"));
            // The error comes from the app's own check of the two fields, so they have to stay
            // unequal for this scene to show it.
            dialog->submit();
            QApplication::processEvents();
        }
        // Comes last, after the form has changed, so that the glass settles over the final
        // content.
        settleGlass();
    };
    return page.host;
}

// Differs from the options scene in that it pushes the sheet's route itself. No export runs behind
// the card: the counts 3 and 20 are fixed and the callback is empty, so the picture stays the
// same.
QWidget* progressScene(gallery::SceneContext& scene, bool cancelling) {
    ExportPage page = exportPageScene(scene);
    scene.settle = [page, cancelling, driver = scene.driver] {
        page.navigator->setGeometry(page.host->rect());
        QApplication::processEvents();
        page.navigator->push(notes::notesFormSheetRoute(
            page.navigator->top()->content(),
            [cancelling] {
                return notes::PdfExportProgressCard::dialog(
                    new notes::PdfExportProgressCard(3, 20, cancelling, [] {}));
            },
            false));
        driver->advanceInSteps(400);
        QApplication::processEvents();
        settleGlass();
    };
    return page.host;
}

}  // namespace

GALLERY_SCENE("export-options-save") { return optionsScene(scene, false); }

GALLERY_SCENE("export-options-share-error") { return optionsScene(scene, true); }

GALLERY_SCENE("pdf-progress-card") { return progressScene(scene, false); }

GALLERY_SCENE("pdf-progress-cancelling") { return progressScene(scene, true); }

GALLERY_SCENE("export-format-picker") {
    ExportPage page = exportPageScene(scene);
    scene.settle = [page, driver = scene.driver] {
        page.navigator->setGeometry(page.host->rect());
        QApplication::processEvents();
        const QSize hint = page.button->sizeHint();
        // The button is placed by hand, 24 pixels in from the top and right edges: with a host
        // 1000 wide and a hint 48 wide, its left edge is at 928. This has to come before the
        // picker opens, since the picker is given this button.
        page.button->setGeometry(page.host->width() - 24 - hint.width(), 24, hint.width(), hint.height());
        page.button->show();
        QApplication::processEvents();
        (void)notes::chooseNoteExportFormat(page.button);
        driver->advanceInSteps(500);
        QApplication::processEvents();
        settleGlass();
    };
    return page.host;
}
