// Scenes of the haptic slider (at rest, dragged, disabled, over the three ranges the
// tools use), of the reveal sidebar (half revealed by a drag, and open) over a plain
// notes list, and of the menu button with its glass list open over a written page.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/PointerScript.h"
#include "design/NotesGlassBackdrop.h"
#include "design/NotesHapticSlider.h"
#include "design/NotesMenu.h"
#include "design/NotesRevealSidebar.h"
#include "tests/support/SampleInkPage.h"

#include <QPainter>

#include <memory>

namespace {

using namespace gallery;
using notes::NotesHapticSlider;
using notes::NotesRevealSidebar;

// The panel behind the sliders: a card of the theme's surface with a title per row.
class SliderPanel : public QWidget {
public:
    // Both strings are fixed text painted beside the slider. The value isn't read from the
    // control, so it has to be kept in step by hand with what the scene sets or drags to.
    struct Row {
        QString title;
        QString value;
    };
    explicit SliderPanel(QList<Row> rows, QWidget* parent = nullptr) : QWidget(parent), rows_(std::move(rows)) {}

    // Shared with slider(), which places each control by the same two constants. Row 1 has its
    // title at y = 24 + 84 = 108, 22 high, and its slider starts right below it at 130. A change
    // to the title's height of 22 must be made in both places.
    static constexpr int kRowHeight = 84;
    static constexpr int kTop = 24;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), role(this, &series::ColorScheme::surfaceContainerLow));
        const QColor text = role(this, &series::ColorScheme::onSurface);
        const QColor dim = role(this, &series::ColorScheme::onSurfaceVariant);
        for (int i = 0; i < rows_.size(); ++i) {
            // Title and value share this one rectangle and are told apart only by their alignment,
            // left and right, with a margin of 32 on both sides.
            const QRectF line(32, kTop + i * kRowHeight, width() - 64, 22);
            paintText(p, line, rows_[i].title, 15, 600, text, Qt::AlignLeft | Qt::AlignVCenter);
            paintText(p, line, rows_[i].value, 14, 400, dim, Qt::AlignRight | Qt::AlignVCenter);
        }
    }

private:
    QList<Row> rows_;
};

// Builds one slider on the panel at the given row, which must be the index of its entry in the
// panel's list for the title to sit above it. The parent owns the returned widget.
NotesHapticSlider* slider(QWidget* parent, int row, double min, double max, double value, bool enabled = true) {
    NotesHapticSlider::Options options;
    options.minimum = min;
    options.maximum = max;
    options.value = value;
    // The callback is what makes the slider usable: an empty one lets it be dragged, and leaving
    // it unset gives the disabled look. It does nothing with the value, so the panel's text stays
    // as written.
    if (enabled)
        options.onChanged = [](double) {};
    auto* s = new NotesHapticSlider(options, parent);
    s->setGeometry(16, SliderPanel::kTop + 22 + row * SliderPanel::kRowHeight, 480, NotesHapticSlider::kHeight);
    return s;
}

// A plain list of notes, the main surface of the sidebar scenes.
class NotesList : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor text = role(this, &series::ColorScheme::onSurface);
        const QColor card = role(this, &series::ColorScheme::surfaceContainerHigh);
        paintText(p, QRectF(32, 24, width() - 64, 40), QStringLiteral("すべてのノート"), 26, 700, text,
                  Qt::AlignLeft | Qt::AlignVCenter);
        const QString names[] = {QStringLiteral("数学ノート"), QStringLiteral("英語の単語"), QStringLiteral("会議メモ"),
                                 QStringLiteral("読書記録"), QStringLiteral("物理 第3章"), QStringLiteral("旅行の計画")};
        const int columns = 3;
        const double gap = 24;
        // Two gaps and the margins of 32 are taken off before dividing: at a width of 1024 a card
        // is (1024 - 64 - 48) / 3 = 304 wide.
        const double w = (width() - 64 - gap * (columns - 1)) / columns;
        for (int i = 0; i < 6; ++i) {
            // The remainder gives the column and the quotient the row. Index 4 lands in column 1,
            // row 1, so its top is 88 + 250 = 338. The row pitch of 250 holds the card (190), the
            // gap and caption (8 + 24) and 28 of free space.
            const QRectF box(32 + (i % columns) * (w + gap), 88 + (i / columns) * 250, w, 190);
            // Set on each pass, so a card doesn't depend on the painter state left by the caption
            // drawn before it.
            p.setPen(Qt::NoPen);
            p.setBrush(card);
            p.drawRoundedRect(box, 16, 16);
            paintText(p, QRectF(box.left(), box.bottom() + 8, w, 24), names[i], 15, 600, text,
                      Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
};

// The sidebar's content: the entries the library shows there.
class SidebarEntries : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor text = role(this, &series::ColorScheme::onSurface);
        const QString entries[] = {QStringLiteral("すべてのノート"), QStringLiteral("お気に入り"),
                                   QStringLiteral("フォルダ"), QStringLiteral("ゴミ箱"), QStringLiteral("設定")};
        // Entries are 52 apart and 40 high, which leaves 12 between them; the last one runs from
        // 304 to 344.
        for (int i = 0; i < 5; ++i)
            paintText(p, QRectF(28, 96 + i * 52, width() - 40, 40), entries[i], 16, 500, text,
                      Qt::AlignLeft | Qt::AlignVCenter);
    }
};

