// Scenes of the tool popover (below, above and beside its control, and centred) and of the
// chrome icons (display modes, page layout, input switches on and off).

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/ChromeIcons.h"
#include "design/NoteActionRow.h"
#include "design/NotesIcon.h"
#include "design/NotesPopoverHeader.h"
#include "design/ToolBubble.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "model/NotePage.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using namespace gallery;

// A desk with a written page, a toolbar capsule along the bottom, a header capsule at the
// top right and a side capsule at the left; their buttons are the popovers' anchors.
class EditorDesk : public QWidget {
public:
    explicit EditorDesk(bool dark) : dark_(dark) {
        auto page = std::make_shared<notes::NotePage>();
        page->width = 800;
        page->height = 1132;
        view_ = new PageView(page, dark, this, 90);
        // The three anchors are bare widgets that paint nothing; their dots come from
        // paintCapsules(), which uses the same rectangles. They are added in the order top,
        // bottom, side, which gives the indices 0, 1 and 2 that the scenes pass to openBubble().
        for (QRect r : {kTop, kBottom, kSide}) {
            auto* button = new QWidget(this);
            button->setGeometry(r);
            anchors_ << button;
        }
    }

    // The rectangles are fixed for a desk of 1280 x 800 and do not move with a resize. The top
    // button spans x 1204 to 1248, 32 px from the right edge; the bottom one is centred on x 640
    // and ends at y 776, 24 px from the lower edge.
    static constexpr QRect kTop{1280 - 32 - 44, 24, 44, 44};
    static constexpr QRect kBottom{640 - 22, 800 - 24 - 44, 44, 44};
    static constexpr QRect kSide{24, 300, 44, 44};

    QWidget* anchor(int i) const { return anchors_.value(i); }
    void setOverlay(QWidget* overlay) { overlay_ = overlay; }

protected:
    // The overlay gets the same rectangle as the page view, so that paintCapsules() can use the
    // desk's coordinates in it. It is null until setOverlay() is called.
    void resizeEvent(QResizeEvent*) override {
        view_->setGeometry(rect());
        if (overlay_)
            overlay_->setGeometry(rect());
    }

    // Nothing is drawn here because the page view fills the desk and children paint over their
    // parent: capsules drawn at this place would lie under the page.
    void paintEvent(QPaintEvent*) override {}

    void paintCapsules(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor glass = dark_ ? QColor(0x2A, 0x30, 0x38, 235) : QColor(255, 255, 255, 235);
        const QColor ink = dark_ ? QColor(Qt::white) : QColor(0x14, 0x21, 0x2C);
        p.setPen(Qt::NoPen);
        p.setBrush(glass);
        // The button's rectangle grows by 160 px to the left and 6 px on the other sides: x 1044
        // to 1254 and y 18 to 74. All three capsules are 56 px across their short side, so the
        // radius of 28 rounds their ends fully.
        p.drawRoundedRect(QRectF(kTop).adjusted(-160, -6, 6, 6), 28, 28);
        p.drawRoundedRect(QRectF(kBottom).adjusted(-290, -6, 290, 6), 28, 28);
        p.drawRoundedRect(QRectF(kSide).adjusted(-6, -120, 6, 120), 28, 28);
        p.setBrush(ink);
        for (QRect r : {kTop, kBottom, kSide})
            p.drawEllipse(QRectF(r).adjusted(15, 15, -15, -15));
    }

private:
    // paintCapsules() is protected, and the overlay calls it with a painter of its own.
    friend class DeskOverlay;
    bool dark_;
    PageView* view_;
    QWidget* overlay_ = nullptr;
    QList<QWidget*> anchors_;
};

// Paints the desk's capsules above the page.
class DeskOverlay : public QWidget {
public:
    explicit DeskOverlay(EditorDesk* desk) : QWidget(desk), desk_(desk) {
        // The overlay covers the whole desk, so without this attribute it would take the mouse
        // presses meant for the anchors beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        desk_->paintCapsules(p);
    }

private:
    EditorDesk* desk_;
};

