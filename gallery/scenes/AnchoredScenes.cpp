// Scenes of the kit's anchored panels: the choice menu under and above its control,
// caught mid-reveal and mid-spring, and the select field closed and open.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesChoiceMenu.h"
#include "corvelle_ui/controls/SeriesSelect.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using namespace gallery;

// A page with a title, a row of notebooks and a menu control at `control`.
class ControlPage : public QWidget {
public:
    // The rectangle drawn as the control has to be the one the scenes hand over as the anchor,
    // otherwise the menu would open beside an empty spot. The callers pass the same constant to
    // both.
    explicit ControlPage(QRect control) : control_(control) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), role(this, &series::ColorScheme::surface));
        paintText(p, QRectF(32, 24, 400, 40), QStringLiteral("ノート"), 26, 700,
                  role(this, &series::ColorScheme::onSurface), Qt::AlignLeft | Qt::AlignVCenter);
        // Five columns share what is left after the two 32 px margins and four 24 px gaps. At a
        // width of 1280 that is (1280 - 64 - 96) / 5 = 224 px for a cover.
        const qreal w = (width() - 64 - 4 * 24) / 5.0;
        for (int i = 0; i < 10; ++i) {
            // The remainder of i / 5 gives the column and the quotient the row, so covers 0 to 4
            // start at y 96 and covers 5 to 9 at y 416. With a height of 250 the rows stay 70 px
            // apart.
            const QRectF cover(32 + (i % 5) * (w + 24), 96 + (i / 5) * 320, w, 250);
            p.setPen(Qt::NoPen);
            // i % 3 is zero for covers 0, 3, 6 and 9, which get the primary container colour; the
            // other six get the neutral one. The menu's glass thus has differing colours behind
            // it.
            p.setBrush(role(this, i % 3 ? &series::ColorScheme::surfaceContainerHigh
                                        : &series::ColorScheme::primaryContainer));
            p.drawRoundedRect(cover, 14, 14);
        }
        p.setPen(QPen(role(this, &series::ColorScheme::outline), 1));
        p.setBrush(role(this, &series::ColorScheme::surfaceContainerHighest));
        // The half pixel inset puts the 1 px pen on pixel centres, so the outline stays sharp and
        // within control_.
        p.drawRoundedRect(QRectF(control_).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        paintText(p, QRectF(control_), QStringLiteral("書き出し"), 14, 600, role(this, &series::ColorScheme::onSurface),
                  Qt::AlignCenter);
    }

private:
    QRect control_;
};

// Both the choice menu and the spring panel take their rows from here. The values matter to the
// callers: openMenu passes "undo" and the spring scene "page", so renaming a value here means
// changing it there too.
QList<series::SeriesChoiceOption> exportOptions() {
    auto option = [](QString value, QString label, QString glyph = {}) {
        series::SeriesChoiceOption o;
        o.value = value;
        o.label = series::SeriesView::text(label);
        if (!glyph.isEmpty())
            o.icon = series::SeriesView::glyph(glyph);
        return o;
    };
    QList<series::SeriesChoiceOption> options{
        option(QStringLiteral("page"), QStringLiteral("ページを追加"), QStringLiteral("add_rounded")),
        option(QStringLiteral("undo"), QStringLiteral("元に戻す"), QStringLiteral("undo_rounded")),
        option(QStringLiteral("redo"), QStringLiteral("やり直す"), QStringLiteral("redo_rounded")),
        option(QStringLiteral("more"), QStringLiteral("その他の操作"), QStringLiteral("more_horiz_rounded")),
    };
    // Rows are addressed by position: 1 is "undo" with a second line of text, 2 is "redo" shown
    // disabled. Reordering the list above would move both traits to other rows.
    options[1].description = QStringLiteral("最後の書き込みを取り消します");
    options[2].enabled = false;
    return options;
}

// Plain pointers that the settle callbacks copy. The struct owns nothing; the navigator is a child
// of host.
struct MenuScene {
    QWidget* host;
    series::SeriesNavigator* navigator;
    ControlPage* page;
};

// Builds the page but leaves the menu closed. The scene returns the host first, and the menu opens
// later from scene.settle.
MenuScene menuScene(gallery::SceneContext& scene, QRect control) {
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* navigator = new series::SeriesNavigator(host);
    auto* page = new ControlPage(control);
    // The builder returns the page made above, not a new one, so that the pointer kept in
    // MenuScene is the widget the menu is later opened on.
    auto* route = new series::SeriesPageRoute([page](series::SeriesRoute&) { return page; });
    // Set before the push, so that the page has no transition of its own while the driver's clock
    // is advanced for the menu.
    route->settings().transitionMs = 0;
    navigator->push(route);
    return {host, navigator, page};
}

// Opens the choice menu under (or above) the control and lets `ms` of its 320 ms pass.
void openMenu(gallery::SceneContext& scene, const MenuScene& s, QRect control, int ms) {
    // The host has no layout, so the navigator is fitted to it by hand, before the menu is placed
    // against the control.
    s.navigator->setGeometry(s.host->rect());
    series::showSeriesChoiceMenu(s.page, QRectF(control), exportOptions(), QStringLiteral("undo"),
                                 {.width = 300.0});
    // 400 ms runs past the 320 ms entrance and shows the menu at rest; 60 ms stops it at about a
    // fifth of the way. The glass is settled afterwards, so that it belongs to the state reached.
    scene.driver->advanceBy(ms);
    settleGlass();
}

