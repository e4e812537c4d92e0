// Scenes of the glass and card surfaces: the capsule, the card, the bubble and the
// sidebar brand over a colourful desk; the kit's frosted surface; selection surfaces;
// the page surface; the resize corner; glass foregrounds over a dark and a light
// backdrop.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/controls/SeriesNotesSurface.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "design/GlassCapsule.h"
#include "design/GlassForeground.h"
#include "design/GroupedSettingsStyle.h"
#include "design/NotesBubbleSurface.h"
#include "design/NotesCardSurface.h"
#include "design/NotesCardTheme.h"
#include "design/NotesGlassBackdrop.h"
#include "design/NotesIcon.h"
#include "design/NotesPageSurface.h"
#include "design/NotesResizeCorner.h"
#include "design/NotesSidebarBrand.h"
#include "design/SelectionSurface.h"
#include "design/SelectionToolbarScope.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using gallery::settleGlass;
using namespace notes;
using series::Brightness;

// A desk of soft colour fields and lines of text, so that a blur shows.
class Desk : public QWidget {
public:
    // The flag is fixed for the widget's life and comes from the caller, not from the theme, so a
    // dark and a light desk can stand side by side in one scene.
    explicit Desk(bool darkDesk, QWidget* parent = nullptr) : QWidget(parent), dark_(darkDesk) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), dark_ ? QColor(0x1B, 0x22, 0x2C) : QColor(0xF4, 0xF1, 0xEA));
        const QColor fields[] = {QColor(0xE0, 0x6C, 0x4F), QColor(0x3E, 0x8E, 0xC9), QColor(0x6B, 0xB3, 0x6A),
                                 QColor(0xF2, 0xC1, 0x4E), QColor(0x9B, 0x6A, 0xC9)};
        // Nine ellipses, 220 px wide and 180 high, step 150 px to the right: even ones have their
        // centre at y 560, odd ones at 220. The first centre is at x 80 and the last, i = 8, at
        // 1280. The five colours start again at i = 5.
        for (int i = 0; i < 9; ++i) {
            QColor c = fields[i % 5];
            c.setAlpha(dark_ ? 150 : 190);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QPointF(80 + i * 150, i % 2 ? 220 : 560), 110, 90);
        }
        QFont f = font();
        f.setPixelSize(22);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(dark_ ? QColor(0xDD, 0xE4, 0xEE) : QColor(0x22, 0x2A, 0x33));
        // y is the baseline of the text. As it starts at 40 and grows by 46, y / 46 is the index
        // of the line, and its remainder by 3 shifts the start: 40, 86 and 132 give x 24, 44 and
        // 64, and 178 is back at 24.
        for (int y = 40; y < height(); y += 46)
            p.drawText(QPointF(24 + (y / 46 % 3) * 20, y), QStringLiteral("ノートの一行 Quillvane 筆記 2.1.0 ・ ページ 3 ・ 手書きのメモ"));
    }

private:
    bool dark_;
};

// Lays every child over the whole widget.
class Stack : public QWidget {
protected:
    // Goes by the property that fill() sets, so it places marked direct children and leaves others
    // where their maker put them. children() can hold QObjects of other kinds, hence the test of
    // isWidgetType() before the static_cast. A child added after the last resize keeps its
    // geometry until the next one.
    void resizeEvent(QResizeEvent*) override {
        for (QObject* child : children()) {
            if (child->isWidgetType() && child->property("stackFill").toBool())
                static_cast<QWidget*>(child)->setGeometry(rect());
        }
    }
};

// Marks the widget and does not size it: the geometry comes with the next Stack::resizeEvent, so
// the mark has its effect on a direct child of a Stack. The pointer is returned with its own type,
// so that a call can wrap a constructor.
template <class W>
W* fill(W* widget) {
    widget->setProperty("stackFill", true);
    return widget;
}

// A layer over the desk whose glass shares one capture and whose shadows it paints.
QWidget* chromeOver(QWidget* root) { return fill(gallery::chromeOver(root)); }

// Without a parent the label belongs to nobody until a layout or a surface takes it, as the rows
// given to column() do.
QLabel* text(const QString& s, int px, int weight = QFont::Normal, QWidget* parent = nullptr) {
    auto* l = new QLabel(s, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

// A caption on a plate of the theme's surface, so that it reads over the desk.
class Caption : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(series::withOpacity(series::Theme::of(this).colorScheme.surface, 0.9)));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        // QLabel::paintEvent opens a painter of its own on this widget, and a paint device takes
        // one active painter at a time, so this one has to end first.
        p.end();
        QLabel::paintEvent(event);
    }
};