// The insert menu: a header and four rows.
QWidget* insertMenu(QWidget* parent) {
    auto* menu = new QWidget(parent);
    auto* layout = new QVBoxLayout(menu);
    layout->setContentsMargins(8, 4, 8, 12);
    layout->setSpacing(2);
    // Made inside the popover, so the header leaves out its close button.
    layout->addWidget(
        new notes::NotesPopoverHeader(QStringLiteral("挿入"), [] {}, QStringLiteral("閉じる"), nullptr, 17, menu));
    const std::pair<const char*, const char*> rows[] = {
        {"テキスト", "text"}, {"付箋", "sticky"}, {"図形", "shapes"}, {"写真", "photo"}};
    for (const auto& [title, icon] : rows) {
        // Fresh options on each pass, so that each row gets an icon of its own; one icon could not
        // sit in four rows.
        notes::NoteActionRowOptions options;
        options.title = QString::fromUtf8(title);
        options.icon = new notes::NotesIcon(QString::fromUtf8(icon));
        options.onTap = [] {};
        layout->addWidget(new notes::NoteActionRow(options));
    }
    return menu;
}

// The host owns the navigator as its child. The struct holds plain pointers and is copied into the
// settle functions, so the host has to live until they have run.
struct DeskScene {
    QWidget* host;
    series::SeriesNavigator* navigator;
    EditorDesk* desk;
};

DeskScene deskScene(gallery::SceneContext& scene) {
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* navigator = new series::SeriesNavigator(host);
    const bool dark = scene.brightness == series::Brightness::Dark;
    auto* desk = new EditorDesk(dark);
    desk->setOverlay(new DeskOverlay(desk));
    // The desk exists before the route, as DeskScene has to return it, and the builder hands out
    // that one desk whenever it is called.
    auto* route = new series::SeriesPageRoute([desk](series::SeriesRoute&) { return desk; });
    // Zero leaves no page transition to run alongside the bubble's entrance when the scene's clock
    // is advanced.
    route->settings().transitionMs = 0;
    navigator->push(route);
    return {host, navigator, desk};
}

void openBubble(gallery::SceneContext& scene, const DeskScene& s, int anchor, notes::ToolBubbleOptions options) {
    // The host has no layout, so the navigator is sized by hand. Processing events then lets the
    // new size reach the desk before the bubble is placed by its anchor.
    s.navigator->setGeometry(s.host->rect());
    QApplication::processEvents();
    // A negative index means no anchor, which the centred scene uses.
    options.anchorKey = anchor >= 0 ? s.desk->anchor(anchor) : nullptr;
    notes::showToolBubble(s.desk, insertMenu, options);
    scene.driver->advanceBy(300);
    settleGlass();
}

}  // namespace

GALLERY_SCENE("tool bubble below") {
    DeskScene s = deskScene(scene);
    scene.settle = [&scene, s] { openBubble(scene, s, 0, {.compact = true}); };
    return s.host;
}

GALLERY_SCENE("tool bubble above") {
    DeskScene s = deskScene(scene);
    scene.settle = [&scene, s] { openBubble(scene, s, 1, {.compact = true}); };
    return s.host;
}

GALLERY_SCENE("tool bubble beside") {
    DeskScene s = deskScene(scene);
    scene.settle = [&scene, s] { openBubble(scene, s, 2, {.compact = true, .maxHeight = 360, .side = true}); };
    return s.host;
}

GALLERY_SCENE("tool bubble solid above") {
    DeskScene s = deskScene(scene);
    scene.settle = [&scene, s] { openBubble(scene, s, 1, {.compact = true, .solidSurface = true}); };
    return s.host;
}

GALLERY_SCENE("tool bubble centred") {
    DeskScene s = deskScene(scene);
    scene.settle = [&scene, s] {
        openBubble(scene, s, -1, {.centered = true, .compact = true, .tail = false});
    };
    return s.host;
}

