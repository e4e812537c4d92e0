/*
 * Runs a search popover: a text field, a help text and a two-column scrolling grid of folder and
 * page tiles. Typing, opening a folder and leaving it each end in refresh, which gets a new list
 * from pageSearchResults and hands it to the grid, and the grid makes widgets only for the rows
 * near the viewport. Tiles interpret the pointer and report to the card: a tap opens the folder or
 * page, while a long press on a page starts a drag if a split axis was given. A drag runs through
 * beginDrag, dragMoved and endDrag in that order, and dragging_ stays set until the frame after
 * the release so that taps are ignored meanwhile. The outcome reaches the host through the
 * optional callbacks in inputs_.
 */
#include "workspace/PageSearchCard.h"

#include "design/FolderCover.h"
#include "design/NotesCards.h"
#include "design/PageCover.h"
#include "model/Library.h"
#include "shell/NextFrame.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace notes {

const QString PageSearchCard::kHelp = QStringLiteral("タイトル・タグ・メモ・認識済みの手書き／画像内文字を検索");
const QString PageSearchCard::kHelpVertical = QStringLiteral("上下へドラッグすると画面分割");
const QString PageSearchCard::kHelpHorizontal = QStringLiteral("左右へドラッグすると画面分割");
const QString PageSearchCard::kNoHits = QStringLiteral("該当するページがありません");
const QString PageSearchCard::kEnterText = QStringLiteral("検索する文字を入力してください");

namespace {

// The colour is looked up in the theme on each call, so text painted with it follows a theme
// change at the next repaint.
QColor onSurface(const QWidget* widget, double opacity = 1) {
    QColor color = QColor::fromRgba(series::SeriesTheme::of(widget).colorScheme.onSurface);
    color.setAlphaF(opacity);
    return color;
}

// Up to `lines` lines of `text` wrapped into `width`, the last cut with an ellipsis.
QStringList wrapped(const QString& text, const QFont& font, double width, int lines) {
    QStringList out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A line has no text range until its width is set, so this must come before textStart and
        // textLength are read.
        line.setLineWidth(width);
        out.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (!out.isEmpty()) {
        // Counts the characters that found room. If 38 of 50 fit on two lines of 20 and 18, the
        // last line is rebuilt from its 18 characters plus the remaining 12 and then elided to the
        // width; text that fits whole gets no ellipsis.
        const qsizetype shown = std::accumulate(out.begin(), out.end(), qsizetype(0),
                                                [](qsizetype sum, const QString& line) { return sum + line.size(); });
        if (shown < text.size())
            out.last() = QFontMetricsF(font).elidedText(out.last() + text.mid(shown), Qt::ElideRight, width);
    }
    return out;
}

// The search field with a search glyph in front.
class SearchField : public QLineEdit {
public:
    SearchField() {
        setObjectName(QStringLiteral("page-search-field"));
        setPlaceholderText(QStringLiteral("ページを検索"));
        // The left margin keeps the text clear of the painted magnifier, whose circle starts at x
        // = 13.5 and whose handle ends at x = 27.
        setTextMargins(34, 0, 8, 0);
        setFrame(false);
        setMinimumHeight(40);
        QFont font = this->font();
        font.setPixelSize(15);
        setFont(font);
        QPalette palette = this->palette();
        // The base must be transparent because paintEvent draws the rounded background first and
        // QLineEdit then paints over it.
        palette.setColor(QPalette::Base, Qt::transparent);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // This painter lives in its own block so that it is finished before
            // QLineEdit::paintEvent opens another one on the same widget.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const series::ColorScheme& scheme = series::SeriesTheme::of(this).colorScheme;
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(scheme.surfaceContainerHighest));
            painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            // The magnifier.
            QPen pen(QColor::fromRgba(scheme.onSurfaceVariant), 1.8);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const QPointF centre(19, height() / 2.0 - 1.5);
            painter.drawEllipse(centre, 5.5, 5.5);
            painter.drawLine(centre + QPointF(4, 4), centre + QPointF(8, 8));
        }
        QPalette palette = this->palette();
        const series::ColorScheme& scheme = series::SeriesTheme::of(this).colorScheme;
        // The palette is set only when it differs from the theme, since setting it schedules
        // another repaint; without the test each paint would cause the next.
        if (palette.color(QPalette::Text).rgba() != scheme.onSurface || palette.color(QPalette::Base).alpha() != 0) {
            palette.setColor(QPalette::Text, QColor::fromRgba(scheme.onSurface));
            palette.setColor(QPalette::Base, Qt::transparent);
            palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(scheme.onSurfaceVariant));
            setPalette(palette);
        }
        QLineEdit::paintEvent(event);
    }
};

