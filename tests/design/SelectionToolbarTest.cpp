/*
 * Checks the buttons, capsules and icons of the selection toolbar, by their properties and by
 * painted pixels. A button looks at its surroundings: inside a marked toolbar it is bare, while
 * elsewhere it carries its own round surface with a shadow. Its label selects a drawn icon or
 * leaves the given one in place. The toolbar wraps a row of such buttons in a capsule and adds a
 * second capsule once it has a label.
 */
#include "design/SelectionButton.h"
#include "design/SelectionIcons.h"
#include "design/SelectionSurface.h"
#include "design/SelectionToolbar.h"
#include "design/SelectionToolbarScope.h"

#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QApplication>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// Paints one icon on a transparent 48 by 48 image, so that two icons can be compared by their
// pixels alone.
QImage drawn(const QString& name) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintSelectionIcon(painter, name, Qt::black, QRectF(0, 0, 48, 48));
    return image;
}

}  // namespace

// The label text decides, and the order of the tests matters: the fourth label speaks of both
// colour and deleting, and deleting must win. The last label matches no drawn icon, so the widget
// passed in is used.
TEST(SelectionButton, TheLabelChoosesTheDrawnIcon) {
    struct Case {
        QString label;
        QString icon;
    };
    for (const Case& c : {Case{QStringLiteral("選択範囲をコピー"), QStringLiteral("copy")},
                          Case{QStringLiteral("選択した線の色"), QStringLiteral("palette")},
                          Case{QStringLiteral("削除"), QStringLiteral("trash")},
                          Case{QStringLiteral("色を削除"), QStringLiteral("trash")},
                          Case{QStringLiteral("レイヤーへ移動"), QStringLiteral("layers")},
                          Case{QStringLiteral("整列"), QString()}}) {
        SCOPED_TRACE(qPrintable(c.label));
        QWidget toolbar;
        // Marks the parent as a toolbar before the button is made, so that the button finds itself
        // inside one.
        SelectionToolbarScope::mark(&toolbar);
        auto* given = new QLabel(QStringLiteral("x"));
        auto* button = new SelectionButton(c.label, given, [] {}, 44, &toolbar);
        EXPECT_EQ(button->drawnIcon(), c.icon);
        if (c.icon.isEmpty())
            EXPECT_EQ(button->icon(), given) << "no drawn icon: the given one";
        else
            EXPECT_EQ(qobject_cast<SelectionIconView*>(button->icon())->name(), c.icon);
        EXPECT_EQ(button->button()->toolTip(), c.label);
    }
    // The five drawn icons differ from each other.
    QList<QImage> images;
    for (const char* name : {"trash", "copy", "layers", "palette", "rotate"})
        images << drawn(QString::fromLatin1(name));
    // Starting j after i compares each pair once, ten pairs for five icons, and no icon with
    // itself.
    for (int i = 0; i < images.size(); ++i)
        for (int j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << i << " " << j;
}

TEST(SelectionButton, SizeInsetCallbackAndSurface) {
    QWidget toolbar;
    SelectionToolbarScope::mark(&toolbar);
    // At 34 the icon area gets no inset, while the same button at 44 gets 8 on the inside.
    auto* aid = new SelectionButton(QStringLiteral("回転"), nullptr, [] {}, 34, &toolbar);
    EXPECT_EQ(aid->innerInset(), 0);
    EXPECT_EQ(aid->size(), QSize(34, 34));
    auto* bar = new SelectionButton(QStringLiteral("回転"), nullptr, [] {}, 44, &toolbar);
    EXPECT_EQ(bar->innerInset(), 8);
    EXPECT_EQ(bar->iconBox(), 20);
    EXPECT_EQ(bar->surface(), nullptr) << "inside a toolbar: no surface, no margin";

    // No callback: disabled, with its tooltip.
    auto* off = new SelectionButton(QStringLiteral("削除"), nullptr, {}, 44, &toolbar);
    EXPECT_FALSE(off->button()->isEnabled());
    EXPECT_EQ(off->button()->toolTip(), QStringLiteral("削除"));

    // Outside any toolbar: on a round surface, 3 of margin left and right, icon box 24.
    QWidget plain;
    auto* alone = new SelectionButton(QStringLiteral("コピー"), nullptr, [] {}, 44, &plain);
    ASSERT_NE(alone->surface(), nullptr);
    EXPECT_TRUE(alone->surface()->circle());
    // The side margins of 3 widen the button to 50 while its height stays 44, leaving room for a
    // circle 44 across.
    EXPECT_EQ(alone->size(), QSize(44 + 6, 44));
    EXPECT_EQ(alone->layout()->contentsMargins(), QMargins(3, 0, 3, 0));
    EXPECT_EQ(alone->iconBox(), 24);
}

TEST(SelectionButton, TheRoundSurfacesShadowFollowsTheCircleNotTheRect) {
    // A button made on its own and put into a panel afterwards (the recolour button under
    // the width slider), the panel in a shadow host or in none, light and dark.
    for (const bool dark : {false, true}) {
        for (const bool hosted : {true, false}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (hosted ? ", hosted" : ", no host"));
            QWidget root;
            root.resize(200, 200);
            // A neutral grey ground, so that any difference in grey level measured below comes
            // from the shadow.
            const QColor ground = dark ? QColor(0x30, 0x30, 0x30) : QColor(0xE0, 0xE0, 0xE0);
            root.setAutoFillBackground(true);
            root.setPalette(QPalette(ground));
            series::SeriesTheme::install(&root, series::Theme::fromScheme(series::SeriesColors::scheme(
                                                    dark ? series::Brightness::Dark : series::Brightness::Light)));
            // The mark goes on the root, two levels above the button, so the shadow has to look up
            // through the panel to find its host.
            if (hosted)
                series::ShadowRegistration::markHost(&root);
            auto* panel = new QWidget(&root);
            panel->setGeometry(40, 40, 120, 120);
            // Made without a parent, so it builds its own surface at once and finds the shadow
            // host, if there is one, after it has been moved into the panel.
            auto* button = new SelectionButton(QStringLiteral("選択した線の色"), nullptr, [] {});
            ASSERT_NE(button->surface(), nullptr);
            button->setParent(panel);
            // The circle starts at 40 + 20 + 3 = 63 across, the 3 being the button's margin, and
            // at 40 + 20 = 60 down. Adding 44 gives 107 and 104.
            button->move(20, 20);  // the surface's circle: 63..107 by 60..104 in the root
            root.show();
            QApplication::processEvents();
            ASSERT_NE(button->surface()->shadow(), nullptr);
            EXPECT_EQ(button->surface()->shadow()->hosted(), hosted);
            const QImage shot = root.grab().toImage();
            // The middle of that circle: 63 + 22 = 85 and 60 + 22 = 82.
            const QPoint centre(85, 82);
            EXPECT_EQ(QColor(shot.pixel(centre)), button->surface()->look().fill) << "the surface covers its shadow";
            // Across the rect's edges beside the circle's corners the shade goes on smoothly:
            // no square backing.
            for (const auto& [inside, outside] : {std::pair{QPoint(63, 102), QPoint(62, 102)},
                                                  std::pair{QPoint(106, 102), QPoint(107, 102)},
                                                  std::pair{QPoint(66, 103), QPoint(66, 104)},
                                                  std::pair{QPoint(66, 60), QPoint(66, 59)}})
                EXPECT_LE(std::abs(qGray(shot.pixel(inside)) - qGray(shot.pixel(outside))), 2) << inside.x() << "," << inside.y();
            if (hosted && !dark) {
                // The shadow reaches past the rect's bottom, round: strongest under the middle.
                EXPECT_LT(qGray(shot.pixel(85, 107)), qGray(ground.rgb()) - 3);
                // Column 64 lies under the left corner of the rect, where a circle is already far
                // away. A shadow cast by the rect would be about as dark there as in the middle.
                EXPECT_LT(qGray(shot.pixel(85, 107)), qGray(shot.pixel(64, 107)));
            }
            if (!hosted) {
                // This point is inside the rect but outside the circle: 20 px across and 20 down
                // from the centre is 28.3, more than the radius of 22. It must show the bare
                // ground.
                EXPECT_EQ(shot.pixel(65, 102), ground.rgb()) << "no host: no shadow at all";
            }
        }
    }
}