// Gives x 1088 and a right edge at 1248, 32 px short of 1280. Both controls are worked out for a
// 1280 by 800 scene and do not follow scene.size.
const QRect kTopControl(1280 - 32 - 160, 24, 160, 44);
// Gives y 732 and a bottom edge at 776. The 24 px left below cannot hold the menu, which is what
// sends it above the control.
const QRect kBottomControl(32, 800 - 24 - 44, 160, 44);

}  // namespace

GALLERY_SCENE("anchored choice menu") {
    MenuScene s = menuScene(scene, kTopControl);
    // s is local and is copied into the callback, while scene is held by reference and so must
    // still exist when settle is run.
    scene.settle = [&scene, s] { openMenu(scene, s, kTopControl, 400); };
    return s.host;
}

GALLERY_SCENE("anchored choice menu mid reveal") {
    MenuScene s = menuScene(scene, kTopControl);
    scene.settle = [&scene, s] { openMenu(scene, s, kTopControl, 60); };
    return s.host;
}

GALLERY_SCENE("anchored choice menu above its control") {
    MenuScene s = menuScene(scene, kBottomControl);
    scene.settle = [&scene, s] { openMenu(scene, s, kBottomControl, 400); };
    return s.host;
}

GALLERY_SCENE("anchored choice menu above its control mid reveal") {
    MenuScene s = menuScene(scene, kBottomControl);
    scene.settle = [&scene, s] { openMenu(scene, s, kBottomControl, 60); };
    return s.host;
}

GALLERY_SCENE("anchored spring entrance") {
    MenuScene s = menuScene(scene, kTopControl);
    // Follows the same steps as openMenu, but opens the panel itself so that the spring entrance
    // can be asked for.
    scene.settle = [&scene, s] {
        s.navigator->setGeometry(s.host->rect());
        series::showSeriesAnchoredPanel(
            s.page, QRectF(kTopControl),
            [](series::SeriesRoute&) {
                return new series::SeriesChoiceMenuPanel(exportOptions(), {}, QStringLiteral("page"));
            },
            {.alignToEnd = true, .springEntrance = true, .width = 280.0});
        // Stops 40 ms in, while the spring is still moving.
        scene.driver->advanceBy(40);
        settleGlass();
    };
    return s.host;
}

namespace {

// A form of select fields: chosen, unmatched and disabled, and the one at `open` opened.
QWidget* selectForm(gallery::SceneContext& scene, int open) {
    // `open` is an index into the fields in the order they are added, 0 to 2, or a negative number
    // to leave them all closed.
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* navigator = new series::SeriesNavigator(host);
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(48, 48, 48, 48);
    layout->setSpacing(12);
    const QList<series::SeriesSelectItem> subjects{
        {QStringLiteral("math"), series::SeriesView::text(QStringLiteral("数学"))},
        {QStringLiteral("english"), series::SeriesView::text(QStringLiteral("英語"))},
        {QStringLiteral("science"), series::SeriesView::text(QStringLiteral("理科"))},
    };
    // Keyed by the item's value, not its label; of the three subjects just "science" has a
    // description.
    const QHash<QString, QString> descriptions{{QStringLiteral("science"), QStringLiteral("物理・化学・生物")}};
    QList<series::SeriesSelect*> fields;
    // Appends to `fields` as it fills the layout, so the index used by `open` follows the order of
    // the addField calls below.
    auto addField = [&](const QString& title, series::SeriesSelect* field) {
        auto* label = new QLabel(title);
        layout->addWidget(label);
        field->setMaximumWidth(420);
        layout->addWidget(field);
        fields << field;
    };
    addField(QStringLiteral("教科"), new series::SeriesSelect(subjects, QStringLiteral("english"), [](const QVariant&) {},
                                                            descriptions));
    // "history" is not among the subjects, so the field has a value with no matching item and
    // shows its unselected state.
    addField(QStringLiteral("教科（未選択）"),
             new series::SeriesSelect(subjects, QStringLiteral("history"), [](const QVariant&) {}, descriptions));
    // Given no change callback, unlike the two above; this is the disabled field.
    addField(QStringLiteral("教科（変更不可）"), new series::SeriesSelect(subjects, QStringLiteral("math")));
    // Takes up the spare height, so that the fields stay together at the top instead of spreading
    // over the page.
    layout->addStretch(1);
    auto* route = new series::SeriesPageRoute([form](series::SeriesRoute&) { return form; });
    route->settings().transitionMs = 0;
    navigator->push(route);
    scene.settle = [&scene, host, navigator, fields, open] {
        navigator->setGeometry(host->rect());
        // Lets the pending resize and layout work run first, so that the field has its final place
        // when its panel opens from it.
        QApplication::processEvents();
        if (open >= 0) {
            fields[open]->choose();
            scene.driver->advanceBy(400);
        }
        settleGlass();
    };
    return host;
}

}  // namespace

GALLERY_SCENE("anchored select fields") { return selectForm(scene, -1); }

GALLERY_SCENE("anchored select field open") { return selectForm(scene, 0); }
