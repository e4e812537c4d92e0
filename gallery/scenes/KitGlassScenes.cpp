// Scenes of the kit's glass: a glass bar over a written page, a glass bottom sheet over
// the page, and a bubble popup with its shadow.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/GlassGradient.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/BubbleOutline.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesGlassPane.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "model/Ink.h"
#include "model/NotePage.h"
#include "tests/support/SampleInkPage.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace gallery;
using namespace series;

// A page of handwriting-like strokes on grid paper.
std::shared_ptr<notes::NotePage> writtenPage() {
    // The page is built on the first call and kept in a function static, so later calls return the
    // same object. The scenes of this file thus share one page, and a change made to its ink in
    // one scene would show in the next one run in the same process.
    static const std::shared_ptr<notes::NotePage> page = testing_support::sampleInkPage({
        .count = 1400,
        .perLine = 56,
        .step = 12.8,
        .lineHeight = 32,
        .origin = QPointF(40, 60),
        .lineIndent = 4,
        .strokeWidth = 9,
        .swing = 9,
        .penWidth = 1.8,
        .penStyles = {QStringLiteral("pen"), QStringLiteral("ballpoint"), QStringLiteral("pen"), QStringLiteral("fineliner")},
        .colors = {0xFF1B2631, 0xFF1B2631, 0xFF2E5E9E, 0xFFC0392B},
        .strokesPerColor = 200,
        .pressures = testing_support::SampleInkPageOptions::Pressures::Every,
    });
    return page;
}

// fromRgba reads the top byte as alpha, so 0xFF gives an opaque colour; with a smaller top byte
// the text would turn translucent.
QColor foregroundOn(bool dark) { return dark ? QColor(Qt::white) : QColor::fromRgba(0xFF161B1A); }

// The tinted glass gradient over a rect, as a brush.
QBrush glassBrush(bool dark, bool neutral, const QRectF& rect) {
    // The gradient is laid out for the given rectangle, so the brush goes with one size. Widgets
    // that can be resized ask for it again in resizeEvent, while the fixed panes of the bar scene
    // ask once, after setGeometry.
    return QBrush(seriesNotesGlassGradient(dark, neutral).over(rect));
}

// The colour goes in through the label's own palette, since QLabel draws plain text with
// WindowText. Font and palette are copied, changed and set back, which leaves those of the parent
// as they were. The parent owns the label.
QLabel* label(const QString& text, QWidget* parent, bool dark, int px, int weight = QFont::DemiBold) {
    auto* l = new QLabel(text, parent);
    QFont font = l->font();
    font.setPixelSize(px);
    font.setWeight(QFont::Weight(weight));
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, foregroundOn(dark));
    l->setPalette(p);
    return l;
}

}  // namespace

GALLERY_SCENE("kit-glass-bar") {
    const bool dark = scene.brightness == Brightness::Dark;
    auto* root = new Stack;
    new PageView(writtenPage(), false, root);
    QWidget* chrome = chromeOver(root);

    // A capsule toolbar over the top of the page: shadow 4 px down, blur 16.
    auto* bar = new SeriesGlassPane(chrome, 30, 999, Qt::transparent);
    // The geometry has to come before the tint and the shadow, because both take bar->rect() by
    // value. Set later, it would leave them made for the widget's default size instead of 600 by
    // 64.
    bar->setGeometry(340, 136, 600, 64);
    bar->backdrop()->setTint(glassBrush(dark, false, QRectF(bar->rect())));
    // The radius of 32 is half the bar's height of 64, which gives the shadow the same fully
    // rounded ends as the capsule. A new bar height needs a new radius here. The alpha of 61 is
    // about 24 % in the dark theme, and 26 about 10 % in the light one.
    new ShadowRegistration(bar, ShadowStyle::roundedRect(QRectF(bar->rect()), 32,
                                                         QColor(0x26, 0x39, 0x4E, dark ? 61 : 26), QPointF(0, 4), 16));
    auto* title = label(QStringLiteral("ノート 1 ・ ページ 3"), bar, dark, 16);
    // The label is as tall as the bar, so QLabel's default vertical centring puts the text on the
    // middle line. The 32 px on the left keep it out of the rounded end.
    title->setGeometry(32, 0, 400, 64);

    // A second, smaller pane low on the page with a lighter blur.
    auto* chip = new SeriesGlassPane(chrome, 9, 18, Qt::transparent);
    chip->setGeometry(540, 660, 200, 56);
    chip->backdrop()->setTint(glassBrush(dark, false, QRectF(chip->rect())));
    // The radius repeats the 18 given to the pane above; the two have to change together, or the
    // shadow's corners part from those of the glass.
    new ShadowRegistration(chip, ShadowStyle::roundedRect(QRectF(chip->rect()), 18,
                                                          QColor(0, 0, 0, dark ? 77 : 36), QPointF(0, 8), 28));
    auto* chipText = label(QStringLiteral("σ 9"), chip, dark, 15);
    chipText->setGeometry(24, 0, 150, 56);

    // Nothing in this scene is pushed or animated, so the glass step alone serves as the settle
    // callback and the driver isn't needed.
    scene.settle = settleGlass;
    return root;
}

