// Scenes of the sheet and card headers: the standard header with its controls, the
// compact popover header (also at 150 % text), the card header, the kit's sheet header
// with its handle, and the frosted header over scrolled rows at three scroll depths.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/NotesCardHeader.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesFrostedHeader.h"
#include "design/NotesPopoverHeader.h"
#include "design/NotesSheetConfirm.h"
#include "design/NotesSheetDrag.h"
#include "design/NotesSheetTitle.h"
#include "design/NotesStandardSheetHeader.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesSheetHeader.h"
#include "corvelle_ui/glass/BackdropScheduler.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

using namespace notes;

// The theme is looked up from the given widget, so the colour depends on where that widget sits.
// The painting code asks anew on each paint and keeps no copy.
QColor onSurface(const QWidget* w) { return QColor::fromRgba(series::SeriesTheme::of(w).colorScheme.onSurface); }

// A card standing for a sheet or popover, with a caption above it.
class Panel : public QWidget {
public:
    Panel(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {}
    // Height of the caption strip. The body takes the rest, so a panel 130 high has a body of 102.
    static constexpr int kCaption = 28;
    QRect body() const { return rect().adjusted(0, kCaption, 0, 0); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont f = font();
        f.setPixelSize(13);
        p.setFont(f);
        QColor c = onSurface(this);
        c.setAlphaF(0.6);
        p.setPen(c);
        // The text rectangle ends 6 pixels above the body, and bottom alignment keeps the caption
        // close to the card it names.
        p.drawText(QRect(4, 0, width(), kCaption - 6), Qt::AlignLeft | Qt::AlignBottom, caption_);
        QPainterPath shape;
        // The half-pixel inset puts the middle of the 1-pixel border on pixel centres, which keeps
        // its straight sides sharp and inside the widget.
        shape.addRoundedRect(QRectF(body()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(shape, notesFormSheetColor(this));
        QColor border = onSurface(this);
        border.setAlphaF(0.12);
        p.setPen(QPen(border, 1));
        p.drawPath(shape);
    }

private:
    QString caption_;
};

// The callback is empty but set, which is not the same as passing none: the button has something
// to call, and a press changes nothing in the scene.
QWidget* glass(const QString& glyph, const QString& tooltip) {
    series::SeriesGlassIconButton::Options options;
    options.onPressed = [] {};
    options.tooltip = tooltip;
    return new series::SeriesGlassIconButton(new series::SeriesGlyph(glyph), std::move(options));
}

// Places a header at the top of a panel's body.
void put(Panel* panel, QWidget* header) {
    // The parent is set first because the geometry below is in the panel's coordinates. The inset
    // of 1 pixel on each side leaves the border visible: in a panel of 384 by 130 the header
    // starts at (1, 29) and is 382 wide. It keeps the height it has, and the size hint counts only
    // when that is zero.
    header->setParent(panel);
    const QRect body = panel->body();
    header->setGeometry(body.left() + 1, body.top() + 1, body.width() - 2,
                        header->height() > 0 ? header->height() : header->sizeHint().height());
}

// Rows of notebooks in a scroll area under a frosted standard header.
class FrostedSheet : public QWidget {
public:
    // Stacks a list and a header inside one content widget that the scroll surface holds. The
    // header is made after the scroll area, so as the later sibling it lies above the list.
    FrostedSheet(int scroll, QWidget* parent) : QWidget(parent), scroll_(scroll) {
        surface_ = new NotesSheetScrollSurface(this);
        auto* content = new QWidget;
        area_ = new QScrollArea(content);
        area_->setFrameShape(QFrame::NoFrame);
        area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Hiding the bar only stops it from being drawn. Its value still moves the list, which
        // settle() relies on.
        area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area_->setWidget(new Rows);
        header_ = NotesStandardSheetHeader::withTitle(QStringLiteral("ノートを選ぶ"), glass(QStringLiteral("arrow_back"), QStringLiteral("戻る")),
                                                      new NotesSheetConfirm([] {}, QStringLiteral("決定")), content);
        surface_->setChild(content);
        NotesFormSheetScope::provide(this, std::nullopt);
    }
    // Has to run after the sheet has its geometry, because the scroll bar limits a value to its
    // range. In the scene below the rows are 856 high and the sheet 690, so the list can scroll by
    // 166 and the largest depth asked for, 120, fits.
    void settle() {
        area_->verticalScrollBar()->setValue(scroll_);
        // The 72-pixel header lies over the top of the list: the list starts under it.
        area_->widget()->setContentsMargins(0, 72, 0, 0);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        surface_->setGeometry(rect());
        // The list takes the full height and does not begin below the header, so that rows can
        // pass behind it.
        area_->setGeometry(rect());
        // The scroll area is not set to resize its widget, so the rows need their width from here.
        // Their height is fixed in their own constructor.
        area_->widget()->setFixedWidth(width());
        header_->setGeometry(0, 0, width(), 72);
    }

private:
    class Rows : public QWidget {
    public:
        // 72 pixels of free space for the header and 14 rows of 56, 856 in all. The painting below
        // uses the same three numbers, so they have to change together.
        Rows() { setFixedHeight(72 + 14 * 56); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(rect(), notesFormSheetColor(this));
            for (int i = 0; i < 14; ++i) {
                // Each row is 44 high in a step of 56, which leaves a gap of 12: the first spans
                // 78 to 122 and the second starts at 134.
                const QRectF row(16, 72 + i * 56 + 6, width() - 32, 44);
                // Reset for each row, since the text of the row before has left its own pen set.
                p.setPen(Qt::NoPen);
                // Steps of 47 degrees keep neighbours clearly apart in hue. The remainder keeps
                // the hue below 360: row index 8 gives 376, which becomes 16.
                p.setBrush(QColor::fromHsv((i * 47) % 360, 150, 230));
                p.drawRoundedRect(QRectF(row.left(), row.top() + 4, 36, 36), 8, 8);
                QFont f = font();
                f.setPixelSize(15);
                f.setWeight(QFont::DemiBold);
                p.setFont(f);
                p.setPen(onSurface(this));
                // The text starts 52 pixels in, past the 36-pixel square and a gap of 16.
                p.drawText(row.adjusted(52, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           QStringLiteral("数学ノート %1").arg(i + 1));
            }
        }
    };

    int scroll_;
    NotesSheetScrollSurface* surface_ = nullptr;
    QScrollArea* area_ = nullptr;
    NotesStandardSheetHeader* header_ = nullptr;
};

}  // namespace

GALLERY_SCENE("sheet-headers") {
    auto* board = new QWidget;
    const int w = 384;
    const int gap = 32;
    // Columns start at 32, 448 and 864, one panel width plus one gap apart. The third ends at
    // 1248, so with the right margin the board needs a width of 1280.
    auto panelAt = [&](int column, int top, int height, const QString& caption) {
        auto* panel = new Panel(caption, board);
        panel->setGeometry(gap + column * (w + gap), top, w, height);
        return panel;
    };
    // Standard headers (in a form sheet).
    Panel* a = panelAt(0, 24, 130, QStringLiteral("標準: 題・戻る・決定"));
    // The scope is provided before the header goes in, so the header finds itself inside a form
    // sheet from the start. The panels of the other two columns have no such scope.
    NotesFormSheetScope::provide(a, std::nullopt);
    put(a, NotesStandardSheetHeader::withTitle(QStringLiteral("ペンの設定"), glass(QStringLiteral("arrow_back"), QStringLiteral("戻る")),
                                               new NotesSheetConfirm([] {}, QStringLiteral("決定"))));
    Panel* b = panelAt(0, 184, 130, QStringLiteral("標準: 閉じるだけ (左に渡しても右)"));
    NotesFormSheetScope::provide(b, std::nullopt);
    // The close button is passed in the place where the panel above passes its back button, to
    // show that the header treats the two differently.
    put(b, NotesStandardSheetHeader::withTitle(QStringLiteral("アプリ設定"), glass(QStringLiteral("close"), QStringLiteral("閉じる"))));
    Panel* c = panelAt(0, 344, 130, QStringLiteral("標準: 決定なし (無効)"));
    NotesFormSheetScope::provide(c, std::nullopt);
    // Here the confirm button gets no callback at all, which is the disabled case named in the
    // caption.
    put(c, NotesStandardSheetHeader::withTitle(QStringLiteral("新しいノート"), nullptr, new NotesSheetConfirm(nullptr, QStringLiteral("作成"))));
    Panel* d = panelAt(0, 504, 130, QStringLiteral("ポップオーバー見出し (シートの中)"));
    NotesFormSheetScope::provide(d, std::nullopt);
    // The same kind of header as in the next column, but within a form sheet scope, so the two can
    // be compared.
    put(d, new NotesPopoverHeader(QStringLiteral("レイヤー"), [] {}, QStringLiteral("閉じる")));

    // Compact popover headers and card headers (outside sheets).
    Panel* e = panelAt(1, 24, 110, QStringLiteral("ポップオーバー見出し 17 px"));
    put(e, new NotesPopoverHeader(QStringLiteral("消しゴム"), [] {}, QStringLiteral("閉じる")));
    Panel* f = panelAt(1, 164, 130, QStringLiteral("ポップオーバー見出し 文字 150 %"));
    // Starts from a copy of the board's values, so only the text scale differs. It is provided on
    // this one panel, and the others keep their normal size.
    series::SeriesMedia large = series::SeriesMedia::of(board);
    large.textScale = 1.5;
    series::SeriesScope<series::SeriesMedia>::provide(f, large);
    put(f, new NotesPopoverHeader(QStringLiteral("とても長いツールの名前が二行に折り返される見出し"), [] {}, QStringLiteral("閉じる")));
    Panel* g = panelAt(1, 324, 150, QStringLiteral("カード見出し (つまみ・題・閉じる)"));
    put(g, new NotesCardHeader(QStringLiteral("ペンの設定"), [] {}));
    Panel* h = panelAt(1, 504, 130, QStringLiteral("キットのシート見出し: 題だけ / つまみ付き"));
    put(h, series::SeriesSheetHeader::withTitle(QStringLiteral("ページの追加"), nullptr, nullptr, true));

    Panel* i = panelAt(2, 24, 130, QStringLiteral("キット見出し: 左右の操作"));
    put(i, series::SeriesSheetHeader::withTitle(QStringLiteral("共有"), glass(QStringLiteral("arrow_back"), QStringLiteral("戻る")),
                                                glass(QStringLiteral("close"), QStringLiteral("閉じる"))));
    Panel* j = panelAt(2, 184, 90, QStringLiteral("シートのつまみ"));
    put(j, new series::SeriesSheetHandle);
    return board;
}

GALLERY_SCENE("frosted-header") {
    auto* board = new QWidget;
    const QList<int> scrolls = {0, 12, 120};
    QList<FrostedSheet*> sheets;
    for (int k = 0; k < scrolls.size(); ++k) {
        // The frost figure in the caption is worked out here and not read from the header: 0 gives
        // 0, 12 gives 0.5, and 120 would give 5 but is capped at 1. If the header's own ramp
        // changes, this 24 has to follow.
        auto* panel = new Panel(QStringLiteral("スクロール %1 px (frost %2)").arg(scrolls[k]).arg(std::min(1.0, scrolls[k] / 24.0)), board);
        panel->setGeometry(32 + k * (380 + 32), 24, 380, 720);
        auto* sheet = new FrostedSheet(scrolls[k], panel);
        // One pixel inside the body on each side, so the sheet does not cover the panel's border.
        sheet->setGeometry(panel->body().adjusted(1, 1, -1, -1));
        sheets << sheet;
    }
    scene.settle = [sheets] {
        for (FrostedSheet* sheet : sheets)
            sheet->settle();
        // Called once after the loop, when all the lists stand at their final depth, because the
        // glass depends on the rows behind it.
        gallery::settleGlass();
    };
    return board;
}
