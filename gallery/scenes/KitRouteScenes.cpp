// Scenes of the kit's routes: a bottom sheet and an anchored popup over a page.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/routes/SeriesSheetDrag.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using namespace gallery;

// The theme is looked up from the widget at the time of the call. Both scenes call this from
// settle with their host and store the result in the route, so a later change of theme would leave
// the scrim as it was.
QColor scrimOf(const QWidget* w) {
    return series::SeriesTheme::isDark(w) ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 36);
}

// A page with a title bar and rows of notebooks.
class Page : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), role(this, &series::ColorScheme::surface));
        paintText(p, QRectF(32, 24, width() - 64, 40), QStringLiteral("ノート"), 26, 700,
             role(this, &series::ColorScheme::onSurface), Qt::AlignLeft | Qt::AlignVCenter);
        const int columns = 5;
        // The two 32 px margins and four 24 px gaps are taken off before the width is shared out.
        // A width of 1280 gives 1120 / 5 = 224 per cover. The qreal divisor keeps fractions, so
        // that 1283 gives 224.6 and the last column still ends at the right margin.
        const qreal w = (width() - 64 - (columns - 1) * 24) / qreal(columns);
        for (int i = 0; i < 10; ++i) {
            // The remainder picks the column and the integer quotient the row. At a width of 1280,
            // i = 7 falls in column 2 of row 1, with its left edge at 32 + 2 * 248 = 528 and its
            // top at 396.
            const QRectF cover(32 + (i % columns) * (w + 24), 96 + (i / columns) * 300, w, 240);
            p.setPen(Qt::NoPen);
            // A remainder of zero picks the accent colour, so covers 0, 3, 6 and 9 stand out from
            // the neutral ones.
            p.setBrush(role(this, i % 3 ? &series::ColorScheme::surfaceContainerHigh : &series::ColorScheme::primaryContainer));
            p.drawRoundedRect(cover, 14, 14);
            // The caption box starts 8 px below the 240 px cover and is 40 px tall. It ends 288 px
            // below the cover's top, which leaves 12 px before the next row at 300.
            paintText(p, cover.adjusted(0, 248, 0, 48), QStringLiteral("ノート %1").arg(i + 1), 14, 600,
                 role(this, &series::ColorScheme::onSurfaceVariant), Qt::AlignLeft | Qt::AlignTop);
        }
    }
};

// Sheet content: rounded top corners, a header strip (the drag handle) and rows.
class SheetBody : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The shape runs 40 px past the bottom, more than its radius of 32, so the lower arcs fall
        // outside the widget and are clipped. The visible sheet is round at the top and square at
        // the bottom.
        shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 40), 32, 32);
        p.fillPath(shape, series::SeriesTheme::isDark(this) ? QColor(Qt::black) : QColor(Qt::white));
        paintText(p, QRectF(0, 0, width(), 64), QStringLiteral("アプリ設定"), 17, 700,
             role(this, &series::ColorScheme::onSurface), Qt::AlignCenter);
        p.setPen(QPen(role(this, &series::ColorScheme::outlineVariant), 1));
        p.drawLine(QPointF(0, 64.5), QPointF(width(), 64.5));
        const QStringList rows = {QStringLiteral("ペンのみ入力"), QStringLiteral("筆跡と録音時間の連携"),
                                  QStringLiteral("なぐり書きで消去"), QStringLiteral("外観")};
        for (int i = 0; i < rows.size(); ++i) {
            const QRectF row(24, 80 + i * 60, width() - 48, 52);
            // The pen of the divider is still set at this point and would outline the first row.
            p.setPen(Qt::NoPen);
            p.setBrush(role(this, &series::ColorScheme::surfaceContainer));
            p.drawRoundedRect(row, 12, 12);
            paintText(p, row.adjusted(16, 0, -16, 0), rows[i], 15, 600, role(this, &series::ColorScheme::onSurface),
                 Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
};

// A menu panel with a few options, the second one checked.
class MenuPanel : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel of inset keeps the 1 px border inside the widget and on pixel centres, so
        // it is neither cut off nor blurred.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(role(this, &series::ColorScheme::outlineVariant), 1));
        p.setBrush(role(this, &series::ColorScheme::surface));
        p.drawRoundedRect(frame, 12, 12);
        const QStringList options = {QStringLiteral("PDF"), QStringLiteral("画像"), QStringLiteral("ノートファイル")};
        for (int i = 0; i < options.size(); ++i) {
            // Three rows of 52 with 6 px above and below make 168, the height the popup scene's
            // layout delegate returns as 3 * 52 + 12. Another option here needs the same change
            // there.
            const QRectF row(16, 6 + i * 52, width() - 32, 52);
            paintText(p, row, options[i], 14, 600, role(this, &series::ColorScheme::onSurface), Qt::AlignLeft | Qt::AlignVCenter);
            if (i == 1)
                paintText(p, row, QStringLiteral("✓"), 16, 600, role(this, &series::ColorScheme::onSurface),
                     Qt::AlignRight | Qt::AlignVCenter);
        }
    }
};

series::SeriesNavigator* pageNavigator(QWidget* host) {
    auto navigator = new series::SeriesNavigator(host);
    auto page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new Page; });
    // Without a transition the page is in place as soon as it is pushed, and the scenes need no
    // driver time. The navigator gets no size here; the scenes set it in settle.
    page->settings().transitionMs = 0;
    navigator->push(page);
    return navigator;
}

}  // namespace

GALLERY_SCENE("sheet over a page") {
    auto host = new QWidget;
    host->resize(scene.size);
    series::SeriesNavigator* navigator = pageNavigator(host);
    scene.settle = [host, navigator] {
        // The host's size is read here and not when the scene is built, so the navigator and the
        // gap computed below follow the size the host has by now.
        navigator->setGeometry(host->rect());
        auto sheet = new series::SeriesBottomSheetRoute([](series::SeriesRoute&) {
            auto surface = new series::SeriesSheetDragSurface;
            surface->setChild(new SheetBody);
            return surface;
        });
        sheet->settings().barrierColor = scrimOf(host);
        sheet->settings().transitionMs = 0;
        // A third of the host's height stays free above the sheet, in whole pixels: a host of 800
        // gives 266.
        sheet->setTopGap(host->height() / 3);
        sheet->setMaxWidth(640);
        navigator->push(sheet);
    };
    return host;
}

GALLERY_SCENE("popup over a page") {
    auto host = new QWidget;
    host->resize(scene.size);
    series::SeriesNavigator* navigator = pageNavigator(host);
    scene.settle = [host, navigator] {
        navigator->setGeometry(host->rect());
        auto popup = new series::SeriesPopupRoute([](series::SeriesRoute&) { return new MenuPanel; });
        popup->settings().barrierColor = scrimOf(host);
        popup->settings().transitionMs = 0;
        // Anchored below a control at the top right, aligned to its end, 280 wide.
        const QRect anchor(host->width() - 32 - 120, 24, 120, 40);
        popup->setLayoutDelegate([anchor](const QRect&, QWidget*) {
            // QRect::right() and bottom() name the last pixel inside, hence the + 1 to reach the
            // true edge. On a host 1280 wide the anchor covers x 1128 to 1248, so the panel starts
            // at 968 and ends flush at 1248, and its top lies at 64 + 6 = 70.
            return QRect(anchor.right() + 1 - 280, anchor.bottom() + 1 + 6, 280, 3 * 52 + 12);
        });
        navigator->push(popup);
    };
    return host;
}