// A desk with a reveal sidebar 300 px wide; `reveal` runs once the scene is shown.
QWidget* sidebarScene(SceneContext& scene, std::function<void(NotesRevealSidebar*)> reveal) {
    auto* root = new Stack;
    auto* view = new NotesRevealSidebar(new NotesList, new notes::NotesGlassBackdrop(new SidebarEntries), 300, true,
                                        root);
    // Taken out of the context first: naming scene inside the [=] closure would copy the whole
    // context into it.
    auto* driver = scene.driver;
    // The closure runs after this function has returned, so it holds its own copies of the reveal
    // function and the pointers. The order matters: the sidebar is moved first, then the clock
    // runs on by 400 for its animation, and the glass is settled last, over the final position.
    scene.settle = [=] {
        reveal(view);
        driver->advanceInSteps(400);
        settleGlass();
    };
    return root;
}

std::shared_ptr<notes::NotePage> writtenPage() {
    // Built on the first call and then shared by the menu scenes, so a change made to the page in
    // one of them would show in the others.
    static const std::shared_ptr<notes::NotePage> page = testing_support::sampleInkPage({
        .count = 600,
        .perLine = 48,
        .step = 14,
        .lineHeight = 34,
        .origin = QPointF(48, 70),
        .lineIndent = 4,
        .strokeWidth = 9,
        .swing = 9,
        .penWidth = 1.8,
    });
    return page;
}

using Entry = series::SeriesPopupMenuEntry;
using View = series::SeriesView;

// A written page with a menu button of these entries at its top right, whose list opens
// once shown.
QWidget* menuScene(SceneContext& scene, QList<Entry> entries, std::optional<QString> label = std::nullopt,
                   bool textOnly = false) {
    notes::NotesMenu::Options options;
    options.onSelected = [](const QVariant&) {};
    // The entries are captured by value, because the builder is called when the menu opens, long
    // after this function's parameter is gone.
    options.itemBuilder = [entries](QWidget*) { return entries; };
    options.label = std::move(label);
    options.textOnly = textOnly;
    const bool dark = scene.brightness == series::Brightness::Dark;
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* navigator = new series::SeriesNavigator(host);
    // A shared cell that carries the button from the route's builder, which creates it, to the
    // settle step, which opens it. Both closures copy the shared_ptr and so see the same cell. The
    // QPointer inside becomes null if the button is destroyed.
    auto menu = std::make_shared<QPointer<notes::NotesMenu>>();
    auto* page = new series::SeriesPageRoute([=](series::SeriesRoute&) {
        auto* root = new Stack;
        new PageView(writtenPage(), dark, root, 24);
        auto* button = new notes::NotesMenu(new series::SeriesGlyph(QStringLiteral("more_horiz_rounded")), options);
        button->setParent(root);
        *menu = button;
        return root;
    });
    // Set before the push, so that the page stands in place at once and no page transition mixes
    // with the opening of the menu.
    page->settings().transitionMs = 0;
    navigator->push(page);
    auto* driver = scene.driver;
    // The navigator gets its size here, and the events are processed before the cell is read. The
    // page must have been built by then, since the button is used straight away.
    scene.settle = [=] {
        navigator->setGeometry(host->rect());
        QApplication::processEvents();
        notes::NotesMenu* button = *menu;
        // Has to come before the move, which uses the button's width. Its right edge ends 210 from
        // the host's right side: with a host 1000 wide and a button 48 wide, x is 742.
        button->adjustSize();
        button->move(host->width() - 210 - button->width(), 40);
        button->openMenu();
        driver->advanceInSteps(1200);
        settleGlass();
    };
    return host;
}

}  // namespace

