/*
 * Fills the drafting aids popover and paints its tiles. The constructor builds the content once,
 * from top to bottom, with one tile for each entry of EditorAids::kinds(); the set of tiles does
 * not change afterwards. A tile reports a plain click, and the menu turns it into a call with that
 * tile's kind. A choice does not close the menu here, so closing is up to the callbacks' owner.
 */
#include "editor/WritingAidMenu.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "design/NotesCardHeader.h"
#include "editor/EditorAids.h"
#include "ink/WritingAidPainter.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace notes {

WritingAidTile::WritingAidTile(const QString& kind, const QString& label, QWidget* parent)
    : MenuTile(parent), kind_(kind), label_(label) {
    setObjectName(WritingAidMenu::kTileKeyPrefix + kind);
    // The label is painted by hand, so assistive technology learns it only from this name.
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // The tile can be reached with the Tab key, but a click does not take the focus from where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    setMinimumHeight(88);
    // The grid column decides the width, while the height does not grow past the 96 of sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WritingAidTile::paintEvent(QPaintEvent*) {
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSurface(painter);

    QFont small = font();
    small.setPixelSize(kLabelSize);
    const QFontMetrics metrics(small);
    const double iconHeight = kIconWidth * DraftingAidIconPainter::kDesignHeight / DraftingAidIconPainter::kDesignWidth;
    // Centres icon, gap and label as one block. At a height of 96, with an icon about 53.7 high
    // and a label line of 14, roughly 12 stays free above and below.
    const double top = (height() - iconHeight - 4 - metrics.height()) / 2;
    const QColor text = QColor::fromRgba(scheme.onSurface);
    // Limits the shift to the icon, so the label below is placed in the tile's own coordinates.
    painter.save();
    painter.translate((width() - kIconWidth) / 2, top);
    DraftingAidIconPainter(kind_, text).paint(painter, QSizeF(kIconWidth, iconHeight));
    painter.restore();

    painter.setFont(small);
    painter.setPen(text);
    const QRectF label(4, top + iconHeight + 4, width() - 8, metrics.height());
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                     metrics.elidedText(label_, Qt::ElideRight, int(label.width())));
}

WritingAidMenu::WritingAidMenu(std::function<void(const QString&)> onChoose, std::function<void()> onMoreTools,
                               std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("writing-aid-menu"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(0);
    header_ = new NotesCardHeader(kTitle, std::move(onClose), kClose);
    outer->addWidget(header_);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(kGap, kGap, kGap, kGap);
    grid->setHorizontalSpacing(kGap);
    grid->setVerticalSpacing(kGap);
    // The tiles' connections share this one callback instead of each holding a copy.
    auto choose = std::make_shared<std::function<void(const QString&)>>(std::move(onChoose));
    int at = 0;
    for (const EditorAids::Kind& kind : EditorAids::kinds()) {
        auto* tile = new WritingAidTile(kind.kind, kind.label);
        const QString value = kind.kind;
        connect(tile, &QAbstractButton::clicked, this, [choose, value] {
            if (*choose)
                (*choose)(value);
        });
        // Fills row by row in the order of kinds(): with three columns, index 4 lands in row 1,
        // column 1.
        grid->addWidget(tile, at / kColumns, at % kColumns);
        tiles_ << tile;
        ++at;
    }
    // Equal stretch keeps the columns equally eager to grow, whatever the last row holds.
    for (int column = 0; column < kColumns; ++column)
        grid->setColumnStretch(column, 1);
    outer->addLayout(grid);

    auto* hint = new QLabel(kHint);
    hint->setObjectName(QStringLiteral("writing-aid-hint"));
    hint->setWordWrap(true);
    QFont font = hint->font();
    font.setPixelSize(12);
    hint->setFont(font);
    hint->setContentsMargins(kGap + 4, 4, kGap + 4, 8);
    outer->addWidget(hint);

    moreTools_ = new QPushButton(kMoreTools);
    moreTools_->setObjectName(QStringLiteral("writing-aid-more-tools"));
    moreTools_->setFlat(true);
    moreTools_->setCursor(Qt::PointingHandCursor);
    auto more = std::make_shared<std::function<void()>>(std::move(onMoreTools));
    connect(moreTools_, &QPushButton::clicked, this, [more] {
        if (*more)
            (*more)();
    });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(kGap, 0, kGap, 0);
    row->addWidget(moreTools_);
    row->addStretch(1);
    outer->addLayout(row);
    setMaximumWidth(int(kMaxWidth));
}

// Returns null for a kind that has no tile, so the result needs a check before use.
WritingAidTile* WritingAidMenu::tile(const QString& kind) const {
    for (WritingAidTile* each : tiles_)
        if (each->kind() == kind)
            return each;
    return nullptr;
}

}  // namespace notes
