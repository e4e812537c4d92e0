// The speech-bubble surface: where its arrow points, and the hairline it draws for the
// glass it sits on.

#include "design/GlassForeground.h"
#include "design/NotesBubbleSurface.h"

#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace notes;

namespace {

// The arrow's tip: the outline's point farthest out on the arrow's side.
QPointF tipOf(const QPainterPath& path, const QString& side, QSizeF box) {
    // A path's elements include the control points of its curves, so those compete for the tip
    // along with the corner points.
    QPointF best;
    // Points inside the box give a negative distance; the expected tips lie 6 inside and score -6.
    // The start must therefore be far below zero, or the default point (0, 0) would be returned.
    qreal bestOut = -1e9;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPointF p = path.elementAt(i);
        qreal out = 0;
        if (side == QLatin1String("left"))
            out = -p.x();
        else if (side == QLatin1String("right"))
            out = p.x() - box.width();
        else if (side == QLatin1String("top"))
            out = -p.y();
        else
            out = p.y() - box.height();
        // The comparison is strict, so of several points equally far out the first one in path
        // order is kept.
        if (out > bestOut) {
            bestOut = out;
            best = p;
        }
    }
    return best;
}

}  // namespace

TEST(BubbleSurfaceTest, ArrowTipBySideAndAnchor) {
    // The expected tips sit 6 in from the box's edge and keep 48 away from its ends. On a width of
    // 300 an anchor at 0 gives 48 and one at 1000 gives 300 - 48 = 252; on a height of 200 an
    // anchor at 900 gives 152. A width of 80 leaves no room for both margins (48 is past 80 - 48 =
    // 32), so the tip goes to the middle, 40.
    const struct {
        const char* name;
        QString side;
        QPointF anchor;
        QSizeF box;
        QPointF tip;
    } cases[] = {
        {"top, anchor left of the box", QStringLiteral("top"), {0, 0}, {300, 200}, {48, 6}},
        {"top, anchor far right", QStringLiteral("top"), {1000, 0}, {300, 200}, {252, 6}},
        {"top, anchor inside", QStringLiteral("top"), {120, 0}, {300, 200}, {120, 6}},
        {"bottom", QStringLiteral("bottom"), {150, 0}, {300, 200}, {150, 194}},
        {"unknown side is the bottom", QStringLiteral("diagonal"), {150, 0}, {300, 200}, {150, 194}},
        {"empty side is the bottom", QString(), {10, 0}, {300, 200}, {48, 194}},
        {"left", QStringLiteral("left"), {0, 100}, {300, 200}, {6, 100}},
        {"right, anchor below", QStringLiteral("right"), {0, 900}, {300, 200}, {294, 152}},
        {"narrow box centres the arrow", QStringLiteral("top"), {0, 0}, {80, 200}, {40, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NotesBubbleClip clip{c.side, c.anchor};
        const QPainterPath path = clip.clip(c.box);
        // tipOf measures from the bottom for unknown names as well; spelling it out here states
        // which edge the clip is expected to fall back to.
        const QString side = c.side == QLatin1String("diagonal") || c.side.isEmpty() ? QStringLiteral("bottom") : c.side;
        EXPECT_EQ(tipOf(path, side, c.box), c.tip);
        // The painter and the clip share the outline.
        EXPECT_EQ((NotesBubbleShadow{c.side, c.anchor}.outline(c.box)), path);
        // The surface clips its glass to the same outline.
        NotesBubbleSurface surface(c.side, c.anchor, false);
        surface.resize(c.box.toSize());
        // Qt holds back the resize event of a hidden widget until it is shown, so the backdrop's
        // shape is read only after show().
        surface.show();
        EXPECT_EQ(surface.backdrop()->shape(), path);
    }
}

TEST(BubbleSurfaceTest, HairlineFollowsTheGlassBeneath) {
    // The first two rows set the theme against the glass, so a hairline taken from the theme would
    // fail. The last two set the flag against the glass, so the flag has to win when it is given.
    // Both hairlines have alpha 0x1F, 31 of 255.
    const struct {
        const char* name;
        series::Brightness theme;
        bool glassDark;
        std::optional<bool> flag;
        QRgb hairline;
    } cases[] = {
        {"dark glass, light theme", series::Brightness::Light, true, std::nullopt, 0x1FFFFFFF},
        {"light glass, dark theme", series::Brightness::Dark, false, std::nullopt, 0x1F000000},
        {"told light over dark glass", series::Brightness::Light, true, false, 0x1F000000},
        {"told dark over light glass", series::Brightness::Light, false, true, 0x1FFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        series::SeriesTheme::install(&window, series::Theme::fromScheme(series::SeriesColors::scheme(c.theme)));
        auto* glass = new QWidget(&window);
        series::SeriesTheme::setDarkBackdrop(glass, c.glassDark);
        auto* foreground = new GlassForeground(nullptr, glass);
        auto* bubble = new NotesBubbleSurface(QStringLiteral("top"), QPointF(100, 0), c.flag,
                                              new QLabel(QStringLiteral("ペン")));
        foreground->setChild(bubble);
        // The painter is taken after setChild(), once the bubble has its place in the foreground
        // and can find out what glass it is on.
        const NotesBubbleShadow painter = bubble->shadowPainter();
        EXPECT_FALSE(painter.fill);
        EXPECT_EQ(painter.hairlineColor().rgba(), c.hairline);
        // The shadow painter's own colour is the opposite of the hairline: black goes with the
        // white line, white with the black one.
        EXPECT_EQ(painter.color, c.hairline == 0x1FFFFFFF ? QColor(Qt::black) : QColor(Qt::white));
    }
}

TEST(BubbleSurfaceTest, FilledShadowDrawsTheSurfaceColourInsideTheOutline) {
    // Over a white page: the shadow (black at 0.38) darkens the inside to 158, and the
    // fill at 0.78 covers that with white or black.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        NotesBubbleShadow{QStringLiteral("top"), QPointF(150, 0), dark ? QColor(Qt::black) : QColor(Qt::white), true}
            .paint(painter, QSizeF(300, 200));
        // Painting is ended before the pixels are read, so that the image holds the finished
        // drawing.
        painter.end();
        const QColor inside = image.pixelColor(150, 100);
        // White gives 0.78 * 255 + 0.22 * 158 = 234 and black gives 0.22 * 158 = 35. The tolerance
        // of 2 leaves room for rounding in the two blends.
        EXPECT_NEAR(inside.red(), dark ? 35 : 234, 2);
        // Outside the outline and clear of the shadow the page is untouched.
        EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    }
}