// The back row of an open folder: a left chevron and the folder's title.
class BackRow : public QWidget {
public:
    BackRow(std::function<void()> press) : press_(std::move(press)) {
        setObjectName(QStringLiteral("page-search-back"));
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(6);
        row->addWidget(new series::SeriesGlyph(QStringLiteral("chevron_left_rounded"), 24));
        title_ = new QLabel;
        title_->setObjectName(QStringLiteral("page-search-back-title"));
        QFont font = title_->font();
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        title_->setFont(font);
        row->addWidget(title_, 1);
    }
    QLabel* title() const { return title_; }

protected:
    // Acts on release rather than press, so moving off the row before letting go cancels it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && press_)
            press_();
    }

private:
    std::function<void()> press_;
    QLabel* title_ = nullptr;
};

// The drag image: the page's thumbnail and a line of title and page number, at 55 %.
class DragImage : public QWidget {
public:
    // The hit must carry a notebook, as its id is read at once. The parent is the overlay's host
    // or the window, not the card, so the image stays visible while the card's content is
    // transparent.
    DragImage(const PageSearchHit& hit, Library* library, QString line, QWidget* parent)
        : QWidget(parent), line_(std::move(line)) {
        setObjectName(QStringLiteral("search-drag-") + hit.notebook->id() + QLatin1Char('-') +
                      QString::number(hit.page));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(PageSearchCard::kDragImageSize);
        auto* cover = new PageCover(hit.notebook, library, false, hit.page, this);
        cover->setRadius(8);
        // Leaves 10 pixels at the top and sides and 34 at the bottom, where paintEvent writes the
        // 28-pixel text line starting 32 pixels above the lower edge.
        cover->setGeometry(10, 10, width() - 20, height() - 44);
        // The effect covers the widget together with its children, so the thumbnail fades along
        // with the background and the text.
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(PageSearchCard::kDragImageOpacity);
        setGraphicsEffect(fade);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const series::ColorScheme& scheme = series::SeriesTheme::of(this).colorScheme;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(scheme.surfaceContainerHigh));
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
        QFont font = this->font();
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(onSurface(this));
        const QRectF text(10, height() - 32, width() - 20, 28);
        painter.drawText(text, Qt::AlignCenter,
                         QFontMetricsF(font).elidedText(line_, Qt::ElideRight, text.width()));
    }

private:
    QString line_;
};

}  // namespace

// Tiles ----------------------------------------------------------------------------------

PageSearchTile::PageSearchTile(PageSearchCard* card, QString folder, QWidget* parent)
    : QWidget(parent), card_(card), folder_(std::move(folder)) {
    setObjectName(QStringLiteral("search-folder-") + folder_);
    setCursor(Qt::PointingHandCursor);
    const PageSearchCardOptions& inputs = card->inputs();
    // Worked out once, when the tile is made, so that painting does not scan the notebooks again;
    // a later change shows only after the tile is rebuilt. Without a library the folder is drawn
    // as empty.
    folderHolds_ = inputs.library && pageSearchFolderHoldsItems(inputs.notebooks, *inputs.library, folder_);
    setAccessibleName(title());
}

// Makes a page tile. Only this kind has a cover and a connected long-press timer, and the hit's
// notebook must not be null because the other methods read it without a check.
PageSearchTile::PageSearchTile(PageSearchCard* card, PageSearchHit hit, QWidget* parent)
    : QWidget(parent), card_(card), hit_(std::move(hit)) {
    setObjectName(QStringLiteral("search-note-") + hit_.notebook->id() + QLatin1Char('-') +
                  QString::number(hit_.page));
    setCursor(Qt::PointingHandCursor);
    auto* cover = new PageCover(hit_.notebook, card->inputs().library, false, hit_.page, this);
    cover->setRadius(10);
    // Lets presses on the thumbnail reach the tile, which handles taps and drags itself.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover_ = cover;
    longPress_.setSingleShot(true);
    longPress_.setInterval(PageSearchCard::kLongPressMs);
    connect(&longPress_, &QTimer::timeout, this, [this] { longPress(); });
    setAccessibleName(title() + QLatin1Char(' ') + detailLine());
}