GALLERY_SCENE("tool bubble mid entrance") {
    DeskScene s = deskScene(scene);
    scene.settle = [&scene, s] {
        // openBubble() would carry the clock 300 ms on, so its steps are repeated here with 60 ms,
        // which catches the bubble during its entrance.
        s.navigator->setGeometry(s.host->rect());
        QApplication::processEvents();
        notes::showToolBubble(s.desk, insertMenu, {.anchorKey = s.desk->anchor(1), .compact = true});
        scene.driver->advanceBy(60);
        settleGlass();
    };
    return s.host;
}

GALLERY_SCENE("chrome icons") {
    const bool dark = scene.brightness == series::Brightness::Dark;
    auto* board = new QWidget;
    board->setAutoFillBackground(true);
    QPalette palette = board->palette();
    palette.setColor(QPalette::Window, dark ? QColor(0x1E, 0x23, 0x2A) : QColor(0xE9, 0xEC, 0xEF));
    board->setPalette(palette);
    auto* grid = new QGridLayout(board);
    grid->setContentsMargins(80, 80, 80, 80);
    grid->setHorizontalSpacing(48);
    grid->setVerticalSpacing(32);
    const QColor ink = dark ? QColor(Qt::white) : QColor(0x14, 0x21, 0x2C);
    auto caption = [&](const QString& text) {
        auto* label = new QLabel(text);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, ink);
        label->setPalette(p);
        return label;
    };
    // The display modes on a dark tile (the picker's row symbol draws them white).
    const std::pair<notes::DisplayModeIcon::Mode, const char*> modes[] = {
        {notes::DisplayModeIcon::Mode::System, "端末に合わせる"},
        {notes::DisplayModeIcon::Mode::Light, "ライト"},
        {notes::DisplayModeIcon::Mode::Dark, "ダーク"}};
    int column = 0;
    for (const auto& [mode, text] : modes) {
        auto* tile = new QWidget;
        tile->setFixedSize(56, 56);
        tile->setAutoFillBackground(true);
        QPalette p = tile->palette();
        p.setColor(QPalette::Window, QColor(0x3E, 0x5D, 0x83));
        tile->setPalette(p);
        auto* icon = new notes::DisplayModeIcon(mode, tile);
        icon->move(10, 10);
        grid->addWidget(tile, 0, column, Qt::AlignCenter);
        grid->addWidget(caption(QString::fromUtf8(text)), 1, column++, Qt::AlignCenter);
    }
    // The page layout, one column and two, in the icon theme's colour.
    series::Theme theme = series::SeriesTheme::of(board);
    // A copy of the board's theme with one colour changed goes back onto the board, before the
    // layout icons that depend on it are added to the grid.
    theme.iconTheme.color = ink.rgba();
    series::SeriesTheme::install(board, theme);
    column = 0;
    for (bool two : {false, true}) {
        grid->addWidget(new notes::PageLayoutIcon(two), 2, column, Qt::AlignCenter);
        grid->addWidget(caption(notes::PageLayoutIcon::buttonLabel(two)), 3, column++, Qt::AlignCenter);
    }
    // An input switch on and off.
    column = 0;
    for (bool on : {true, false}) {
        auto* glyph = new notes::NotesIcon(QStringLiteral("text"), ink.rgba(), false, 22);
        grid->addWidget(new notes::InputToggleIcon(on, ink, glyph), 4, column, Qt::AlignCenter);
        grid->addWidget(caption(on ? QStringLiteral("ペンのみ入力 オン") : QStringLiteral("ペンのみ入力 オフ")), 5,
                        column++, Qt::AlignCenter);
    }
    // Row 6 and column 3 hold nothing and take the spare room, so the cells in use, rows 0 to 5
    // and columns 0 to 2, stay together at the top left.
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(3, 1);
    return board;
}