QLabel* caption(const QString& s, QWidget* parent, QPoint at) {
    auto* l = new Caption(s, parent);
    QFont f = l->font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setAttribute(Qt::WA_TranslucentBackground);
    // Set before adjustSize(), which counts the margins in: the plate comes out 16 px wider and 6
    // px higher than the text. `at` is the corner of the plate, so the text begins 8 px to its
    // right.
    l->setContentsMargins(8, 3, 8, 3);
    l->move(at);
    l->adjustSize();
    return l;
}

// Returns a translucent widget without a parent, for a surface to take as its child; the layout
// reparents the rows to it. The margins also stand in for vertical centring, such as 16 above a
// line of text in a capsule 56 high.
QWidget* column(std::initializer_list<QWidget*> rows, QMargins margins, int spacing = 8) {
    auto* w = new QWidget;
    w->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget* row : rows)
        layout->addWidget(row);
    // Takes the height left over, so that the rows keep together at the top instead of being
    // spread over the surface.
    layout->addStretch();
    return w;
}

}  // namespace

GALLERY_SCENE("glass-surfaces") {
    const bool dark = scene.brightness == Brightness::Dark;
    auto* root = new Stack;
    // The desk is made before the chrome because later siblings stack above earlier ones; the
    // other way round it would cover the glass.
    fill(new Desk(dark, root));
    QWidget* chrome = chromeOver(root);

    // The library sidebar: glass with the brand on top.
    auto* sidebarContent = new QWidget;
    sidebarContent->setAttribute(Qt::WA_TranslucentBackground);
    auto* brand = new NotesSidebarBrand(sidebarContent);
    brand->setGeometry(20, 28, 240, 30);
    auto* narrow = new NotesSidebarBrand(sidebarContent);
    narrow->setGeometry(20, 90, 110, 30);
    auto* sidebar = new NotesGlassBackdrop(sidebarContent, chrome);
    sidebar->setGeometry(0, 0, 280, 800);

    // A capsule toolbar.
    auto* capsule = new GlassCapsule(999, std::nullopt, false, chrome);
    capsule->setGeometry(330, 30, 560, 56);
    auto* tools = new QWidget;
    tools->setAttribute(Qt::WA_TranslucentBackground);
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(28, 0, 28, 0);
    for (const char* t : {"ペン", "消しゴム", "なげなわ", "図形", "テキスト"})
        toolRow->addWidget(text(QString::fromUtf8(t), 16, QFont::DemiBold));
    capsule->setChild(new GlassForeground(tools));

    // A solid capsule beside it.
    auto* solid = new GlassCapsule(999, std::nullopt, true, chrome);
    solid->setGeometry(910, 30, 200, 56);
    solid->setChild(new GlassForeground(column({text(QStringLiteral("ソリッド"), 16, QFont::DemiBold)}, {28, 16, 28, 0})));

    // A card with its theme.
    auto* card = new NotesCardSurface(16, false, chrome);
    card->setGeometry(330, 130, 420, 260);
    card->setChild(new NotesCardTheme(column({text(QStringLiteral("カード"), 20, QFont::Bold),
                                              text(QStringLiteral("ガラスのカード: σ 30 のぼかしと白い縁"), 15),
                                              text(QStringLiteral("影は 8 px 下、ぼかし 28"), 15)},
                                             {24, 22, 24, 0})));
    // A full-screen card (radius 0): no shadow, no border.
    auto* flat = new NotesCardSurface(0, false, chrome);
    flat->setGeometry(330, 430, 420, 160);
    flat->setChild(new NotesCardTheme(column({text(QStringLiteral("角丸 0: 影と縁なし"), 16, QFont::DemiBold)},
                                             {24, 22, 24, 0})));

    // A bubble pointing up at the capsule.
    auto* bubble = new NotesBubbleSurface(QStringLiteral("top"), QPointF(90, 0), std::nullopt, nullptr, chrome);
    // The bubble's top at y 100 is 14 px under the capsule, which ends at 86. The tail's x of 90,
    // counted from the bubble's left, falls at 880, still under the capsule, whose right end is at
    // 890.
    bubble->setGeometry(790, 100, 320, 230);
    bubble->setChild(new GlassForeground(column({text(QStringLiteral("ペン"), 18, QFont::Bold),
                                                 text(QStringLiteral("太さ 1.8 ・ 筆圧あり"), 14)},
                                                {44, 44, 40, 0})));
    // A neutral card beside the bubble.
    auto* neutral = new NotesCardSurface(16, true, chrome);
    neutral->setGeometry(790, 380, 320, 150);
    neutral->setChild(new NotesCardTheme(column({text(QStringLiteral("ニュートラル"), 18, QFont::Bold)}, {24, 22, 24, 0})));

    // Stored, not called: Stack gives the desk and the chrome their size in a resize event, which
    // has not come yet while the scene is being built.
    scene.settle = settleGlass;
    return root;
}

