// Scenes of the library's own drawings: the selection bar's glyphs, the favourite star and
// its selection circle, the folder covers, the tile dimming, and list rows swiped to
// reveal the delete capsule.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/FolderCover.h"
#include "library/LibraryActionIcon.h"
#include "library/LibraryFavoriteIcon.h"
#include "library/LibrarySwipeDelete.h"
#include "library/LibraryTileDimmed.h"
#include "library/LibraryTileHighlight.h"
#include "shell/ObservableText.h"

#include <QApplication>
#include <QFuture>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <vector>

namespace {

using namespace gallery;

// Shared by all the favourite icons on the board, whatever state they show.
const QColor kGold(0xF2, 0xB8, 0x2E);

// A board in the theme's surface colour with captions painted at given places.
class Board : public QWidget {
public:
    // A caption's size also sets its weight: above 14 it is drawn at 600, otherwise at 400. So the
    // headings at 16 come out bold and the labels at the default 13 regular.
    struct Caption {
        QRectF rect;
        QString text;
        int px = 13;
    };
    std::vector<Caption> captions;
    // Drawn on the surface before the captions. Child widgets are painted after their parent, so
    // they cover whatever it draws beneath them.
    std::function<void(QPainter&)> extra;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), role(this, &series::ColorScheme::surface));
        // Boards that draw nothing extra leave this unset, and calling an empty std::function
        // throws.
        if (extra)
            extra(p);
        for (const Caption& c : captions)
            paintText(p, c.rect, c.text, c.px, c.px > 14 ? 600 : 400, role(this, &series::ColorScheme::onSurfaceVariant),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    }
};

// A plain card face for tiles and rows: title and a coloured cover square.
class CardFace : public QWidget {
public:
    CardFace(QString title, QColor cover) : title_(std::move(title)), cover_(cover) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Insets the outline by half a pixel, because a pen 1 wide is centred on its path and
        // would otherwise be cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(role(this, &series::ColorScheme::outlineVariant), 1));
        p.setBrush(role(this, &series::ColorScheme::surfaceContainerLow));
        // Uses the highlight's own inner path, so the card's shape and its tap highlight meet
        // without a gap.
        p.drawPath(notes::LibraryTileHighlight::innerPath(r));
        // The cover leaves 12 above and below but grows no taller than 72. A card 96 high gives
        // 72, hence a cover 54 by 72 at (12, 12); one 60 high would give 36.
        const double side = std::min(height() - 24.0, 72.0);
        const QRectF cover(12, (height() - side) / 2, side * 0.75, side);
        p.setPen(Qt::NoPen);
        p.setBrush(cover_);
        p.drawRoundedRect(cover, 6, 6);
        // The title starts 16 after the cover and ends 12 before the right edge: on a card 220
        // wide it runs from 82 to 208.
        paintText(p, QRectF(cover.right() + 16, 0, width() - cover.right() - 28, height()), title_, 16, 600,
                  role(this, &series::ColorScheme::onSurface), Qt::AlignLeft | Qt::AlignVCenter);
    }

private:
    QString title_;
    QColor cover_;
};

}  // namespace

// Lays out three bands by fixed coordinates: action glyphs, favourite states and tile faces. Only
// the icon that is caught in mid-change needs the settle step; the rest is complete once built.
GALLERY_SCENE("library-icons") {
    auto* board = new Board;
    board->captions.push_back({QRectF(32, 20, 600, 24), QStringLiteral("選択バーのアイコン（24・48）"), 16});
    const QStringList names = {QStringLiteral("move"), QStringLiteral("share"), QStringLiteral("close")};
    for (int i = 0; i < names.size(); ++i) {
        auto* small = new notes::LibraryActionIcon(names[i], board);
        small->move(40 + i * 120, 64);
        auto* large = new notes::LibraryActionIcon(names[i], board);
        large->setFixedSize(48, 48);
        // Placed 12 higher than the small glyph, so that sizes 24 and 48 share the centre line at
        // y = 76. Columns are 120 apart.
        large->move(76 + i * 120, 52);
        board->captions.push_back({QRectF(40 + i * 120, 108, 100, 20), names[i]});
    }

    board->captions.push_back({QRectF(32, 150, 700, 24), QStringLiteral("お気に入りと選択（星 → 円）"), 16});
    struct FavoriteCase {
        bool selecting, selected, favorite;
        QString label;
    };
    // The order counts: the loop below treats index 2 as the icon caught between star and circle.
    const std::vector<FavoriteCase> cases = {
        {false, false, true, QStringLiteral("お気に入り")},
        {false, false, false, QStringLiteral("通常")},
        {true, false, true, QStringLiteral("変化中")},
        {true, false, false, QStringLiteral("選択中・未選択")},
        {true, true, true, QStringLiteral("選択済み")},
    };
    std::vector<notes::LibraryFavoriteIcon*> morphing;
    for (int i = 0; i < int(cases.size()); ++i) {
        const FavoriteCase& c = cases[i];
        // "変化中" starts from the star and is caught half way.
        const bool startSelecting = c.selecting && i != 2;
        // Index 2 is built as not selecting although its case says otherwise, so that the settle
        // step has a change to animate. The others are built directly in their final state.
        auto* icon = new notes::LibraryFavoriteIcon(startSelecting, c.selected, c.favorite, kGold, 40, board);
        icon->setFixedSize(40, 40);
        icon->move(40 + i * 130, 190);
        if (i == 2)
            morphing.push_back(icon);
        board->captions.push_back({QRectF(40 + i * 130, 240, 120, 20), c.label});
    }

    board->captions.push_back({QRectF(32, 290, 700, 24), QStringLiteral("タイルの押下範囲と減光"), 16});
    auto* plain = new CardFace(QStringLiteral("通常のノート"), QColor(0x5B, 0x8D, 0xEF));
    plain->setParent(board);
    // The same rectangle is repeated in `extra` below; move both together, or the highlight no
    // longer surrounds this card.
    plain->setGeometry(52, 342, 220, 96);
    auto* dimmed = new notes::LibraryTileDimmed(new CardFace(QStringLiteral("減光中のノート"), QColor(0xE0, 0x7A, 0x5F)),
                                                true, board);
    dimmed->setGeometry(332, 342, 220, 96);
    // Painted on the board and therefore behind the card, so only the rim that reaches beyond the
    // card's face can be seen.
    board->extra = [](QPainter& p) {
        // The highlight's area around the first card, as its tap highlight fills it.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3E, 0x5D, 0x83, 0x30));
        p.drawPath(notes::LibraryTileHighlight::outerPath(QRectF(52, 342, 220, 96)));
    };
    // Starts the change and then advances the driver by half of kMorphMs, which stops the icon
    // midway. The order matters: time advanced before setSelecting would not move the change
    // along.
    scene.settle = [morphing, driver = scene.driver] {
        for (notes::LibraryFavoriteIcon* icon : morphing)
            icon->setSelecting(true);
        driver->advanceBy(notes::LibraryFavoriteIcon::kMorphMs / 2);
        QApplication::processEvents();
    };
    return board;
}

