// Scenes of the library's note cards: the card layout at three widths (a favourite, a
// notebook in a folder, one in the trash with its countdown, one being selected), the
// list layout's rows, and a card with its menu open.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/NotesMenu.h"
#include "library/LibraryNoteCard.h"
#include "library/LibraryNoteMenu.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QApplication>
#include <QPainter>

namespace {

using namespace notes;

// An empty surface in the theme's colour that the cards are placed on by hand; it has no layout,
// so the scenes set each geometry.
class Desk : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), gallery::role(this, &series::ColorScheme::surface));
    }
};

NotebookPtr sample(const QString& title, NotebookOptions options) {
    return std::make_shared<Notebook>(title, std::move(options));
}

// Each call makes new notebooks. Their order matters, because the scenes pick by position: index
// 1, the one in a folder, opens the menu, and index 3 is shown selected. The LL suffix in the
// trash date is needed, since twelve days are 1,036,800,000,000 microseconds, too many for a
// 32-bit int.
QList<NotebookPtr> samples() {
    const LocalDateTime now = LocalDateTime::now();
    QList<NotePagePtr> three;
    for (int i = 0; i < 3; ++i)
        three << std::make_shared<NotePage>();
    return {
        sample(QStringLiteral("数学ノート"), {.color = 0xFF48685F, .pages = three, .favorite = true}),
        sample(QStringLiteral("英語の単語帳と長い題名の練習"), {.folder = QStringLiteral("school"), .color = 0xFF3E5D83}),
        sample(QStringLiteral("旅行の計画"),
               {.color = 0xFFB5835A, .deleted = true, .trashedAt = now.addMicroseconds(-12LL * 86400 * 1000000)}),
        sample(QStringLiteral("会議メモ"), {.color = 0xFF8A6FB0}),
    };
}

// One flag sets both the selection mode and the card's own selected state. The menu callbacks hold
// the shared pointer by value, so the notebook outlives the caller's list, and they read it when
// called, not when the card is made.
LibraryNoteCard* card(const NotebookPtr& book, bool list, QWidget* parent, bool selecting = false) {
    LibraryNoteCardOptions options{
        .notebook = book,
        .listLayout = list,
        .selectionActive = selecting,
        .selected = selecting,
        .folderTitle = book->folder.isEmpty() ? QString() : QStringLiteral("学校"),
        .trashDaysRemaining = book->trashDaysRemaining(LocalDateTime::now()),
        .menuKey = QStringLiteral("menu-") + book->id(),
        .menuChoices = [book] { return libraryNoteChoices(*book); },
        .menuSubOptions = [book](const QVariant& value) { return libraryNoteSubmenu(*book, value.toString()); },
    };
    return new LibraryNoteCard(std::move(options), parent);
}

}  // namespace

GALLERY_SCENE("library-note-card") {
    auto* desk = new Desk;
    const QList<NotebookPtr> books = samples();
    int x = 24;
    // Indexed alongside the samples, so it needs at least as many entries as there are notebooks.
    const int widths[] = {240, 180, 180, 90};
    for (int i = 0; i < books.size(); ++i) {
        const int w = widths[i];
        const double s = LibraryNoteCard::scaleFor(w, false);
        auto* c = card(books[i], false, desk, i == 3);
        // The height is the width plus 80 px times the card's scale; at a scale of 1 a width of
        // 240 gives 320, the size used in the menu scene.
        c->setGeometry(x, 40, w, int(w + 80 * s));
        x += w + 28;
    }
    return desk;
}

GALLERY_SCENE("library-note-card-list") {
    auto* desk = new Desk;
    const QList<NotebookPtr> books = samples();
    for (int i = 0; i < books.size(); ++i) {
        auto* c = card(books[i], true, desk);
        // A step of 108 with rows of 96 leaves 12 px between them.
        c->setGeometry(24, 24 + i * 108, 760, 96);
    }
    return desk;
}

GALLERY_SCENE("library-note-card-menu") {
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* navigator = new series::SeriesNavigator(host);
    auto* desk = new Desk;
    const QList<NotebookPtr> books = samples();
    auto* c = card(books[1], false, desk);
    c->setGeometry(40, 40, 240, 320);
    // The builder hands over the desk made above instead of a new one, so the card captured by
    // settle is the one on screen. It can therefore serve a single build.
    auto* route = new series::SeriesPageRoute([desk](series::SeriesRoute&) { return desk; });
    route->settings().transitionMs = 0;
    navigator->push(route);
    scene.settle = [c, host, navigator, driver = scene.driver] {
        navigator->setGeometry(host->rect());
        // Pending events are delivered after the resize, so the layout is up to date before the
        // menu opens from its button. The driver then gives the menu time to open.
        QApplication::processEvents();
        (void)c->menuButton()->openMenu();
        driver->advanceBy(600);
        gallery::settleGlass();
    };
    return host;
}