// For a folder without a library to ask, the key stands in for the title.
QString PageSearchTile::title() const {
    if (isFolder()) {
        const Library* library = card_ ? card_->inputs().library : nullptr;
        return library ? library->folderTitle(folder_) : folder_;
    }
    return hit_.notebook->title;
}

// Page numbers are stored from zero and shown from one: page 2 of a notebook in folder A reads "A
// · 3ページ", and a notebook with an empty folder key gets no prefix.
QString PageSearchTile::detailLine() const {
    if (isFolder())
        return QStringLiteral("フォルダ");
    QString line;
    const Library* library = card_ ? card_->inputs().library : nullptr;
    if (!hit_.notebook->folder.isEmpty())
        line = (library ? library->folderTitle(hit_.notebook->folder) : hit_.notebook->folder) + QStringLiteral(" · ");
    return line + QString::number(hit_.page + 1) + QStringLiteral("ページ");
}

void PageSearchTile::resizeEvent(QResizeEvent*) {
    // The cover takes the height above the label strip, the same division paintEvent uses; the
    // floor of zero covers a tile shorter than the strip.
    if (cover_)
        cover_->setGeometry(0, 0, width(), std::max(0, int(height() - kLabelHeight)));
}

void PageSearchTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double picture = std::max(0.0, height() - kLabelHeight);
    if (isFolder()) {
        const Library* library = card_ ? card_->inputs().library : nullptr;
        const QColor color = QColor::fromRgba(library ? library->folderColor(folder_) : Library::kDefaultFolderColor);
        // The folder is fitted to the smaller side. With a width of 160 and a picture height of
        // 150, side is 129 and the box is 129 by about 106, starting 10.5 below the top.
        const double side = std::min<double>(width(), picture) * 0.86;
        const QRectF box((width() - side) / 2, (picture - side) / 2, side, side * 0.82);
        FolderCover::paint(painter, box, color, QStringLiteral("plain"), folderHolds_, 0);
    }
    QFont titleFont = font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    const QStringList lines = wrapped(title(), titleFont, width(), 2);
    painter.setFont(titleFont);
    painter.setPen(onSurface(this));
    const double lineHeight = QFontMetricsF(titleFont).height();
    double y = picture + 4;
    for (const QString& line : lines) {
        painter.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        // The detail line is drawn at the y reached here, so it moves up when the title needs only
        // one line.
        y += lineHeight;
    }
    QFont detailFont = font();
    detailFont.setPixelSize(11);
    painter.setFont(detailFont);
    painter.setPen(onSurface(this, 0.62));
    painter.drawText(QRectF(0, y, width(), QFontMetricsF(detailFont).height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(detailFont).elidedText(detailLine(), Qt::ElideRight, width()));
}

// Keeps the press position in both coordinate systems: the local one measures movement and gives
// the grab point, the global one tells beginDrag where to put the image.
void PageSearchTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    down_ = event->position();
    downGlobal_ = event->globalPosition();
    moved_ = false;
    if (!isFolder())
        longPress_.start();
}

void PageSearchTile::mouseMoveEvent(QMouseEvent* event) {
    if (!down_)
        return;
    // A running drag is handled before the slop test, since its movement belongs to the card and
    // no longer decides between a tap and a long press.
    if (card_ && card_->dragging()) {
        card_->dragMoved(event->globalPosition());
        return;
    }
    const QPointF moved = event->position() - *down_;
    if (std::hypot(moved.x(), moved.y()) > PageSearchCard::kSlop) {
        // Once set, this stays set until the next press, so moving away and back again counts
        // neither as a tap nor as a long press. The distance is the straight line: 3 across and 4
        // down make 5.
        moved_ = true;
        longPress_.stop();
    }
}

// Ends the press in one of three ways: it finishes a running drag, does nothing if the pointer
// moved too far or left the tile, or counts as a tap. The timer and down_ are cleared first, so no
// long press can follow the release.
void PageSearchTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !down_)
        return;
    longPress_.stop();
    down_.reset();
    if (!card_)
        return;
    if (card_->dragging()) {
        card_->endDrag();
        return;
    }
    if (moved_ || !rect().contains(event->position().toPoint()))
        return;
    if (isFolder())
        card_->openFolderKey(folder_);
    else
        card_->tapped(hit_);
}

