// Scenes of the notices: a top snack bar with an action, the tool-state notice under
// the toolbar that was just used, and the glass toast, each over a page.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/GlassToast.h"
#include "design/ToolStateNotice.h"
#include "design/TopSnackBar.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>

namespace {

using namespace gallery;

// A notes page with a toolbar across the top centre (the obstacle of tool notices).
class Page : public QWidget {
public:
    // Static and computed from a size alone, so that painting and the tool notice's obstacle share
    // one rectangle. A page 1280 wide gives x from 380 to 900 and y from 16 to 68.
    static QRect toolbar(QSize size) { return QRect(size.width() / 2 - 260, 16, 520, 52); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), role(this, &series::ColorScheme::surfaceContainerLow));
        // Starts at 90, below the toolbar's lower edge at 16 + 52 = 68, so the two do not overlap.
        const QRectF page(width() / 2.0 - 300, 90, 600, 800);
        p.fillRect(page, Qt::white);
        p.setPen(QPen(QColor(0xD8, 0xE2, 0xEC), 1));
        for (qreal y = page.top() + 60; y < height(); y += 32)
            p.drawLine(QPointF(page.left() + 30, y), QPointF(page.right() - 30, y));
        p.setPen(Qt::NoPen);
        p.setBrush(role(this, &series::ColorScheme::surfaceContainerHigh));
        // The radius is half the height of 52, which makes the ends full half circles.
        p.drawRoundedRect(QRectF(toolbar(size())), 26, 26);
        p.setBrush(role(this, &series::ColorScheme::primary));
        // The last dot is centred 40 + 6 * 72 = 472 from the toolbar's left edge and ends at 484,
        // inside its width of 520.
        for (int i = 0; i < 7; ++i)
            p.drawEllipse(QPointF(toolbar(size()).left() + 40 + i * 72, toolbar(size()).center().y()), 12, 12);
    }
};

// The overlay is attached to the page itself, the same widget the scenes pass to the notices.
QWidget* pageWithOverlay() {
    auto* page = new Page;
    series::SeriesOverlay::attach(page);
    return page;
}

}  // namespace

GALLERY_SCENE("top-snack-bar") {
    QWidget* page = pageWithOverlay();
    scene.settle = [page, driver = scene.driver] {
        auto* action = new QPushButton(QStringLiteral("再試行"));
        notes::showTopSnackBar(page, {.message = QStringLiteral("ノートを保存できませんでした。空き容量を確認してください。"),
                                      .action = action});
        // Advances by the view's own entrance time, so the picture still shows the bar at the end
        // of its entrance if that constant changes.
        driver->advanceBy(notes::TopSnackBarView::kEnterMs);
        QApplication::processEvents();
    };
    return page;
}

GALLERY_SCENE("tool-state-notice") {
    QWidget* page = pageWithOverlay();
    scene.settle = [page, driver = scene.driver] {
        // The size is read when the callback runs, not when the page is built, so the obstacle
        // matches the toolbar as painted at the page's size by then.
        notes::showToolStateNotice(page, QStringLiteral("ペンのみ入力"), true, {QRectF(Page::toolbar(page->size()))});
        driver->advanceBy(notes::ToolStateNotice::kFadeInMs);
        QApplication::processEvents();
    };
    return page;
}

GALLERY_SCENE("glass-toast") {
    QWidget* page = pageWithOverlay();
    // The driver is not advanced here, unlike in the other two scenes: the toast is shown as one
    // pass of events leaves it.
    scene.settle = [page] {
        (void)notes::glassToast(page);
        QApplication::processEvents();
    };
    return page;
}