GALLERY_SCENE("glass-foreground-backdrops") {
    // The same surfaces over a dark and a light backdrop: the glass, not the theme, decides.
    auto* root = new QWidget;
    auto* layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // scene.brightness plays no part here, so both halves are built whichever theme the scene is
    // drawn in.
    for (bool darkBackdrop : {true, false}) {
        auto* half = new Stack;
        fill(new Desk(darkBackdrop, half));
        QWidget* chrome = chromeOver(half);
        // Fed by the same flag as the desk below, so the backdrop announced to the glass cannot
        // differ from the one painted. It is set on this half's chrome, not on the root that both
        // halves share.
        series::SeriesTheme::setDarkBackdrop(chrome, darkBackdrop);
        caption(darkBackdrop ? QStringLiteral("暗い背景") : QStringLiteral("明るい背景"), chrome, {24, 16});
        // One foreground holds all the surfaces of the half, through `inside`, where
        // glass-surfaces wraps the content of single surfaces. It is a child of the chrome, not of
        // the Stack, so its geometry is set by hand.
        auto* foreground = new GlassForeground(nullptr, chrome);
        foreground->setGeometry(0, 0, 640, 800);
        auto* inside = new QWidget;
        inside->setAttribute(Qt::WA_TranslucentBackground);
        foreground->setChild(inside);
        auto* capsule = new GlassCapsule(999, std::nullopt, false, inside);
        capsule->setGeometry(40, 70, 420, 56);
        capsule->setChild(column({text(QStringLiteral("ガラスの前景"), 17, QFont::DemiBold)}, {28, 16, 28, 0}));
        auto* bubble = new NotesBubbleSurface(QStringLiteral("left"), QPointF(0, 90), std::nullopt, nullptr, inside);
        bubble->setGeometry(40, 170, 360, 220);
        bubble->setChild(column({text(QStringLiteral("吹き出し"), 18, QFont::Bold),
                                 text(darkBackdrop ? QStringLiteral("白い細線 (0.12)") : QStringLiteral("黒い細線 (0.12)"), 14)},
                                {44, 40, 40, 0}));
        auto* below = new NotesBubbleSurface(QStringLiteral("bottom"), QPointF(300, 0), std::nullopt, nullptr, inside);
        below->setGeometry(40, 430, 360, 200);
        below->setChild(column({text(QStringLiteral("下向きの矢印"), 18, QFont::Bold)}, {40, 40, 40, 0}));
        auto* card = new NotesCardSurface(16, false, inside);
        card->setGeometry(420, 430, 190, 200);
        card->setChild(new NotesCardTheme(column({text(QStringLiteral("カード"), 18, QFont::Bold)}, {20, 20, 20, 0})));
        layout->addWidget(half);
    }
    scene.settle = settleGlass;
    return root;
}

GALLERY_SCENE("series-notes-surface") {
    const bool dark = scene.brightness == Brightness::Dark;
    auto* root = new Stack;
    fill(new Desk(dark, root));
    QWidget* chrome = chromeOver(root);
    caption(QStringLiteral("メニュー (角丸 24)"), chrome, {80, 60});
    auto* menu = new series::SeriesNotesSurface(
        column({text(QStringLiteral("ライブラリ"), 17, QFont::DemiBold), text(QStringLiteral("ノート 1"), 17),
                text(QStringLiteral("ノート 2"), 17)},
               {28, 24, 28, 0}, 14),
        series::SeriesCornerRadii::all(24), chrome);
    menu->setGeometry(80, 100, 320, 220);
    caption(QStringLiteral("シート (上の角丸 16)"), chrome, {480, 360});
    auto* sheet = new series::SeriesNotesSurface(
        column({text(QStringLiteral("書き出し"), 20, QFont::Bold), text(QStringLiteral("PDF として書き出す"), 16),
                text(QStringLiteral("画像として書き出す"), 16)},
               {28, 24, 28, 0}, 14),
        series::SeriesCornerRadii::top(16), chrome);
    // The sheet ends at y 800, the lower edge of a scene 800 px high, so its lower corners, which
    // are not rounded, meet that edge.
    sheet->setGeometry(480, 400, 640, 400);
    scene.settle = settleGlass;
    return root;
}