namespace {

// The kit's glass sheet surface: blur sigma 30 under the tinted gradient, a hairline and
// the scrim of the route beneath; top corners rounded 16.
class SheetSurface : public QWidget {
public:
    // The final size isn't known here, so the backdrop gets no shape or tint yet and the shadow is
    // registered with an empty style. resizeEvent fills in the three of them, which is why both
    // objects must exist before the first resize.
    SheetSurface(bool dark, QColor scrim) : dark_(dark), backdrop_(new SeriesBackdrop(this, 30)) {
        setAttribute(Qt::WA_TranslucentBackground);
        backdrop_->setScrim(scrim);
        // Painted by the route host beneath the sheet: black, 8 px down, blur 28.
        shadow_ = new ShadowRegistration(this, {});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(28, 24, 28, 24);
        layout->setSpacing(14);
        layout->addWidget(label(QStringLiteral("書き出し"), this, dark, 20, QFont::Bold));
        for (const char* row : {"PDF として書き出す", "画像として書き出す", "ページを複製", "共有"})
            layout->addWidget(label(QString::fromUtf8(row), this, dark, 16, QFont::Normal));
        // The stretch takes the spare height, so the rows stay together at the top however tall
        // the route makes the sheet.
        layout->addStretch();
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        const QRectF r(rect());
        // The rounded rectangle reaches 16 px below the widget and is then cut at the widget's
        // edge, which leaves just the top corners round. At a height of 400 it ends at 416, so its
        // lower arcs lie between 400 and 416 and fall away. The extension must be at least the
        // radius.
        path.addRoundedRect(r.adjusted(0, 0, 0, 16), 16, 16);
        backdrop_->setShape(path.intersected([&] {
            QPainterPath clip;
            clip.addRect(r);
            return clip;
        }()));
        backdrop_->setTint(glassBrush(dark_, false, r));
        // The shadow takes the uncut rectangle, lower corners included, so the rounding at its
        // foot lies beyond the sheet's bottom edge.
        shadow_->setStyle(ShadowStyle::roundedRect(r.adjusted(0, 0, 0, 16), 16, QColor(0, 0, 0, dark_ ? 77 : 36),
                                                   QPointF(0, 8), 28));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The glass goes down first and the hairline over it; in the other order the glass would
        // cover the inner half of the line.
        backdrop_->paint(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, dark_ ? 77 : 230), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel of offset puts the 1 px line on pixel centres along the top and left edges,
        // where it would otherwise spread over two rows or columns of pixels.
        painter.drawPath(backdrop_->shape().translated(0.5, 0.5));
    }

private:
    bool dark_;
    SeriesBackdrop* backdrop_;
    ShadowRegistration* shadow_;
};

// Each call makes its own PageView through the route's builder, but the views show the one shared
// page. The view is created without a parent and handed to the route.
SeriesNavigator* navigatorOverPage(QWidget* root) {
    auto* navigator = new SeriesNavigator(root);
    navigator->push(new SeriesPageRoute([](SeriesRoute&) -> QWidget* { return new PageView(writtenPage(), false); }));
    return navigator;
}

// The scrim lightens a dark page with white at 18 of 255, about 7 %, and darkens a light one with
// black at 36 of 255, about 14 %.
QColor modalScrim(bool dark) { return dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 36); }

}  // namespace

