/*
 * Builds the popover as a header above a scroll area whose grid holds one tile for each entry of
 * choices(). A tile's value is its identity throughout: it forms the object name, goes to the
 * callback on a click, is what tile() searches for and decides what gets painted. glyphOf
 * separates the special values, drawn as glyphs, from the shape kinds, which go to
 * NoteShapePainter. The grid derives its whole layout from its width, and the height that follows
 * becomes its minimum, so a long list scrolls.
 */
#include "editor/InsertToolsMenu.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/NotesCardHeader.h"
#include "ink/NoteShapePainter.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace notes {

namespace {

constexpr double kLabelGap = 6;

// The glyph that stands for a special tile; empty for a shape.
QString glyphOf(const QString& value) {
    if (value == InsertToolsMenu::kLine)
        return QStringLiteral("horizontal_rule");
    if (value == InsertToolsMenu::kSticky)
        return QStringLiteral("sticky_note_2_outlined");
    if (value == InsertToolsMenu::kFill)
        return QStringLiteral("format_color_fill");
    // The empty string is what sends InsertToolTile::paintEvent to its shape branch.
    return {};
}

// The tiles laid out three to a row at the width they are given; as high as the rows.
class TileGrid : public QWidget {
public:
    explicit TileGrid(QWidget* parent = nullptr) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The order of calls decides the position, and the grid owns the tile as its parent. Placement
    // happens in resizeEvent, so a tile added later keeps its old geometry until the next resize.
    void add(QWidget* tile) {
        tile->setParent(this);
        tiles_ << tile;
    }

    // Takes off the two outer gaps and the gaps between columns, then divides by the columns. A
    // width of 420 gives (404 - 16) / 3, about 129.3. The floor of 1 keeps the size positive when
    // the grid is narrower than its gaps.
    static double tileWidth(int width) {
        const int inner = width - 2 * InsertToolsMenu::kGap;
        return std::max(1.0, (inner - (InsertToolsMenu::kColumns - 1) * InsertToolsMenu::kGap) /
                                 double(InsertToolsMenu::kColumns));
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const double tile = tileWidth(width) / InsertToolsMenu::kTileAspect;
        // Integer division rounded up, so a part-filled last row counts: 27 tiles give 29 / 3 = 9
        // rows. At width 420 a tile is about 147 high, and nine of them with eight inner and two
        // outer gaps come to 1403.
        const int rows = int((tiles_.size() + InsertToolsMenu::kColumns - 1) / InsertToolsMenu::kColumns);
        return int(std::ceil(rows * tile + (rows - 1) * InsertToolsMenu::kGap + 2 * InsertToolsMenu::kGap));
    }
    QSize sizeHint() const override {
        const int width = int(InsertToolsMenu::kMaxWidth);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {3 * 60, 0}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const double w = tileWidth(width());
        const double h = w / InsertToolsMenu::kTileAspect;
        for (int i = 0; i < tiles_.size(); ++i) {
            const int row = i / InsertToolsMenu::kColumns;
            const int column = i % InsertToolsMenu::kColumns;
            const double x = InsertToolsMenu::kGap + column * (w + InsertToolsMenu::kGap);
            const double y = InsertToolsMenu::kGap + row * (h + InsertToolsMenu::kGap);
            // Positions stay fractional until here, so rounding does not add up along a row. At
            // width 420, tile 4 is in row 1, column 1 and starts at about x 145.3, y 163.
            tiles_[i]->setGeometry(QRectF(x, y, w, h).toRect());
        }
        // The resizable scroll area may not make its widget smaller than this minimum, which is
        // what gives it something to scroll. Setting it can cause another resize; the comparison
        // ends that, since an unchanged width yields the same height.
        if (minimumHeight() != heightForWidth(width()))
            setMinimumHeight(heightForWidth(width()));
    }

private:
    QList<QWidget*> tiles_;
};

}  // namespace

const QList<InsertToolChoice>& InsertToolsMenu::shapes() {
    // Built on the first call and kept, so the returned reference stays valid. The values are
    // passed to NoteShapePainter as they stand, so they must remain kinds it knows.
    static const QList<InsertToolChoice> table{
        {QStringLiteral("rectangle"), QStringLiteral("四角形")},
        {QStringLiteral("ellipse"), QStringLiteral("丸・楕円")},
        {QStringLiteral("triangle"), QStringLiteral("三角形")},
        {QStringLiteral("diamond"), QStringLiteral("ひし形")},
        {QStringLiteral("pentagon"), QStringLiteral("五角形")},
        {QStringLiteral("hexagon"), QStringLiteral("六角形")},
        {QStringLiteral("star"), QStringLiteral("星")},
        {QStringLiteral("arrow"), QStringLiteral("矢印")},
        {QStringLiteral("rounded"), QStringLiteral("角丸四角形")},
        {QStringLiteral("rightTriangle"), QStringLiteral("直角三角形")},
        {QStringLiteral("trapezoid"), QStringLiteral("台形")},
        {QStringLiteral("parallelogram"), QStringLiteral("平行四辺形")},
        {QStringLiteral("heptagon"), QStringLiteral("七角形")},
        {QStringLiteral("octagon"), QStringLiteral("八角形")},
        {QStringLiteral("heart"), QStringLiteral("ハート")},
        {QStringLiteral("cross"), QStringLiteral("十字")},
        {QStringLiteral("doubleArrow"), QStringLiteral("両矢印")},
        {QStringLiteral("chevron"), QStringLiteral("山形矢印")},
        {QStringLiteral("speech"), QStringLiteral("吹き出し")},
        {QStringLiteral("cloud"), QStringLiteral("雲")},
        {QStringLiteral("cylinder"), QStringLiteral("円柱")},
        {QStringLiteral("document"), QStringLiteral("書類")},
        {QStringLiteral("star4"), QStringLiteral("四芒星")},
        {QStringLiteral("star6"), QStringLiteral("六芒星")},
    };
    return table;
}

