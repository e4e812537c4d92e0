// Scenes of the pen settings: the pen card, the add-pen and eraser cards over the dock,
// the colour palette dialog, the eyedropper's loupe, the line drawing panel's width
// control and patterns, the laser's trail and the laser settings card.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/LinePatternPreview.h"
#include "design/PenWidthControl.h"
#include "editor/ColorSampler.h"
#include "editor/LaserTrail.h"
#include "editor/PenDock.h"
#include "editor/PenDockCards.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesPaletteDialog.h"

#include "corvelle_ui/context/SeriesTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

using namespace notes;

void resetStore() {
    NotesAppearance& settings = NotesAppearance::instance();
    settings.resetForTesting();
    settings.penDock = QStringLiteral("top");
    settings.penDockAlong = 0.5;
}

// A ruled page with a few strokes, standing in for the canvas behind the cards.
class PageBackdrop : public QWidget {
public:
    static void paintBackdrop(QPainter& p, QSize size, bool dark) {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRect(QPoint(), size), dark ? QColor(0xFF1C1F1E) : QColor(0xFFF2F4F3));
        const QRectF page(size.width() * 0.12, 24, size.width() * 0.76, size.height() - 48);
        p.fillRect(page, Qt::white);
        p.setPen(QPen(QColor(0xFFD8E1F0), 1));
        for (double y = page.top() + 60; y < page.bottom(); y += 32)
            p.drawLine(QPointF(page.left() + 24, y), QPointF(page.right() - 24, y));
        QPainterPath ink;
        ink.moveTo(page.left() + 60, page.top() + 140);
        ink.cubicTo(page.left() + 160, page.top() + 80, page.left() + 260, page.top() + 200, page.left() + 380,
                    page.top() + 130);
        p.setPen(QPen(QColor(0xFF243C37), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(ink);
        p.setPen(QPen(QColor(255, 235, 59, 128), 22, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(page.left() + 60, page.top() + 250), QPointF(page.left() + 420, page.top() + 250));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintBackdrop(p, size(), series::SeriesTheme::isDark(this));
    }
};

// The dock on the top edge with a card open: the pen card, "add" or the eraser card.
QWidget* cardScene(gallery::SceneContext& scene, const QString& which) {
    resetStore();
    NotesAppearance& settings = NotesAppearance::instance();
    settings.eraserReturn = which == u"eraser";
    auto* host = new PageBackdrop;
    PenDockFields fields;
    fields.penKind = PenKind::fountain;
    fields.penColor = 0xFF1565C0;
    fields.linePattern = LineStyle{.mode = LineMode::wave};
    fields.erasing = which == u"eraser";
    auto* dock = new PenDock(fields, host);
    dock->setGeometry(QRect(QPoint(), scene.size));
    scene.settle = [&scene, dock, host, which] {
        dock->setGeometry(host->rect());
        if (which == u"pen")
            dock->select(dock->currentId());
        else if (which == u"add")
            dock->tapAdd();
        else
            dock->tapEraser(EraserMode::stroke);
        scene.driver->advanceBy(600);
        dock->setGeometry(host->rect());
        scene.driver->advanceBy(100);
    };
    return host;
}

class LoupeScene : public PageBackdrop {
protected:
    void paintEvent(QPaintEvent* event) override {
        PageBackdrop::paintEvent(event);
        // The loupe over the highlighter, as the sampling layer shows it.
        QImage capture(size(), QImage::Format_ARGB32_Premultiplied);
        capture.fill(Qt::white);
        {
            QPainter cp(&capture);
            paintBackdrop(cp, size(), series::SeriesTheme::isDark(this));
        }
        const QPointF finger(width() * 0.12 + 200, 24 + 250);
        QPainter p(this);
        const QRgb seen = capture.pixel(finger.toPoint()) | 0xFF000000u;
        ColorSampler::paintLoupe(p, ColorSampler::loupeRect(finger, QSizeF(size()), 0), capture, finger, seen);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        p.drawEllipse(finger, 10, 10);
    }
};

// Trails on a page at 2x zoom: one drawn, one fading half-way, a tap's dot.
class LaserScene : public PageBackdrop {
public:
    LaserScene() {
        trail_.setClockForTesting([this] { return now_; });
        trail_.setLook({.color = 0xFFFF1744, .width = 4, .sensitivity = 0});
        trail_.down(QPointF(80, 120), 0.5);
        for (int i = 1; i <= 60; ++i)
            trail_.add(QPointF(80 + i * 5, 120 + 40 * std::sin(i / 8.0)));
        trail_.up();
        now_ += 150;
        trail_.down(QPointF(90, 200), 0.5);
        for (int i = 1; i <= 40; ++i)
            trail_.add(QPointF(90 + i * 6, 200 + 20 * std::cos(i / 5.0)));
        trail_.up();
        now_ = 1000;
        trail_.down(QPointF(380, 230), 0.5);
        trail_.up();
        trail_.down(QPointF(100, 60), 0.5);
        for (int i = 1; i <= 30; ++i)
            trail_.add(QPointF(100 + i * 8, 60 + (i % 10) * 2));
        now_ = 1150;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        PageBackdrop::paintEvent(event);
        QPainter p(this);
        p.translate(width() * 0.12, 24);
        p.scale(1.5, 1.5);
        trail_.paint(p, {});
    }

private:
    qint64 now_ = 1000;
    LaserTrail trail_;
};

QWidget* laserCardScene(gallery::SceneContext& scene) {
    resetStore();
    auto* host = new PageBackdrop;
    LaserSettingsCard::Inputs inputs;
    inputs.color = 0xFFFF1744;
    inputs.width = 4;
    inputs.sensitivity = 0.35;
    auto* card = new LaserSettingsCard(inputs, host);
    scene.settle = [card, host] {
        const QSize hint = card->sizeHint();
        card->setGeometry(host->width() - 380, 24, 340, std::min(hint.height(), host->height() - 48));
        card->setAutoFillBackground(true);
    };
    return host;
}

QWidget* paletteScene(gallery::SceneContext& scene) {
    resetStore();
    auto* host = new PageBackdrop;
    QWidget* dialog = makeNotesPaletteDialog(&NotesAppearance::instance(), 0xFF243C37);
    dialog->setParent(host);
    scene.settle = [dialog, host] { dialog->setGeometry(host->rect()); };
    return host;
}

}  // namespace

GALLERY_SCENE("pen-settings-card") { return cardScene(scene, QStringLiteral("pen")); }
GALLERY_SCENE("pen-add-card") { return cardScene(scene, QStringLiteral("add")); }
GALLERY_SCENE("pen-eraser-card") { return cardScene(scene, QStringLiteral("eraser")); }
GALLERY_SCENE("colour-palette-dialog") { return paletteScene(scene); }
GALLERY_SCENE("eyedropper-loupe") { return new LoupeScene; }
GALLERY_SCENE("laser-trail") { return new LaserScene; }
GALLERY_SCENE("laser-settings-card") { return laserCardScene(scene); }
