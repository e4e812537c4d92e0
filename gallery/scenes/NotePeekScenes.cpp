// The note peek over a page: the preview of a notebook's second page with the page pill and
// the default "開く" row, on the blurred and darkened page beneath.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/NavigatorScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/NotePeek.h"
#include "design/PageCover.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace gallery;

// A page with a heading and a few coloured blocks, so the blur beneath the peek shows.
class BusyPage : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), role(this, &series::ColorScheme::surface));
        paintText(p, QRectF(40, 30, 600, 40), QStringLiteral("ライブラリ"), 28, QFont::Bold,
                  role(this, &series::ColorScheme::onSurface), Qt::AlignLeft | Qt::AlignVCenter);
        const QList<QColor> colors{QColor(0x48685F), QColor(0x3E5D83), QColor(0xC49B30), QColor(0x8E5B9F)};
        // Two rows of five blocks, with the four colours repeating. Block 7 is in column 2 of row
        // 1, so it lands at x = 40 + 2 * 240 = 520, y = 100 + 320 = 420 and takes colour 7 % 4 =
        // 3.
        for (int i = 0; i < 10; ++i)
            p.fillRect(QRectF(40 + (i % 5) * 240, 100 + (i / 5) * 320, 200, 260), colors[i % colors.size()]);
    }
};

}  // namespace

// Sets up the host, overlay and navigator first and leaves the peek to scene.settle, which opens
// it on the page's content, runs the animation and then waits for the cover's picture.
GALLERY_SCENE("note-peek") {
    auto* host = new QWidget;
    host->resize(scene.size);
    series::SeriesTheme::install(host, notes::NotesAppearance::theme(scene.brightness));
    series::SeriesOverlay::attach(host);
    auto* navigator = new series::SeriesNavigator(host);
    // No layout manages the host, so the navigator is given its size by hand.
    navigator->setGeometry(host->rect());
    QPointer<QWidget> page;
    auto* route = new series::SeriesPageRoute([&page](series::SeriesRoute&) {
        page = new BusyPage;
        return page.data();
    });
    // With no transition the page is in place at once, and the driver's time is left to the peek.
    route->settings().transitionMs = 0;
    navigator->push(route);
    testing_support::ManualAnimationDriver* driver = scene.driver;
    // Becomes null if the navigator is destroyed before the callback runs, which then returns
    // without touching it.
    QPointer<series::SeriesNavigator> guard(navigator);
    scene.settle = [guard, driver] {
        if (!guard)
            return;
        // The peek needs the top route's content as its context; with no route, or no content
        // built yet, the scene stays a plain page.
        QWidget* context = guard->routes().isEmpty() ? nullptr : guard->routes().last()->content();
        if (!context)
            return;
        // Only the page at index 1 gets text, matching the pageIndex passed to the peek. An index
        // of 0 or 2 would preview an empty page.
        QList<notes::NotePagePtr> pages;
        for (int i = 0; i < 3; ++i)
            pages.append(std::make_shared<notes::NotePage>());
        pages[1]->texts.append(std::make_shared<notes::NoteText>(
            QStringLiteral("二次関数のグラフ\n頂点の座標と軸の方程式をまとめる。"), 0xFF161B1Au, 60, 60,
            notes::NoteTextOptions{.width = 600, .height = 140, .fontSize = 34}));
        auto notebook = std::make_shared<notes::Notebook>(QStringLiteral("数学"),
                                                          notes::NotebookOptions{.pages = pages});
        (void)notes::showNotePeek(context, nullptr, notebook, [](int) {}, {.pageIndex = 1});
        // Moves the driver 30 * 16 = 480 in small steps, delivering events after each one so that
        // work posted by one step is done before the next.
        for (int i = 0; i < 30; ++i) {
            if (driver)
                driver->advanceBy(16);
            QCoreApplication::processEvents();
        }
        // The wait also ends when there is no peek or no cover, since no picture could then
        // arrive; otherwise it lasts until the cover shows its picture.
        waitFor([] {
            notes::NotePeek* peek = notes::NotePeek::current();
            return !peek || !peek->cover() || peek->cover()->shows() == notes::PageCover::Shows::Picture;
        });
        QCoreApplication::processEvents();
    };
    return host;
}
