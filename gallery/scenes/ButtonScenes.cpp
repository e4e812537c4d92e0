// Scenes of the glass buttons: icon buttons (back and close at 50, others at 42, a
// check, a disabled one), glass buttons with and without glass, the plain back button,
// the library's create button, and the destination capsule open over a written page.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_notes/design/GlassButton.h"
#include "corvelle_notes/design/NotesBackButton.h"
#include "corvelle_notes/design/RefreshCreateButton.h"
#include "corvelle_ui/SeriesIcon.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "model/NotePage.h"
#include "tests/support/SampleInkPage.h"

#include <QApplication>
#include <QLabel>

#include <functional>
#include <memory>

namespace {

using namespace gallery;
using namespace series;

// Built on the first call and then shared by all the scenes of this file that show a page. A
// change made to it in one scene would appear in the others.
std::shared_ptr<notes::NotePage> writtenPage() {
    static const std::shared_ptr<notes::NotePage> page = testing_support::sampleInkPage({
        .count = 900,
        .perLine = 56,
        .step = 12.8,
        .lineHeight = 32,
        .origin = QPointF(40, 60),
        .lineIndent = 4,
        .strokeWidth = 9,
        .swing = 9,
        .penWidth = 1.8,
        .penStyles = {QStringLiteral("pen"), QStringLiteral("ballpoint")},
        .colors = {0xFF1B2631, 0xFF2E5E9E},
        .strokesPerColor = 300,
        .pressures = testing_support::SampleInkPageOptions::Pressures::Every,
    });
    return page;
}

// The label does not grow with its text: it wraps within `width` and a fixed height of 36 px,
// which is room for about two lines at 12 px. The default width of 120 goes with the 60 px offset
// in place().
QLabel* caption(const QString& text, QWidget* parent, bool dark, QPoint at, int width = 120) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    // WindowText is the palette role a QLabel draws its text in, so the colour holds without a
    // style sheet.
    palette.setColor(QPalette::WindowText, dark ? QColor(0xD8, 0xDE, 0xE6) : QColor(0x3A, 0x44, 0x50));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(at.x(), at.y(), width, 36);
    label->setWordWrap(true);
    return label;
}

// A disabled button is expressed by leaving onPressed unset; an enabled one gets a callback that
// does nothing. There is no separate flag for it in these options.
SeriesGlassIconButton::Options iconOptions(QString tooltip, bool enabled = true) {
    SeriesGlassIconButton::Options options;
    options.tooltip = std::move(tooltip);
    if (enabled)
        options.onPressed = [] {};
    return options;
}

// `glass` and `enabled` are independent: the row shows a button without glass that can be pressed,
// and one with glass that cannot. As in iconOptions, a missing onPressed means disabled.
notes::GlassButton::Options glassOptions(QString label, bool glass = true, bool enabled = true) {
    notes::GlassButton::Options options;
    options.label = std::move(label);
    options.glass = glass;
    if (enabled)
        options.onPressed = [] {};
    return options;
}

// Two rows of the same controls: on the desk with their names, and over the writing.
using RowBuilder = std::function<void(QWidget* chrome, int y, bool dark, bool captions)>;

// Runs the same builder twice, centred at y 40 with captions and at y 270 without. The builder
// must create new widgets on each run, since a widget can have just one parent and reusing one
// would move it out of the first row.
QWidget* twoRows(gallery::SceneContext& scene, const RowBuilder& build) {
    const bool dark = scene.brightness == Brightness::Dark;
    auto* root = new Stack;
    new PageView(writtenPage(), dark, root, 170);
    QWidget* chrome = chromeOver(root);
    build(chrome, 40, dark, true);
    build(chrome, 270, dark, false);
    // Nothing here is animated, so settling the glass is enough and the driver's clock is left
    // alone.
    scene.settle = settleGlass;
    return root;
}

// x and y are the centre of the control, so buttons of different sizes line up. For example, a 50
// px button at x 100, y 40 has its corner at 75, 15, and its caption runs from x 40 to 160
// starting at y 80.
void place(QWidget* chrome, QWidget* widget, int x, int y, const QString& text, bool dark, bool captions) {
    widget->setParent(chrome);
    // The size must be final before the move, which uses half of it to centre the widget.
    widget->adjustSize();
    widget->move(x - widget->width() / 2, y - widget->height() / 2);
    if (captions)
        caption(text, chrome, dark, QPoint(x - 60, y + 40));
}

}  // namespace

GALLERY_SCENE("glass-icon-buttons") {
    return twoRows(scene, [](QWidget* chrome, int y, bool dark, bool captions) {
        // Steps of 150 px leave 30 px between the 120 px captions; the six centres run from 100 to
        // 850.
        int x = 100;
        place(chrome, new SeriesGlassIconButton(new SeriesBackButtonIcon, iconOptions(QStringLiteral("戻る"))), x, y,
              QStringLiteral("back 50×50"), dark, captions);
        x += 150;
        place(chrome,
              new SeriesGlassIconButton(new SeriesGlyph(QStringLiteral("close"), 24), iconOptions(QStringLiteral("閉じる"))),
              x, y, QStringLiteral("close 50×50"), dark, captions);
        x += 150;
        place(chrome, new SeriesGlassIconButton(new SeriesGlyph(QStringLiteral("check_rounded"), 24),
                                                iconOptions(QStringLiteral("完了"))),
              x, y, QStringLiteral("check 50×50"), dark, captions);
        x += 150;
        place(chrome, new SeriesGlassIconButton(new SeriesGlyph(QStringLiteral("undo_rounded"), 24),
                                                iconOptions(QStringLiteral("元に戻す"))),
              x, y, QStringLiteral("icon 42×42"), dark, captions);
        x += 150;
        // Same tooltip as the first button but with a SeriesIcon as its content; the captions set
        // the 42 px result against the 50 px one of SeriesBackButtonIcon.
        place(chrome,
              new SeriesGlassIconButton(new SeriesIcon(QStringLiteral("back")), iconOptions(QStringLiteral("戻る"))), x,
              y, QStringLiteral("kit icon \"back\" 42×42"), dark, captions);
        x += 150;
        // The false leaves onPressed unset, which is what disables this button.
        place(chrome, new SeriesGlassIconButton(new SeriesGlyph(QStringLiteral("more_horiz_rounded"), 24),
                                                iconOptions(QStringLiteral("その他"), false)),
              x, y, QStringLiteral("disabled 42×42"), dark, captions);
    });
}

