// Scenes of the press-and-drag glass lists: the note settings actions in a glass list
// opened from a button at the top right of a written page, at its first level and at a
// second level (paper styles under "戻る", one row highlighted as under a dragging
// finger), and the kit's own list with the current value checked.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "corvelle_ui/controls/SeriesNotesChoices.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "design/GlassButton.h"
#include "design/NotesGlassChoices.h"
#include "design/NotesIcon.h"
#include "model/NotePage.h"
#include "tests/support/SampleInkPage.h"

#include <QApplication>

#include <memory>

namespace {

using namespace gallery;
using series::SeriesChoiceOption;
using series::SeriesView;

// Kept after the first call and shared by the three scenes of this file, so none of them may alter
// it.
std::shared_ptr<notes::NotePage> writtenPage() {
    static const std::shared_ptr<notes::NotePage> page = testing_support::sampleInkPage({
        .count = 900,
        .perLine = 48,
        .step = 14,
        .lineHeight = 34,
        .origin = QPointF(48, 70),
        .lineIndent = 4,
        .strokeWidth = 9,
        .swing = 9,
        .penWidth = 1.8,
        .penStyles = {QStringLiteral("pen"), QStringLiteral("ballpoint")},
        .colors = {0xFF1B2631, 0xFF2E5E9E, 0xFFC0392B},
        .strokesPerColor = 150,
        .pressures = testing_support::SampleInkPageOptions::Pressures::Every,
    });
    return page;
}

// Passes a factory instead of a widget, so that each use can make its own NotesIcon. The name is
// captured by value, since the factory may run after the caller's string is gone.
SeriesView icon(const QString& name) {
    return SeriesView::widget([name] { return new notes::NotesIcon(name); }, name);
}

// The key is derived from the value, for example "note-setting-rename", so values must be unique
// within a list for the keys to be so. An empty icon name leaves the icon unset.
SeriesChoiceOption action(const QString& value, const QString& label, const QString& iconName,
                          std::optional<QString> description = std::nullopt) {
    SeriesChoiceOption o;
    o.value = value;
    o.label = SeriesView::text(label);
    if (!iconName.isEmpty())
        o.icon = icon(iconName);
    o.description = description;
    o.key = QStringLiteral("note-setting-") + value;
    return o;
}

// open() relies on this list in two ways: it picks row 2, "paper-style", by position, and it
// refers to "theme", "delete" and "paper-style" by value. Inserting a row above the third one
// would make the second-level scene choose the wrong action.
QList<SeriesChoiceOption> noteSettings() {
    return {
        action(QStringLiteral("rename"), QStringLiteral("ノートの名前を変更"), QStringLiteral("note-rename"),
               QStringLiteral("数学ノート")),
        action(QStringLiteral("theme"), QStringLiteral("アプリ設定"), QStringLiteral("app-settings")),
        action(QStringLiteral("paper-style"), QStringLiteral("用紙・罫線の設定"), QStringLiteral("paper-settings"),
               QStringLiteral("ページ  3 / 12")),
        action(QStringLiteral("duplicate"), QStringLiteral("ページを複製"), QString()),
        action(QStringLiteral("delete"), QStringLiteral("このページを削除"), QStringLiteral("trash")),
    };
}

QList<SeriesChoiceOption> paperStyles() {
    QList<SeriesChoiceOption> list;
    const QStringList names = {QStringLiteral("無地"), QStringLiteral("横罫"), QStringLiteral("方眼"),
                               QStringLiteral("ドット"), QStringLiteral("コーネル")};
    for (const QString& name : names) {
        SeriesChoiceOption o;
        // The displayed name serves as the value as well, so two styles must not share a name.
        o.value = name;
        o.label = SeriesView::text(name);
        list.append(o);
    }
    // Position 4 is the last of the five names; it shows a disabled row with its reason
    // underneath. Shortening the list means changing this index.
    list[4].enabled = false;
    list[4].description = QStringLiteral("このページでは使えません");
    return list;
}

// A written page on the root navigator, a note-settings button at its top right, and the
// glass list opened from it.
struct OpenList {
    QWidget* host = nullptr;
    series::SeriesNavigator* navigator = nullptr;
    // Null until the route builder has run and made the button.
    QWidget* button = nullptr;
};

OpenList pageWithButton(gallery::SceneContext& scene) {
    OpenList o;
    o.host = new QWidget;
    o.host->resize(scene.size);
    o.navigator = new series::SeriesNavigator(o.host);
    const bool dark = scene.brightness == series::Brightness::Dark;
    // The builder stores the button in o through this pointer. That has to happen before o is
    // returned, because open() works with a copy and reads the button from it.
    QWidget** button = &o.button;
    auto* page = new series::SeriesPageRoute([dark, button](series::SeriesRoute&) {
        auto* root = new Stack;
        new PageView(writtenPage(), dark, root, 84);
        QWidget* chrome = chromeOver(root);
        *button = new notes::GlassButton(new notes::NotesIcon(QStringLiteral("note-controls")),
                                         {.onPressed = [] {}, .label = QStringLiteral("ノート設定"), .destinationLabel = std::nullopt}, chrome);
        return root;
    });
    // Set before the push, so that the page has no transition to run alongside the list's opening.
    page->settings().transitionMs = 0;
    o.navigator->push(page);
    return o;
}

// Prepares settle and opens nothing yet. o is copied into the callback, scene is held by reference
// and must outlive it.
void open(gallery::SceneContext& scene, OpenList o, bool secondLevel) {
    scene.settle = [&scene, o, secondLevel] {
        o.navigator->setGeometry(o.host->rect());
        // The page has to take on the navigator's new size before the button is placed on it.
        QApplication::processEvents();
        // Right-aligned with a 24 px margin at the button's preferred size: a 48 px button on a
        // host 1280 wide starts at x 1208.
        o.button->setGeometry(o.host->width() - 24 - o.button->sizeHint().width(), 24, o.button->sizeHint().width(),
                              o.button->sizeHint().height());
        // The anchor rectangle is read from the button right after this, so pending geometry
        // changes are worked off first.
        QApplication::processEvents();
        notes::showNotesGlassChoices(o.navigator, series::seriesAnchorRect(o.button), noteSettings(),
                                     {.destructive = {QStringLiteral("delete")},
                                      .subOptions =
                                          [](const QVariant& v) -> std::optional<QList<SeriesChoiceOption>> {
                                              // Of the five actions, just "paper-style" yields a
                                              // list and so has a second level; for the others
                                              // nullopt says there is none.
                                              if (v == QStringLiteral("paper-style"))
                                                  return paperStyles();
                                              return std::nullopt;
                                          },
                                      .tapRegionGroup = {},
                                      .textOnly = false,
                                      .value = QStringLiteral("theme"),
                                      .width = 336});
        // Lets the list finish opening before it is looked up and a row is chosen.
        scene.driver->advanceInSteps(400);
        QApplication::processEvents();
        // The list's route is now on top of the page's, so the search starts from its content and
        // not from the host.
        auto* list = o.navigator->top()->content()->findChild<notes::NotesGlassChoices*>();
        // findChild looks at descendants alone and misses the case where the content is the list
        // itself.
        if (!list)
            list = qobject_cast<notes::NotesGlassChoices*>(o.navigator->top()->content());
        if (list && secondLevel) {
            // Row 2 of noteSettings() is "paper-style", whose options replace the first level. The
            // 400 ms after it let that change finish, so that the row taken below belongs to the
            // paper styles.
            list->choose(2);
            scene.driver->advanceInSteps(400);
            QApplication::processEvents();
            // A finger resting on the third paper style.
            QWidget* row = list->rowBox(2);
            // The middle of the row is converted to window coordinates before it is given to
            // track(), which stands in for a real drag.
            list->track(row->mapTo(row->window(), QPointF(row->width() / 2.0, row->height() / 2.0)));
            // Time for the highlight to reach the row before the glass is settled for the last
            // time.
            scene.driver->advanceInSteps(120);
        }
        settleGlass();
    };
}

}  // namespace