// The three special values start with "@" and no shape value does, so a value names one tile.
QList<InsertToolChoice> InsertToolsMenu::choices() {
    QList<InsertToolChoice> all{
        {kLine, QStringLiteral("直線")},
        {kSticky, QStringLiteral("付箋")},
        {kFill, QStringLiteral("塗りつぶし")},
    };
    all << shapes();
    return all;
}

InsertToolTile::InsertToolTile(const InsertToolChoice& choice, QWidget* parent)
    : MenuTile(parent), choice_(choice) {
    setObjectName(InsertToolsMenu::kTileKeyPrefix + choice.value);
    setAccessibleName(choice.label);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the tile, but a mouse click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
}

// Measures the label with the same pixel size paintEvent draws it in; the two must agree or the
// pair is no longer centred. In a tile 147 high with a label line of 16, top is (147 - 54 - 6 -
// 16) / 2 = 35.5.
QRectF InsertToolTile::previewRect() const {
    QFont small = font();
    small.setPixelSize(kLabelSize);
    const double label = QFontMetrics(small).height();
    // The preview and the label below it, centred together.
    const double top = (height() - kPreviewHeight - kLabelGap - label) / 2;
    return {(width() - kPreviewHeight) / 2, top, kPreviewHeight, kPreviewHeight};
}

void InsertToolTile::paintEvent(QPaintEvent*) {
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSurface(painter);

    const QRgb text = scheme.onSurface;
    const QRectF preview = previewRect();
    const QString glyph = glyphOf(choice_.value);
    if (!glyph.isEmpty()) {
        const QImage image = series::SeriesGlyph::render(glyph, kIconSize, text, devicePixelRatioF());
        if (!image.isNull()) {
            // The glyph is 58 wide against a box of 54, so it is centred on the box and extends 2
            // past each side.
            const QRectF at(preview.center().x() - kIconSize / 2, preview.center().y() - kIconSize / 2, kIconSize,
                            kIconSize);
            painter.drawImage(at, image);
        }
    } else {
        // The shape painter gets a size but no position, so the origin is moved to the box and put
        // back before the label is drawn in tile coordinates.
        painter.save();
        painter.translate(preview.topLeft());
        NoteShapePainter(choice_.value, {}, false, kStrokeWidth, text).paint(painter, preview.size());
        painter.restore();
    }

    QFont small = font();
    small.setPixelSize(kLabelSize);
    painter.setFont(small);
    painter.setPen(QColor::fromRgba(text));
    const QFontMetrics metrics(small);
    const QRectF label(4, preview.bottom() + kLabelGap, width() - 8, metrics.height());
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                     metrics.elidedText(choice_.label, Qt::ElideRight, int(label.width())));
}

InsertToolsMenu::InsertToolsMenu(std::function<void(const QString&)> onChoose, std::function<void()> onClose,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("insert-tools-menu"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    header_ = new NotesCardHeader(kTitle, std::move(onClose), kClose);
    outer->addWidget(header_);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("insert-tools-grid"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* grid = new TileGrid;
    // One shared callback for all the tiles' handlers, in place of a copy in each.
    auto choose = std::make_shared<std::function<void(const QString&)>>(std::move(onChoose));
    for (const InsertToolChoice& choice : choices()) {
        auto* tile = new InsertToolTile(choice);
        // The handler needs its own string, because the list from choices() is gone once the loop
        // ends.
        const QString value = choice.value;
        connect(tile, &QAbstractButton::clicked, this, [choose, value] {
            // An empty callback makes a click do nothing.
            if (*choose)
                (*choose)(value);
        });
        grid->add(tile);
        tiles_ << tile;
    }
    // setWidget takes ownership of the grid and turns its background filling on, so the switch-off
    // below has to come after it.
    scroll->setWidget(grid);
    // The card's surface shows through.
    grid->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    setMaximumSize(int(kMaxWidth), int(kMaxHeight));
}

// Returns null for a value that has no tile.
InsertToolTile* InsertToolsMenu::tile(const QString& value) const {
    for (InsertToolTile* tile : tiles_)
        if (tile->value() == value)
            return tile;
    return nullptr;
}

}  // namespace notes