GALLERY_SCENE("notes-menu-open") {
    return menuScene(scene, {
        Entry::item(QStringLiteral("name"), View::text(QStringLiteral("名前を変更"))),
        Entry::item(QStringLiteral("cover"), View::text(QStringLiteral("表紙を変更"))),
        Entry::item(QStringLiteral("pdf"), View::text(QStringLiteral("PDFで書き出す"))),
        Entry::item(QStringLiteral("print"), View::text(QStringLiteral("印刷")), false),
        Entry::divider(),
        Entry::item(QStringLiteral("duplicate"), View::text(QStringLiteral("複製"))),
        Entry::item(QStringLiteral("trash"), View::text(QStringLiteral("ゴミ箱に移動"))),
    });
}

GALLERY_SCENE("notes-menu-trash") {
    return menuScene(scene, {
        Entry::item(QStringLiteral("trash"), View::text(QStringLiteral("復元する"))),
        Entry::item(QStringLiteral("purge"), View::text(QStringLiteral("完全に削除"))),
    });
}

GALLERY_SCENE("notes-menu-text-size") {
    QList<Entry> entries;
    // The value of each entry is the number itself and its text is the short form, so 12.0 reads
    // "12".
    for (double size : {12.0, 14.0, 16.0, 20.0, 24.0})
        entries.append(Entry::item(size, View::text(QString::number(size))));
    return menuScene(scene, entries, QStringLiteral("文字サイズ"), true);
}

GALLERY_SCENE("haptic-slider") {
    auto* root = new Stack;
    auto* panel = new SliderPanel({{QStringLiteral("ペンの太さ (8〜120)"), QStringLiteral("24.0")},
                                   {QStringLiteral("消しゴムの大きさ (0.2〜4, ドラッグ中)"), QStringLiteral("1.6")},
                                   {QStringLiteral("不透明度 (0〜1)"), QStringLiteral("0.60")},
                                   {QStringLiteral("操作できないとき"), QStringLiteral("0.30")}},
                                  root);
    slider(panel, 0, 8, 120, 24);
    // Starts at its minimum and is dragged to 1.6 in the settle step, the value the panel already
    // shows for this row.
    NotesHapticSlider* dragged = slider(panel, 1, 0.2, 4, 0.2);
    slider(panel, 2, 0, 1, 0.6);
    slider(panel, 3, 0, 1, 0.3, false);
    auto* driver = scene.driver;
    scene.settle = [=] {
        // Pressed on the track and dragged to 1.6: the thumb grows by 24 %.
        auto script = std::make_shared<series::testing::PointerScript>(dragged, series::testing::PointerScript::Route::Widget);
        const QRectF track = dragged->trackRect();
        // Maps the value linearly onto the track: (1.6 - 0.2) / (4 - 0.2) is about 0.368, so on a
        // track 380 wide the pointer ends 140 from its left end. The limits repeat those given to
        // slider() above and must change with them.
        const double x = track.left() + track.width() * (1.6 - 0.2) / (4 - 0.2);
        script->mousePress({track.left() + 40, track.center().y()});
        script->wait(16);
        script->mouseMove({x, track.center().y()});
        // No release is sent, so the picture is taken with the slider still held, after the time
        // its activation takes.
        driver->advanceBy(NotesHapticSlider::kActivationMs);
        QApplication::processEvents();
    };
    return root;
}

GALLERY_SCENE("reveal-sidebar-half") {
    // Half of the 300 the sidebar is wide. Nothing ends the drag, so the sidebar is pictured while
    // still being pulled.
    return sidebarScene(scene, [](NotesRevealSidebar* view) { view->dragUpdate(150); });
}

GALLERY_SCENE("reveal-sidebar-open") {
    return sidebarScene(scene, [](NotesRevealSidebar* view) { view->open(); });
}