// A grid with one row for each state and one column for each colour, so that every state can be
// compared across the four colours.
GALLERY_SCENE("folder-covers") {
    auto* board = new Board;
    board->captions.push_back({QRectF(32, 20, 700, 24), QStringLiteral("フォルダの表紙"), 16});
    const std::vector<QColor> colors = {QColor(0x5B, 0x8D, 0xEF), QColor(0xE0, 0x7A, 0x5F), QColor(0x4C, 0xAF, 0x8A),
                                        QColor(0xF2, 0xB8, 0x2E)};
    struct CoverCase {
        bool hasItems, open;
        QString label;
    };
    const std::vector<CoverCase> cases = {{false, false, QStringLiteral("空")},
                                          {true, false, QStringLiteral("中身あり")},
                                          {true, true, QStringLiteral("開いた状態")}};
    for (int row = 0; row < int(cases.size()); ++row) {
        board->captions.push_back({QRectF(32, 70 + row * 170, 120, 20), cases[row].label});
        for (int col = 0; col < int(colors.size()); ++col) {
            auto* cover = new notes::FolderCover(colors[col], QStringLiteral("plain"), cases[row].hasItems,
                                                 cases[row].open, board);
            cover->setOverflow(notes::FolderCover::kShadowOverflow);
            // Cells are 170 apart both ways, with boxes of 140 by 120. The last one, row 2 and
            // column 3, sits at (670, 400); the captions start 10 below the top of their row's
            // boxes.
            cover->placeBox(QRect(160 + col * 170, 60 + row * 170, 140, 120));
        }
    }
    return board;
}

// Builds four rows at rest and drags two of them in the settle step, since a row's open state
// comes from being dragged and not from its constructor.
GALLERY_SCENE("library-swipe-delete") {
    auto* board = new Board;
    board->captions.push_back({QRectF(32, 20, 700, 24), QStringLiteral("リストの行を左へスワイプ"), 16});
    // One object shared by all four rows, which are told apart by their ids "row-0" to "row-3".
    // The board owns it, so it lives as long as they do.
    auto* owner = new notes::ObservableText(board);
    struct RowCase {
        QString title;
        // How far the row is dragged to the left, as a positive distance; 0 leaves the row
        // untouched.
        double reveal;
        QColor cover;
    };
    const std::vector<RowCase> rows = {{QStringLiteral("閉じた行"), 0, QColor(0x5B, 0x8D, 0xEF)},
                                       {QStringLiteral("60 スワイプ中"), 60, QColor(0xE0, 0x7A, 0x5F)},
                                       {QStringLiteral("しきい値を超えた行"), 150, QColor(0x4C, 0xAF, 0x8A)},
                                       {QStringLiteral("スワイプ不可の行"), 0, QColor(0xF2, 0xB8, 0x2E)}};
    std::vector<std::pair<notes::LibrarySwipeDelete*, double>> swiped;
    for (int i = 0; i < int(rows.size()); ++i) {
        // The delete callback only has to exist: the scene drags rows but never triggers a
        // deletion. The flag `i != 3` is false for the last row alone, the one labelled as not
        // swipeable.
        auto* row = new notes::LibrarySwipeDelete(
            QStringLiteral("row-%1").arg(i), owner, [] { return QFuture<bool>(); },
            new CardFace(rows[i].title, rows[i].cover), i != 3, board);
        // Rows 96 high at a pitch of 108 leave gaps of 12; the last one spans 388 to 484.
        row->setGeometry(32, 64 + i * 108, 640, 96);
        if (rows[i].reveal > 0)
            swiped.emplace_back(row, rows[i].reveal);
    }
    // Negative distances drag to the left. Nothing ends the drag afterwards, so the rows are
    // pictured at 60 and 150, on either side of the threshold named in their titles.
    scene.settle = [swiped] {
        for (const auto& [row, reveal] : swiped)
            row->dragBy(-reveal);
        QApplication::processEvents();
    };
    return board;
}