GALLERY_SCENE("glass-buttons") {
    return twoRows(scene, [](QWidget* chrome, int y, bool dark, bool captions) {
        // Steps of 130 px leave just 10 px between neighbouring captions, so a longer caption has
        // to wrap.
        int x = 90;
        place(chrome, new notes::NotesBackButton, x, y, QStringLiteral("NotesBackButton"), dark, captions);
        x += 130;
        place(chrome, new notes::GlassButton(new SeriesGlyph(QStringLiteral("undo_rounded"), 24),
                                             glassOptions(QStringLiteral("元に戻す"))),
              x, y, QStringLiteral("glass"), dark, captions);
        x += 130;
        place(chrome, new notes::GlassButton(new SeriesGlyph(QStringLiteral("redo_rounded"), 24),
                                             glassOptions(QStringLiteral("やり直す"), false)),
              x, y, QStringLiteral("without glass"), dark, captions);
        x += 130;
        place(chrome, new notes::GlassButton(new SeriesGlyph(QStringLiteral("redo_rounded"), 24),
                                             glassOptions(QStringLiteral("やり直す"), true, false)),
              x, y, QStringLiteral("disabled"), dark, captions);
        x += 130;
        place(chrome, new notes::GlassButton(new SeriesGlyph(QStringLiteral("close_rounded"), 24),
                                             glassOptions(QStringLiteral("閉じる"))),
              x, y, QStringLiteral("close"), dark, captions);
        // A wider step than the others, from 610 to 810, makes room for the create button.
        x += 200;
        place(chrome, new notes::RefreshCreateButton([] {}), x, y, QStringLiteral("RefreshCreateButton"), dark, captions);
    });
}

namespace {

// A navigator over a written page, with a second page whose back button lies at `at`
// and whose destination label may be fixed; the capsule is opened in settle.
QWidget* capsuleScene(gallery::SceneContext& scene, QPoint at, std::optional<QString> label) {
    const bool dark = scene.brightness == Brightness::Dark;
    auto* root = new Stack;
    auto* navigator = new SeriesNavigator(root);
    // Registered before the push in settle, so that the history is told of the page. The history
    // is a single shared instance, which is why settle clears it first and unregisters at the end.
    navigator->addObserver(SeriesNavigationHistory::instance());
    // The button does not exist until the route builder runs, so builder and settle share this
    // slot. The QPointer turns null if the button is destroyed, and the shared_ptr keeps the slot
    // alive after this function returns.
    auto back = std::make_shared<QPointer<SeriesGlassIconButton>>();
    auto* page = new SeriesPageRoute(
        [dark, at, label, back](SeriesRoute&) -> QWidget* {
            auto* content = new Stack;
            new PageView(writtenPage(), dark, content);
            QWidget* chrome = chromeOver(content);
            SeriesGlassIconButton::Options options = iconOptions(QStringLiteral("戻る"));
            // Without a value no fixed label is given to the button; with one, the capsule has
            // this text to show.
            options.destinationLabel = label;
            *back = new SeriesGlassIconButton(new SeriesGlyph(QStringLiteral("arrow_back"), 24), options, chrome);
            (*back)->move(at);
            return content;
        },
        QStringLiteral("/page"));
    page->settings().transitionMs = 0;
    // Copied out so that the callback holds the driver itself and needs no reference to scene.
    auto* driver = scene.driver;
    scene.settle = [navigator, page, back, driver] {
        // Entries left by scenes shown earlier would otherwise still be in the history. Clearing
        // has to come before the push, or this page's own entry would be lost too.
        SeriesNavigationHistory::instance()->clear();
        navigator->push(page);
        // Time passes and the glass settles once before the capsule opens, so that it starts from
        // a finished page.
        driver->advanceInSteps(100);
        settleGlass();
        // Null if the builder has not run or the button is gone; the scene then shows the page
        // with the capsule closed.
        if (*back)
            (*back)->motion()->showDestination();
        // Gives the opening capsule 400 ms in small steps, then settles the glass again, as the
        // capsule has changed shape since the first time.
        driver->advanceInSteps(400);
        settleGlass();
        // From here on, what this navigator does no longer reaches the shared history, so it
        // cannot disturb the next scene.
        navigator->removeObserver(SeriesNavigationHistory::instance());
    };
    return root;
}

}  // namespace

GALLERY_SCENE("destination-capsule") { return capsuleScene(scene, QPoint(24, 24), std::nullopt); }

GALLERY_SCENE("destination-capsule-long") {
    // Puts the button near the right edge, at x 912 for a width of 1000, and doubles an already
    // long label. The capsule must therefore cope with text far wider than the room beside the
    // button.
    return capsuleScene(scene, QPoint(scene.size.width() - 24 - 64, 24),
                        QStringLiteral("2026年度 前期 線形代数学 講義ノート(第12回 固有値と固有ベクトル、対角化の応用まで) 演習問題と解答の下書き、期末試験に向けた要点のまとめ").repeated(2));
}