// Turns a held press into a drag for page tiles only, and only where the card has a split axis to
// drop on. If no press position is left, the middle of the tile serves as the grab point.
void PageSearchTile::longPress() {
    longPress_.stop();
    if (!card_ || isFolder() || moved_ || !card_->inputs().splitAxis || card_->dragging())
        return;
    card_->beginDrag(this, downGlobal_, down_.value_or(QPointF(width() / 2.0, height() / 2.0)));
}

// Grid -----------------------------------------------------------------------------------

PageSearchGrid::PageSearchGrid(PageSearchCard* card, QScrollArea* scroll) : QWidget(nullptr), card_(card), scroll_(scroll) {
    setObjectName(QStringLiteral("page-search-grid"));
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisible(); });
    // The grid sets its own size from the viewport's width, so it has to watch the viewport for
    // resizes.
    scroll_->viewport()->installEventFilter(this);
}

bool PageSearchGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        resizeToContent();
    return QWidget::eventFilter(watched, event);
}

// Tiles are keyed by their index in the result list, so the old ones must go before the new list
// is laid out. buildVisible is called explicitly because a resize to the same size sends no resize
// event.
void PageSearchGrid::setResults(const PageSearchResults& results) {
    results_ = results;
    qDeleteAll(tiles_);
    tiles_.clear();
    resizeToContent();
    buildVisible();
}

// Items fill the rows from left to right: index 5 is row 2, column 1. A cell is half the width
// left after one gap, and its height is that width divided by kAspect; the floor of 1 avoids
// negative sizes in a very narrow grid.
QRect PageSearchGrid::cellRect(int index) const {
    const double cell = std::max(1.0, (width() - kGap) / 2.0);
    const double tall = cell / kAspect;
    const int row = index / 2;
    const int column = index % 2;
    return QRectF(column * (cell + kGap), row * (tall + kGap), cell, tall).toRect();
}

void PageSearchGrid::resizeToContent() {
    const int width = std::max(1, scroll_->viewport()->width());
    const double cell = std::max(1.0, (width - kGap) / 2.0);
    const double tall = cell / kAspect;
    // Rounds up so that an odd last item gets its own row: 5 items need 3 rows, with 2 gaps
    // between them. An empty list gets height 0.
    const int rows = (itemCount() + 1) / 2;
    const int height = rows == 0 ? 0 : int(std::ceil(rows * tall + (rows - 1) * kGap));
    resize(width, height);
}

void PageSearchGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width changes both cell size and row height, so existing tiles are moved first, and
    // buildVisible then works out again which rows are in view.
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it)
        it.value()->setGeometry(cellRect(it.key()));
    buildVisible();
}

// Keeps tiles only for the rows in view plus kSpareRows on either side. With rows 200 high, a
// scroll offset of 1000 and a viewport of 600, the view touches rows 5 to 8; with one spare row
// that would be rows 4 to 9, or indexes 8 to 19.
void PageSearchGrid::buildVisible() {
    const int count = itemCount();
    if (count == 0)
        return;
    const double cell = std::max(1.0, (width() - kGap) / 2.0);
    const double rowHeight = cell / kAspect + kGap;
    const int top = scroll_->verticalScrollBar()->value();
    const int bottom = top + std::max(1, scroll_->viewport()->height());
    const int firstRow = std::max(0, int(top / rowHeight) - kSpareRows);
    const int lastRow = int(bottom / rowHeight) + kSpareRows;
    const int first = firstRow * 2;
    const int last = std::min(count - 1, lastRow * 2 + 1);
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        if (it.key() < first || it.key() > last) {
            // A tile that carries a running drag stays until the drag ends.
            if (card_->dragging() && it.value()->underMouse()) {
                ++it;
                continue;
            }
            // Deletion waits for the event loop, and hiding removes the tile from view at once.
            // Both must precede erase, which invalidates the iterator and returns the next one.
            it.value()->deleteLater();
            it.value()->hide();
            it = tiles_.erase(it);
        } else {
            ++it;
        }
    }
    const qsizetype folders = results_.folders.size();
    for (int index = first; index <= last; ++index) {
        if (tiles_.contains(index))
            continue;
        // Folders come before pages in the index order, so with 3 folders index 4 is the page at
        // position 1.
        PageSearchTile* tile = index < folders
                                   ? new PageSearchTile(card_, results_.folders[index], this)
                                   : new PageSearchTile(card_, results_.pages[index - folders], this);
        tile->setGeometry(cellRect(index));
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        tile->show();
        tiles_.insert(index, tile);
    }
}