GALLERY_SCENE("glass-choices") {
    OpenList o = pageWithButton(scene);
    open(scene, o, false);
    return o.host;
}

GALLERY_SCENE("glass-choices-second-level") {
    OpenList o = pageWithButton(scene);
    open(scene, o, true);
    return o.host;
}

// Needs no navigator or button: the list is put straight on the chrome and shown at rest.
GALLERY_SCENE("kit-notes-choices") {
    const bool dark = scene.brightness == series::Brightness::Dark;
    auto* root = new Stack;
    new PageView(writtenPage(), dark, root, 24);
    QWidget* chrome = chromeOver(root);
    QList<SeriesChoiceOption> accounts;
    const QStringList names = {QStringLiteral("個人"), QStringLiteral("学校"), QStringLiteral("家族")};
    for (int i = 0; i < names.size(); ++i) {
        SeriesChoiceOption o;
        // Values are the indexes 0 to 2 as integers, so the 1 passed as the current value below
        // marks the second account. The number in the description counts from 1 instead.
        o.value = i;
        o.label = SeriesView::text(names[i]);
        o.description = QStringLiteral("user%1@example.com").arg(i + 1);
        accounts.append(o);
    }
    auto* list = new series::SeriesNotesChoices({.options = accounts, .onSelected = {}, .value = 1}, chrome);
    scene.settle = [list, chrome] {
        // Done in settle, when the chrome has its final size. The list is centred by taking off
        // half its 300 px, which gives x 490 on a width of 1280, and its height is asked for at
        // that same width so that the rows fit.
        list->setGeometry(chrome->width() / 2 - 150, 160, 300, list->heightForWidth(300));
        list->show();
        settleGlass();
    };
    return root;
}