TEST(SelectionButton, AKitGlyphTakesThePlacesOnSurfaceColour) {
    QWidget toolbar;
    SelectionToolbarScope::mark(&toolbar);
    series::Theme theme = series::Theme::application();
    theme.brightness = series::Brightness::Dark;
    // The surface colour and the icon theme's colour are made to differ, so the check can tell
    // which of them a glyph took.
    theme.colorScheme.onSurface = 0xFFEEEEEE;
    theme.iconTheme.color = 0xFF1B3A2A;
    series::Theme::install(&toolbar, theme);
    auto* row = new QHBoxLayout(&toolbar);
    auto* plain = new series::SeriesGlyph(QStringLiteral("tune_outlined"), 20);
    auto* off = new series::SeriesGlyph(QStringLiteral("visibility_outlined"), 20);
    // The third argument gives this glyph a colour of its own, which the button must leave alone.
    auto* own = new series::SeriesGlyph(QStringLiteral("tune_outlined"), 20, 0xFFFF0000);
    // Each button is made without a parent and joins the toolbar through the layout, so the
    // glyph's colour has to come from the place it ends up in.
    row->addWidget(new SelectionButton(QStringLiteral("整理"), plain, [] {}, 44));
    row->addWidget(new SelectionButton(QStringLiteral("表示"), off, {}, 44));
    row->addWidget(new SelectionButton(QStringLiteral("赤"), own, [] {}, 44));
    // Three buttons of 44 side by side. The grab that follows lays them out and paints them before
    // the colours are read.
    toolbar.resize(132, 44);
    (void)toolbar.grab();
    EXPECT_EQ(plain->color(), std::optional<QRgb>(0xFFEEEEEE)) << "not the icon theme's colour";
    EXPECT_EQ(plain->opacity(), 1.0);
    // Being disabled changes the opacity and not the colour, so both kinds of glyph follow the
    // theme in the same way.
    EXPECT_EQ(off->color(), std::optional<QRgb>(0xFFEEEEEE));
    EXPECT_LT(off->opacity(), 0.5) << "dimmed while disabled";
    EXPECT_EQ(own->color(), std::optional<QRgb>(0xFFFF0000)) << "a glyph's own colour stays";
}