// Card -----------------------------------------------------------------------------------

PageSearchCard::PageSearchCard(PageSearchCardOptions inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("page-search-card"));
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(8);
    // The popover's title, without a close button; the host's surface lies beneath.
    header_ = new QLabel(QStringLiteral("ページを検索"));
    header_->setObjectName(QStringLiteral("page-search-title"));
    header_->setAlignment(Qt::AlignCenter);
    header_->setFixedHeight(52);
    QFont titleFont = header_->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    header_->setFont(titleFont);
    column->addWidget(header_);
    field_ = new SearchField;
    column->addWidget(field_);
    help_ = new QLabel;
    help_->setObjectName(QStringLiteral("page-search-help"));
    help_->setAlignment(Qt::AlignCenter);
    help_->setWordWrap(true);
    // As plain text the line break between the two help sentences is kept; rich text would fold it
    // into a space.
    help_->setTextFormat(Qt::PlainText);
    QFont small = help_->font();
    small.setPixelSize(11);
    help_->setFont(small);
    QString helpText = kHelp;
    if (inputs_.splitAxis)
        helpText += QLatin1Char('\n') + (*inputs_.splitAxis == DockAxis::Vertical ? kHelpVertical : kHelpHorizontal);
    help_->setText(helpText);
    column->addWidget(help_);
    const QPointer<PageSearchCard> self(this);
    auto* back = new BackRow([self] {
        if (self)
            self->leaveFolder();
    });
    back_ = back;
    backTitle_ = back->title();
    back_->hide();
    column->addWidget(back_);
    empty_ = new QLabel;
    empty_->setObjectName(QStringLiteral("page-search-empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    QFont emptyFont = empty_->font();
    emptyFont.setPixelSize(14);
    empty_->setFont(emptyFont);
    // This label and the scroll area share the same stretch, and refresh shows one or the other,
    // so whichever is visible gets the remaining height.
    column->addWidget(empty_, 1);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("page-search-results"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid must keep the height it computes for its rows, which a resizable scroll area would
    // override.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    grid_ = new PageSearchGrid(this, scroll_);
    scroll_->setWidget(grid_);
    // Has to follow setWidget, because QScrollArea turns background filling on for the widget it
    // is given.
    grid_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    connect(field_, &QLineEdit::textChanged, this, [this] {
        // Typing leaves an open folder.
        openFolder_.reset();
        refresh();
    });
    // Fills the card for the first time. It touches the back row, the empty label, the scroll area
    // and the grid, so it can run only after they have been created.
    refresh();

    // After the first frame the card holds the one-card slot.
    afterNextFrame(this, [self] {
        // The card may have been destroyed or hidden before the frame came; in that case it must
        // not claim the slot.
        if (!self || !self->isVisible())
            return;
        self->claimed_ = true;
        // Without a close callback an empty function is passed, so the claim still holds something
        // that can be called.
        NotesCards::claim(self.data(), self->inputs_.close ? self->inputs_.close : std::function<void()>([] {}));
    });
}

PageSearchCard::~PageSearchCard() {
    // The drag image is a child of the overlay's host or the window, so it would outlive a card
    // destroyed in the middle of a drag.
    if (dragImage_)
        dragImage_->deleteLater();
    NotesCards::release(this);
}

QString PageSearchCard::query() const { return field_->text(); }

// The typed query stays in the field, so leaveFolder brings its results back.
void PageSearchCard::openFolderKey(const QString& key) {
    openFolder_ = key;
    refresh();
}

void PageSearchCard::leaveFolder() {
    openFolder_.reset();
    refresh();
}

// Recomputes the results and brings the back row, the empty message and the grid into line with
// them. Code that changes the query or openFolder_ has to call it afterwards.
void PageSearchCard::refresh() {
    results_ = pageSearchResults(inputs_.notebooks, inputs_.library, query(), openFolder_);
    back_->setVisible(openFolder_.has_value());
    if (openFolder_)
        backTitle_->setText(inputs_.library ? inputs_.library->folderTitle(*openFolder_) : *openFolder_);
    const bool none = results_.empty();
    // A query of nothing but white space counts as blank, matching pageSearchTerms, which finds no
    // terms in it.
    empty_->setText(query().trimmed().isEmpty() ? kEnterText : kNoHits);
    empty_->setVisible(none);
    scroll_->setVisible(!none);
    // Scrolls to the top before the new results are set, so that setResults builds the first rows
    // and not those at the old offset.
    scroll_->verticalScrollBar()->setValue(0);
    grid_->setResults(results_);
}

void PageSearchCard::tapped(const PageSearchHit& hit) {
    // Still true for a frame after a drop, which keeps the end of a drag from opening a page.
    if (dragging_)
        return;
    if (inputs_.open)
        inputs_.open(hit);
}

// Starts a drag of the tile's page. global is where the press happened and grabOffset is the same
// point inside the tile; the call does nothing when a drag is running or no split axis is set.
void PageSearchCard::beginDrag(PageSearchTile* tile, QPointF global, QPointF grabOffset) {
    if (dragging_ || !inputs_.splitAxis)
        return;
    dragging_ = true;
    dragged_ = tile->hit();
    // Scales the grab point from tile size to image size, both coordinates by the ratio of the
    // widths: if the image is half as wide as the tile, (80, 60) becomes (40, 30). The floor of 1
    // prevents division by zero.
    grabOffset_ = grabOffset * (double(kDragImageSize.width()) / std::max(1, tile->width()));
    field_->clearFocus();
    // The card goes transparent and takes no pointers until the drag ends; the tile keeps
    // the pointer it has.
    fade_ = new QGraphicsOpacityEffect(content_);
    fade_->setOpacity(0);
    content_->setGraphicsEffect(fade_);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget* host = nullptr;
    series::SeriesOverlay* overlay = series::SeriesOverlay::root(this);
    host = overlay ? overlay->host() : window();
    auto* image = new DragImage(tile->hit(), inputs_.library,
                                tile->title() + QStringLiteral(" · ") + QString::number(tile->hit().page + 1) +
                                    QStringLiteral("ページ"),
                                host);
    dragImage_ = image;
    if (overlay) {
        const QPointer<QWidget> placed(image);
        // The layout answers with the image's present position, so a new layout pass of the
        // overlay leaves it where dragMoved put it. The guarded pointer yields an empty rectangle
        // once the image is gone.
        overlay->insert(image, {.passThrough = true, .layout = [placed](QSize, const series::SeriesMedia&) {
                                    return placed ? QRect(placed->pos(), kDragImageSize) : QRect();
                                }});
    }
    image->show();
    image->raise();
    if (inputs_.dragging)
        inputs_.dragging(true);
    // Puts the image under the pointer straight away and reports a first position, after the host
    // has been told that a drag began.
    dragMoved(global);
}

void PageSearchCard::dragMoved(QPointF global) {
    if (!dragging_)
        return;
    // Subtracting the grab offset keeps the same point of the image under the pointer throughout
    // the drag. The host receives the global position without that correction.
    if (dragImage_ && dragImage_->parentWidget())
        dragImage_->move((dragImage_->parentWidget()->mapFromGlobal(global) - grabOffset_).toPoint());
    if (inputs_.dragPosition)
        inputs_.dragPosition(global);
}

// dragged_ guards against a second call: it is cleared at once, whereas dragging_ stays true until
// the next frame. The hit is copied first because the drop callback still needs it.
void PageSearchCard::endDrag() {
    if (!dragging_ || !dragged_)
        return;
    const PageSearchHit hit = *dragged_;
    dragged_.reset();
    if (dragImage_) {
        dragImage_->hide();
        dragImage_->deleteLater();
    }
    // The host gets the drop before it hears that dragging has ended.
    if (inputs_.drop)
        inputs_.drop(hit);
    if (inputs_.dragging)
        inputs_.dragging(false);
    // The release that ended the drag must not count as a tap: dragging clears after the
    // next frame.
    const QPointer<PageSearchCard> self(this);
    afterNextFrame(this, [self] {
        if (!self)
            return;
        self->dragging_ = false;
        // The widget owns its effect and deletes it when it is replaced, so fade_ is cleared along
        // with it. The content becomes visible again here.
        self->content_->setGraphicsEffect(nullptr);
        self->fade_ = nullptr;
        self->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    });
}

void PageSearchCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the card is shown the field takes the focus, so typing can begin without a click.
    field_->setFocus();
    layOutParts();
}

void PageSearchCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutParts();
}

// content_ is not in a layout of the card, so its size is set by hand whenever the card is shown
// or resized.
void PageSearchCard::layOutParts() { content_->setGeometry(rect()); }

}  // namespace notes