GALLERY_SCENE("kit-sheet") {
    const bool dark = scene.brightness == Brightness::Dark;
    auto* root = new Stack;
    SeriesNavigator* navigator = navigatorOverPage(root);
    auto* driver = scene.driver;
    // The captures are copies because the callback runs after this function has returned. The
    // sheet is pushed in here so that its transition starts on the driver's clock right before
    // that clock is moved on.
    scene.settle = [navigator, driver, dark] {
        RouteSettings settings = SeriesBottomSheetRoute::defaultSettings();
        settings.barrierColor = modalScrim(dark);
        auto* sheet = new SeriesBottomSheetRoute(
            [dark](SeriesRoute& route) -> QWidget* {
                // The surface reads the scrim back from its route, so the glass and the barrier
                // around the sheet work from one colour.
                auto* surface = new SheetSurface(dark, route.settings().barrierColor);
                return surface;
            },
            settings);
        sheet->setMaxWidth(640);
        sheet->setFullHeight(false);
        sheet->setTopGap(360);
        navigator->push(sheet);
        // The route keeps its default transition, so time has to pass before the sheet is at rest.
        // Pending events, such as layout requests, are then delivered, and the glass is settled
        // last, on the final geometry.
        driver->advanceInSteps(600);
        QApplication::processEvents();
        settleGlass();
    };
    return root;
}

namespace {

// A speech-bubble popup: the outline's shadow, blurred glass clipped to the outline
// under the neutral gradient, and a hairline.
class BubblePopup : public QWidget {
public:
    BubblePopup(bool dark, BubbleOutline::Side side, QPointF anchor)
        : dark_(dark), side_(side), anchor_(anchor), backdrop_(new SeriesBackdrop(this, 30)) {
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(40, 44, 40, 40);
        layout->setSpacing(10);
        layout->addWidget(label(QStringLiteral("ペン"), this, dark, 17, QFont::Bold));
        layout->addWidget(label(QStringLiteral("太さ 1.8 ・ 筆圧あり"), this, dark, 14, QFont::Normal));
        layout->addStretch();
    }

protected:
    // Outline, tint and shadow depend on the size and are renewed together. The shadow's key is
    // made from the same side, anchor and size as the path; if one of these differed, the key
    // would stand for another outline.
    void resizeEvent(QResizeEvent*) override {
        const QPainterPath outline = BubbleOutline::path(side_, anchor_, QSizeF(size()));
        backdrop_->setShape(outline);
        backdrop_->setTint(glassBrush(dark_, true, QRectF(rect())));
        shadow_ = ShadowStyle::forPath(outline, BubbleOutline::key(side_, anchor_, QSizeF(size())),
                                       QColor(0, 0, 0, 0x61), QPointF(0, 4), 8);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The 20 px margin of the outline holds its shadow.
        SeriesShadow::paint(painter, shadow_);
        // The glass is painted over the shadow, so the part of the shadow inside the outline lies
        // beneath it. Painted the other way round, the shadow would darken the glass.
        backdrop_->paint(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(dark_ ? QColor(255, 255, 255, 0x1F) : QColor(0, 0, 0, 0x1F), 0.7));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(backdrop_->shape());
    }

private:
    bool dark_;
    BubbleOutline::Side side_;
    QPointF anchor_;
    SeriesBackdrop* backdrop_;
    ShadowStyle shadow_;
};

}  // namespace

GALLERY_SCENE("kit-popup") {
    const bool dark = scene.brightness == Brightness::Dark;
    auto* root = new Stack;
    SeriesNavigator* navigator = navigatorOverPage(root);
    auto* driver = scene.driver;
    scene.settle = [navigator, driver, dark] {
        RouteSettings settings = SeriesPopupRoute::defaultSettings();
        settings.barrierColor = Qt::transparent;
        auto* popup = new SeriesPopupRoute(
            [dark](SeriesRoute&) -> QWidget* {
                return new BubblePopup(dark, BubbleOutline::Side::Top, QPointF(70, 0));
            },
            settings);
        // The delegate ignores the bounds and the content it is offered and returns a fixed 320 by
        // 200 rectangle, so the bubble's outline doesn't depend on the size its labels ask for.
        popup->setLayoutDelegate([](const QRect&, QWidget*) { return QRect(430, 120, 320, 200); });
        navigator->push(popup);
        driver->advanceInSteps(600);
        settleGlass();
    };
    return root;
}