TEST(SelectionToolbar, CapsulesWithAndWithoutALabel) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The row is wrapped before it has any buttons, so a button added later must still see that it
    // is inside a toolbar.
    SelectionToolbar toolbar(row);
    // Made on its own, this button starts out with a round surface, as in the tests above. It must
    // be without one after joining the row, which the surface check below confirms.
    layout->addWidget(new SelectionButton(QStringLiteral("削除"), nullptr, [] {}));
    toolbar.adjustSize();
    EXPECT_EQ(toolbar.angleCapsule(), nullptr);
    EXPECT_EQ(toolbar.actionCapsule()->objectName(), QStringLiteral("selection-action-capsule"));
    EXPECT_EQ(toolbar.actionCapsule()->sizeHint().height(), 44 + 2) << "44 high plus its border";
    // With no label there is a single capsule, so the toolbar is as high as that: 44 and a border
    // of 1 above and below.
    EXPECT_EQ(toolbar.sizeHint().height(), 46);
    EXPECT_TRUE(SelectionToolbarScope::inside(row));
    auto* inside = row->findChild<SelectionButton*>();
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->surface(), nullptr);

    toolbar.setLabel(QStringLiteral("45°"));
    ASSERT_NE(toolbar.angleCapsule(), nullptr);
    EXPECT_EQ(toolbar.angleCapsule()->objectName(), QStringLiteral("selection-angle-capsule"));
    EXPECT_EQ(toolbar.label(), QStringLiteral("45°"));
    // The angle capsule adds its own height and a gap of 6 to the 46 of the action capsule.
    EXPECT_EQ(toolbar.sizeHint().height(), 46 + 6 + toolbar.angleCapsule()->sizeHint().height());

    EXPECT_EQ(SelectionCapsule::borderColor().rgb(), QColor(0x8C, 0xA0, 0xB8).rgb());
    // QColor stores alpha as an integer, so 0.38 comes back slightly rounded and needs a
    // tolerance.
    EXPECT_NEAR(SelectionCapsule::borderColor().alphaF(), 0.38, 0.001);
}