GALLERY_SCENE("selection-surfaces") {
    auto* root = new QWidget;
    // There is no chrome layer in this scene, so the root itself is made the host of the shadows,
    // before the surfaces are added.
    series::ShadowRegistration::markHost(root);
    caption(QStringLiteral("円"), root, {80, 60});
    auto* circle = new SelectionSurface(new NotesIcon(QStringLiteral("pen"), std::nullopt, false, 22), true, root);
    circle->setGeometry(80, 90, 44, 44);
    caption(QStringLiteral("角丸 18"), root, {200, 60});
    auto* rounded = new SelectionSurface(column({text(QStringLiteral("選択中"), 15, QFont::DemiBold)}, {22, 0, 22, 0}),
                                         false, root);
    rounded->setGeometry(200, 90, 140, 44);
    caption(QStringLiteral("選択ツールバーの中: そのまま"), root, {420, 60});
    auto* toolbar = new QWidget(root);
    toolbar->setGeometry(420, 90, 300, 44);
    // `plain` has the same content, size and flag as `rounded`, so the mark on its parent is what
    // can make the two look different.
    SelectionToolbarScope::mark(toolbar);
    auto* plain = new SelectionSurface(column({text(QStringLiteral("選択中"), 15, QFont::DemiBold)}, {22, 0, 22, 0}),
                                       false, toolbar);
    plain->setGeometry(0, 0, 140, 44);
    // Larger, to see the border and the shadow.
    auto* big = new SelectionSurface(new NotesIcon(QStringLiteral("eraser"), std::nullopt, false, 22), true, root);
    big->setGeometry(80, 200, 120, 120);
    auto* bigRounded = new SelectionSurface(column({text(QStringLiteral("大きな角丸"), 18, QFont::DemiBold)}, {24, 24, 24, 0}),
                                            false, root);
    bigRounded->setGeometry(240, 200, 260, 120);
    return root;
}

GALLERY_SCENE("page-surface") {
    auto* groups = new QWidget;
    groups->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(groups);
    layout->setContentsMargins(360, 60, 360, 60);
    layout->setSpacing(16);
    layout->addWidget(text(QStringLiteral("アカウント"), 28, QFont::Bold));
    for (const char* row : {"ログイン", "同期", "プロフィール"}) {
        auto* group = new QLabel(QString::fromUtf8(row));
        QFont f = group->font();
        f.setPixelSize(17);
        group->setFont(f);
        group->setMinimumHeight(56);
        group->setContentsMargins(18, 0, 18, 0);
        group->setAutoFillBackground(true);
        layout->addWidget(group);
    }
    layout->addStretch();
    auto* page = new NotesPageSurface(groups);
    // The groups take the settings group colour of the page's card theme.
    scene.settle = [groups] {
        // Waits for the settle step, when the labels lie inside the page whose card theme gives
        // the colour. The search also finds the title, but that label has no auto-filled
        // background, so its new Window colour is not painted.
        for (QLabel* group : groups->findChildren<QLabel*>()) {
            QPalette p = group->palette();
            p.setColor(QPalette::Window, QColor::fromRgba(settingsGroupColor(group)));
            group->setPalette(p);
        }
        settleGlass();
    };
    return page;
}

GALLERY_SCENE("resize-corner") {
    const bool dark = scene.brightness == Brightness::Dark;
    auto* root = new Stack;
    fill(new Desk(dark, root));
    QWidget* chrome = chromeOver(root);
    // A floating note card with its handle at the lower right, 28 x 28.
    auto* card = new NotesCardSurface(16, false, chrome);
    card->setGeometry(120, 120, 360, 240);
    auto* content = new NotesCardTheme(column({text(QStringLiteral("メモ"), 18, QFont::Bold)}, {20, 18, 20, 0}));
    card->setChild(content);
    auto* corner = new NotesResizeCorner(content);
    // In the coordinates of the content, which is taken to cover the card: 360 - 28 - 6 = 326 and
    // 240 - 28 - 6 = 206, so the handle ends 6 px from the right and lower edges. A new card size
    // has to be entered here too.
    corner->setGeometry(360 - 28 - 6, 240 - 28 - 6, 28, 28);
    // The mark enlarged, to see its stroke.
    auto* plate = new NotesCardSurface(16, true, chrome);
    plate->setGeometry(600, 120, 300, 300);
    auto* big = new NotesResizeCorner(plate);
    big->setGeometry(30, 30, 240, 240);
    caption(QStringLiteral("28 × 28"), chrome, {120, 380});
    caption(QStringLiteral("拡大"), chrome, {600, 440});
    scene.settle = settleGlass;
    return root;
}
