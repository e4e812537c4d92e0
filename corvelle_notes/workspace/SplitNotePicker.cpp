/*
 * Lets the user pick what stands beside or replaces the current note: a coach, an open web page, a
 * new notebook or a listed one, browsed by folder. A change of folder or of the library goes
 * through rebuild, which computes light tile records, drops the old widgets, remakes the header
 * and lays everything out. Layout then makes widgets only for rows near the view, and scrolling
 * makes more. Taps and long presses come back as an index into the current records, and a final
 * choice leaves through the answer callback. The library pointer and both callbacks are checked
 * for null before use.
 */
#include "workspace/SplitNotePicker.h"

#include "design/FolderCover.h"
#include "design/GlassButton.h"
#include "design/NotePeek.h"
#include "design/NotesIcon.h"
#include "design/NotesStandardSheetHeader.h"
#include "design/PageCover.h"
#include "design/ToolBubble.h"
#include "engine/Async.h"
#include "model/Library.h"
#include "shell/NextFrame.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// One hook serves every picker in the process. The function-local static is built on first use, so
// a hook can be set during start-up whatever the order in which other statics are initialised.
SplitNotePicker::CreateNotebookHook& createHook() {
    static SplitNotePicker::CreateNotebookHook hook;
    return hook;
}

// Looks the colour up on each call instead of keeping it, so the next paint follows a theme
// change. fromRgba keeps the alpha byte, which the plain QColor(QRgb) constructor would drop.
QColor role(const QWidget* w, QRgb series::ColorScheme::*member) {
    return QColor::fromRgba(series::SeriesTheme::of(w).colorScheme.*member);
}

// The text block under a tile's picture: two title lines and one subtitle line.
constexpr double kTextHeight = 66;
// Shared by the cover, its placeholder, the dashed frame and the press highlight, so their corners
// line up.
constexpr double kRadius = 18;
// A press held this long without moving more than the slop opens the note's peek.
constexpr int kLongPressMs = 350;
// Distance in widget pixels from the press point. Exactly 8 still counts as holding still; only
// more than that cancels the long press.
constexpr double kLongPressSlop = 8;

// Folder counts and the note list both use this filter, so the number on a folder agrees with the
// tiles found inside it. A null pointer counts as not listed.
bool listed(const NotebookPtr& note) { return note && !note->hidden && !note->deleted && !note->purged; }

// Up to `lines` lines of `text` in `rect`, the last one cut with an ellipsis; the height
// they took.
double drawLines(QPainter& p, const QRectF& rect, const QString& text, int lines) {
    // The font must be set on the painter before the call, because both measuring and line
    // breaking read it from there. Only the left, top and width of the rect matter; its height
    // does not clip.
    const QFontMetricsF metrics(p.font());
    QTextLayout layout(text, p.font());
    layout.beginLayout();
    double y = rect.top();
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        // Text that runs out early ends the loop, so a one-line title returns one line height and
        // the subtitle moves up beneath it. Empty text draws nothing visible.
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        const bool last = i == lines - 1;
        // The last permitted line takes all the remaining text, not just what fits, so that
        // elidedText has something to cut. With two lines, the first is drawn as broken by the
        // layout and the second holds the rest, shortened to the width.
        const QString part = text.mid(line.textStart(), last ? -1 : line.textLength());
        p.drawText(QPointF(rect.left(), y + metrics.ascent()),
                   last ? metrics.elidedText(part, Qt::ElideRight, rect.width()) : part);
        y += metrics.height();
    }
    layout.endLayout();
    return y - rect.top();
}

// One tile: the picture over the title and subtitle, with the press highlight.
class PickerTile : public QWidget {
public:
    // The tile passed in must already be described, since its title and subtitle are painted as
    // they stand. An empty onLongPress turns the long press off, which is how create and folder
    // tiles are made.
    PickerTile(const SplitNotePicker::Tile& tile, Library* library, std::function<void()> onTap,
               std::function<void()> onLongPress, QWidget* parent)
        : QWidget(parent), tile_(tile), onTap_(std::move(onTap)), onLongPress_(std::move(onLongPress)) {
        longPress_.setSingleShot(true);
        longPress_.setInterval(kLongPressMs);
        QObject::connect(&longPress_, &QTimer::timeout, this, [this] {
            // The press became a long press: the release that ends it taps nothing.
            pressed_ = false;
            update();
            if (onLongPress_)
                onLongPress_();
        });
        // The names carry the folder key or notebook id rather than the index, so they stay the
        // same when the order of tiles changes. A notebook tile must have a non-null notebook
        // here.
        setObjectName(tile.kind == SplitNotePicker::Tile::Kind::Create   ? QStringLiteral("split-picker-create")
                      : tile.kind == SplitNotePicker::Tile::Kind::Folder ? QStringLiteral("split-picker-folder-") +
                                                                               tile.folder
                                                                         : QStringLiteral("split-picker-note-") +
                                                                               tile.notebook->id());
        setAccessibleName(tile.title);
        if (tile.kind == SplitNotePicker::Tile::Kind::Notebook) {
            // The cover comes after the frame that shows the tile.
            QPointer<PickerTile> self(this);
            // The callback holds its own notebook pointer and a guarded tile pointer, because a
            // rebuild may delete this tile before the next frame comes.
            NotebookPtr note = tile.notebook;
            afterNextFrame(this, [self, note, library] {
                if (!self)
                    return;
                self->cover_ = new PageCover(note, library, true, 0, self);
                self->cover_->setRadius(kRadius);
                // Without this the cover would take the presses and the tile beneath would see
                // neither taps nor long presses.
                self->cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
                self->cover_->setGeometry(self->pictureRect().toAlignedRect());
                self->cover_->show();
            });
        }
    }

    // The picture gets what is left above the 66-pixel text block. A tile 256 high has a picture
    // 190 high, and one shorter than the text block has an empty picture, not a negative one.
    QRectF pictureRect() const { return QRectF(0, 0, width(), std::max(0.0, height() - kTextHeight)); }
    PageCover* cover() const { return cover_; }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (cover_)
            cover_->setGeometry(pictureRect().toAlignedRect());
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Painted first so that the picture and text lie over the highlight, which covers the
        // whole tile including its text block.
        if (pressed_) {
            QColor highlight = role(this, &series::ColorScheme::onSurface);
            highlight.setAlphaF(0.08);
            p.setPen(Qt::NoPen);
            p.setBrush(highlight);
            p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
        }
        const QRectF picture = pictureRect();
        switch (tile_.kind) {
        case SplitNotePicker::Tile::Kind::Create: {
            const QColor primary = role(this, &series::ColorScheme::primary);
            QPen dashed(primary, 1.5);
            // Qt measures dashes in pen widths, so 6 / 1.5 = 4 units of a 1.5 pen give dashes and
            // gaps of 6 pixels.
            dashed.setDashPattern({6 / 1.5, 6 / 1.5});
            p.setPen(dashed);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(picture.adjusted(2, 2, -2, -2), kRadius, kRadius);
            // The plus sign, 42 across.
            const QPointF c = picture.center();
            p.setPen(QPen(primary, 3.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c - QPointF(15, 0), c + QPointF(15, 0));
            p.drawLine(c - QPointF(0, 15), c + QPointF(0, 15));
            break;
        }
        case SplitNotePicker::Tile::Kind::Folder: {
            // The folder is four fifths of the shorter side and is centred: a 200 by 250 picture
            // gives side 160 and a box of 160 by 128, whose top lies 64 above the centre.
            const double side = std::min(picture.width(), picture.height()) * 0.8;
            const QRectF box(picture.center() - QPointF(side / 2, side * 0.4), QSizeF(side, side * 0.8));
            FolderCover::paint(p, box, color_, QStringLiteral("plain"), tile_.hasItems, 0);
            break;
        }
        case SplitNotePicker::Tile::Kind::Notebook:
            // Stands in for the cover until it is created after the next frame; from then on the
            // child widget paints this area itself.
            if (!cover_) {
                p.setPen(Qt::NoPen);
                p.setBrush(role(this, &series::ColorScheme::surfaceContainerHigh));
                p.drawRoundedRect(picture, kRadius, kRadius);
            }
            break;
        }
        QFont title = font();
        title.setBold(true);
        title.setPixelSize(14);
        p.setFont(title);
        p.setPen(role(this, &series::ColorScheme::onSurface));
        // Text starts 6 below the picture, which leaves 60 of the 66-pixel block for two title
        // lines, a gap of 2 and the subtitle.
        const QRectF text(4, picture.bottom() + 6, width() - 8, kTextHeight - 6);
        const double used = drawLines(p, QRectF(text.left(), text.top(), text.width(), 40), tile_.title, 2);
        QFont small = font();
        small.setPixelSize(12);
        p.setFont(small);
        p.setPen(role(this, &series::ColorScheme::onSurfaceVariant));
        drawLines(p, QRectF(text.left(), text.top() + used + 2, text.width(), 18), tile_.subtitle, 1);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // Every notebook tile, the shown one too, answers a long press; the shown one
        // ignores taps.
        if (onLongPress_) {
            pressAt_ = event->position();
            longPress_.start();
        }
        // Leaving pressed_ false is what makes the shown notebook ignore taps: it gets no
        // highlight and its release finds nothing to act on, while the timer started above still
        // runs.
        if (tile_.current)
            return;
        pressed_ = true;
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Moving too far cancels only the long press. The tile stays pressed, so a release still
        // inside it counts as a tap.
        if (longPress_.isActive() && QLineF(event->position(), pressAt_).length() > kLongPressSlop)
            longPress_.stop();
        QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Stopped before anything else, so a short press on the shown notebook, which returns
        // early below, cannot open the peek after the finger is up.
        longPress_.stop();
        if (!pressed_)
            return QWidget::mouseReleaseEvent(event);
        pressed_ = false;
        update();
        // A release outside the tile clears the highlight but chooses nothing, which lets the user
        // back out of a press.
        if (rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

public:
    // Set by buildVisibleTiles right after construction, for folder tiles only; the other kinds
    // never read it.
    QColor color_;

private:
    // A copy taken at construction. It is not refreshed in place; after a library change, rebuild
    // replaces the whole widget.
    SplitNotePicker::Tile tile_;
    std::function<void()> onTap_;
    std::function<void()> onLongPress_;
    // Null for create and folder tiles, and for a notebook tile until its delayed cover exists.
    QPointer<PageCover> cover_;
    QTimer longPress_;
    QPointF pressAt_;
    // Both the highlight and the permission to tap: the release acts only while this is set, and a
    // completed long press clears it.
    bool pressed_ = false;
};

// A row above the grid: an icon, a title and an optional line under it.
class PickerRow : public QWidget {
public:
    PickerRow(QString icon, QString title, QString detail, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), title_(std::move(title)), detail_(std::move(detail)),
          onTap_(std::move(onTap)) {
        setAccessibleName(title_);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(role(this, &series::ColorScheme::surfaceContainerHigh));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        const QColor ink = role(this, &series::ColorScheme::primary);
        // A 24-pixel square centred vertically: in the 56-pixel row that layOut gives, it spans 16
        // to 40.
        const QRectF icon(14, height() / 2.0 - 12, 24, 24);
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::NoBrush);
        // "chat" selects the speech bubble; any other icon name falls through to the globe.
        if (icon_ == QLatin1String("chat")) {
            QPainterPath bubble;
            bubble.addRoundedRect(icon.adjusted(1, 2, -1, -6), 6, 6);
            bubble.moveTo(icon.left() + 7, icon.bottom() - 6);
            bubble.lineTo(icon.left() + 5, icon.bottom() - 1);
            bubble.lineTo(icon.left() + 12, icon.bottom() - 6);
            p.drawPath(bubble);
        } else {
            p.drawEllipse(icon.adjusted(1, 1, -1, -1));
            p.drawEllipse(icon.adjusted(7, 1, -7, -1));
            p.drawLine(QPointF(icon.left() + 1, icon.center().y()), QPointF(icon.right() - 1, icon.center().y()));
        }
        QFont f = font();
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        p.setPen(role(this, &series::ColorScheme::onSurface));
        const double left = 52;
        // Without a detail the title is centred in the full height. With one, the title takes 6 to
        // 28 and the detail 28 to 48, which fits the 56-pixel row.
        if (detail_.isEmpty()) {
            p.drawText(QRectF(left, 0, width() - left - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
            return;
        }
        p.drawText(QRectF(left, 6, width() - left - 12, 22), Qt::AlignVCenter | Qt::AlignLeft, title_);
        f.setBold(false);
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(role(this, &series::ColorScheme::onSurfaceVariant));
        p.drawText(QRectF(left, 28, width() - left - 12, 20), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(detail_, Qt::ElideRight, width() - left - 12));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    QString icon_;
    QString title_;
    QString detail_;
    std::function<void()> onTap_;
};

}  // namespace

// Takes the fewest columns that keep a tile no wider than kMaxTileWidth. If the gap were 10 and
// the maximum 100, an inner width of 210 would give 220 / 110 = 2 columns of 100, and 211 would
// give 3. Subtracting 1e-9 keeps rounding noise in an exact fit from adding a column.
SplitPickerGrid SplitPickerGrid::compute(double width, double screenHeight) {
    SplitPickerGrid grid;
    const double inner = std::max(0.0, width - 2 * kGap);
    grid.columns = std::max(1, int(std::ceil((inner + kGap) / (kMaxTileWidth + kGap) - 1e-9)));
    const double tileWidth = std::max(0.0, (inner - kGap * (grid.columns - 1)) / grid.columns);
    // The ratio is width over height for the whole tile, text included. A tile 200 wide is about
    // 148 high on a short screen and 256 otherwise, leaving pictures of about 82 and 190.
    const double aspect = screenHeight < kShortScreen ? 1.35 : 0.78;
    grid.tile = QSizeF(tileWidth, tileWidth / aspect);
    return grid;
}

// Fills row by row from the left: with 3 columns, index 5 is row 1, column 2. columns is never
// below 1 after compute, so the division holds.
QRectF SplitPickerGrid::tileRect(int index) const {
    const int row = index / columns;
    const int column = index % columns;
    return QRectF(kGap + column * (tile.width() + kGap), kGap + row * (tile.height() + kGap), tile.width(),
                  tile.height());
}

double SplitPickerGrid::height(int count) const {
    // Rounds up so a part-filled row counts in full: 5 tiles in 2 columns give (5 + 1) / 2 = 3
    // rows. The height includes a gap above the first row and below the last.
    const int rows = (count + columns - 1) / columns;
    return rows == 0 ? 2 * kGap : kGap + rows * (tile.height() + kGap);
}

// Takes effect in a picker at its next rebuild, when computeTiles decides whether to offer the
// create tile; setting a hook does not refresh pickers already open.
void SplitNotePicker::setCreateNotebookHook(CreateNotebookHook hook) { createHook() = std::move(hook); }

bool SplitNotePicker::hasCreateNotebookHook() { return bool(createHook()); }

QFuture<std::optional<SplitNoteChoice>> SplitNotePicker::open(QWidget* opener, SplitNotePickerInputs inputs) {
    ToolBubbleOptions options;
    options.centered = true;
    options.maxWidth = 720;
    options.maxHeight = 660;
    options.solidSurface = true;
    options.tail = false;
    return showToolBubbleFor<SplitNoteChoice>(
        opener,
        answeringToolBubble<SplitNoteChoice>([inputs](auto answer, auto close, QWidget* parent) -> QWidget* {
            return new SplitNotePicker(inputs, answer, close, parent);
        }),
        options);
}

SplitNotePicker::SplitNotePicker(SplitNotePickerInputs inputs, std::function<void(SplitNoteChoice)> answer,
                                 std::function<void()> close, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), answer_(std::move(answer)), close_(std::move(close)) {
    setObjectName(QStringLiteral("split-note-picker"));
    // The coach and web rows depend only on the inputs, so they are made once here and survive
    // every rebuild; layOut gives no space to a row that was not made.
    if (inputs_.coachOpen)
        coachRow_ = new PickerRow(QStringLiteral("chat"), QStringLiteral("開いているSagebloom"), {},
                                  [this] {
                                      if (answer_)
                                          answer_(SplitNoteChoice{.kind = SplitNoteChoice::Kind::Coach});
                                  },
                                  this);
    if (inputs_.webAddress) {
        const QString address = *inputs_.webAddress;
        webRow_ = new PickerRow(QStringLiteral("globe"), QStringLiteral("開いているWebサイト"), address,
                                [this, address] {
                                    if (answer_)
                                        answer_(SplitNoteChoice{.kind = SplitNoteChoice::Kind::Web, .address = address});
                                },
                                this);
    }
    location_ = new QLabel(this);
    location_->setObjectName(QStringLiteral("split-picker-location"));
    QFont f = location_->font();
    f.setPixelSize(15);
    f.setBold(true);
    location_->setFont(f);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layOut sizes the grid itself from the tile count, so the scroll area must not stretch it to
    // the viewport.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    gridView_ = new QWidget;
    gridView_->setObjectName(QStringLiteral("split-picker-grid"));
    scroll_->setWidget(gridView_);
    // The card's own surface shows through (setWidget turns the fill on).
    gridView_->setAutoFillBackground(false);
    // Scrolling only adds missing tiles; it needs no new layout, since positions depend on the
    // index alone.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisibleTiles(); });
    if (inputs_.library)
        connect(inputs_.library.get(), &Library::changed, this, &SplitNotePicker::rebuild);
    rebuild();
}

SplitNotePicker::~SplitNotePicker() = default;

// An empty folder key stands for the top level, here and throughout the picker.
QString SplitNotePicker::location() const {
    if (folder_.isEmpty() || !inputs_.library)
        return QStringLiteral("すべてのノート");
    return inputs_.library->folderTitle(folder_);
}

void SplitNotePicker::openFolder(const QString& key) {
    folder_ = key;
    rebuild();
    // Reset after the rebuild, so that any tiles built by the resulting scroll signal belong to
    // the new folder. If the bar is already at 0 no signal comes, and layOut has built the top
    // rows.
    scroll_->verticalScrollBar()->setValue(0);
}

void SplitNotePicker::up() {
    if (folder_.isEmpty())
        return;
    openFolder(inputs_.library ? inputs_.library->parentOf(folder_) : QString());
}

QList<SplitNotePicker::Tile> SplitNotePicker::computeTiles() const {
    QList<Tile> tiles;
    if (createHook())
        tiles << Tile{.kind = Tile::Kind::Create,
                      .title = QStringLiteral("新規ノートを作成"),
                      .subtitle = QStringLiteral("作成して画面分割")};
    Library* library = inputs_.library.get();
    if (!library)
        return tiles;
    const QList<NotebookPtr> notes = library->orderedNotes();
    for (const QString& key : library->childrenOf(folder_)) {
        // Counts direct children only: 2 subfolders and 3 listed notes show as 5, whatever lies
        // deeper. Every child folder walks the whole notebook list once.
        int count = int(library->childrenOf(key).size());
        for (const NotebookPtr& note : library->notebooks())
            if (listed(note) && note->folder == key)
                ++count;
        tiles << Tile{.kind = Tile::Kind::Folder,
                      .folder = key,
                      .title = library->folderTitle(key),
                      .subtitle = QString::number(count) + QStringLiteral("項目"),
                      .hasItems = count > 0};
    }
    for (const NotebookPtr& note : notes) {
        // At the top level notes from all folders appear, beside the folder tiles; inside a folder
        // only those directly in it do.
        if (!listed(note) || (!folder_.isEmpty() && note->folder != folder_))
            continue;
        // Title and subtitle stay empty here. described fills them in when a tile is about to be
        // built, so a long list costs little until it is scrolled.
        tiles << Tile{.kind = Tile::Kind::Notebook, .notebook = note, .current = note->id() == inputs_.currentNotebookId};
    }
    return tiles;
}

SplitNotePicker::Tile SplitNotePicker::described(const Tile& tile) const {
    if (tile.kind != Tile::Kind::Notebook)
        return tile;
    // Works on a copy, leaving the stored record light. A note of 12 pages in a folder reads
    // "12ページ · " and the folder's title; the shown note reads only "表示中".
    Tile shown = tile;
    const NotebookPtr& note = tile.notebook;
    shown.title = note->title;
    shown.subtitle = QStringLiteral("表示中");
    if (!tile.current) {
        shown.subtitle = QString::number(note->pages.size()) + QStringLiteral("ページ");
        if (!note->folder.isEmpty() && inputs_.library)
            shown.subtitle += QStringLiteral(" · ") + inputs_.library->folderTitle(note->folder);
    }
    return shown;
}

QList<SplitNotePicker::Tile> SplitNotePicker::tiles() const {
    QList<Tile> shown;
    shown.reserve(tiles_.size());
    for (const Tile& tile : tiles_)
        shown << described(tile);
    return shown;
}

// The order matters: built_ is keyed by index into tiles_, so old widgets must be gone before
// layOut, or they would keep their slots and show the previous items.
void SplitNotePicker::rebuild() {
    tiles_ = computeTiles();
    for (const QPointer<QWidget>& tile : std::as_const(built_))
        delete tile.data();
    built_.clear();
    location_->setText(location());
    buildHeader();
    layOut();
}

void SplitNotePicker::buildHeader() {
    delete header_;
    QWidget* leading = nullptr;
    // The back button exists only inside a folder, which is why the header is made anew whenever
    // the folder changes.
    if (!folder_.isEmpty())
        leading = new GlassButton(new series::SeriesGlyph(QStringLiteral("chevron_left")),
                                  {.onPressed = [this] { up(); },
                                   .label = QStringLiteral("上のフォルダへ"),
                                   .destinationLabel = std::nullopt});
    QWidget* closer = NotesStandardSheetHeader::closeButton(QStringLiteral("閉じる"), [this] {
        if (close_)
            close_();
    });
    header_ = NotesStandardSheetHeader::withTitle(QStringLiteral("画面分割"), leading, closer, this);
    // Qt keeps a child hidden when it is added to a parent already on screen, so a header made by
    // a later rebuild needs this.
    header_->show();
}

// Stacks header, optional rows, location line and grid from the top. Each row takes 56 pixels plus
// a gap of 8, so with both rows present the location line starts 128 below the header.
void SplitNotePicker::layOut() {
    const int w = width();
    double y = 0;
    if (header_) {
        header_->setGeometry(0, 0, w, NotesStandardSheetHeader::kHeight);
        y = NotesStandardSheetHeader::kHeight;
    }
    for (QWidget* row : {coachRow_, webRow_}) {
        if (!row)
            continue;
        row->setGeometry(20, int(y), w - 40, 56);
        y += 64;
    }
    location_->setGeometry(20, int(y), w - 40, 28);
    y += 28;
    scroll_->setGeometry(0, int(y), w, std::max(0, height() - int(y)));
    const double screenHeight = series::SeriesMedia::of(this).size.height();
    // Uses the viewport width read after the scroll area is placed. It is set before the grid is
    // resized, as that can move the scroll bar and call buildVisibleTiles, which relies on grid_.
    // An unbounded screen height counts as 800.
    grid_ = SplitPickerGrid::compute(scroll_->viewport()->width(), std::isfinite(screenHeight) ? screenHeight : 800);
    gridView_->resize(scroll_->viewport()->width(), int(std::ceil(grid_.height(int(tiles_.size())))));
    // A new width can change the column count, so widgets already built move to the place their
    // index now has instead of being remade.
    for (auto it = built_.cbegin(); it != built_.cend(); ++it)
        if (it.value())
            it.value()->setGeometry(grid_.tileRect(it.key()).toAlignedRect());
    buildVisibleTiles();
}

void SplitNotePicker::buildVisibleTiles() {
    const int top = scroll_->verticalScrollBar()->value();
    // One screen ahead, so a slow scroll finds its tiles made.
    const QRectF visible(0, top, gridView_->width(), scroll_->viewport()->height() * 2.0);
    if (visible.height() <= 0 || grid_.tile.isEmpty())
        return;
    const double rowHeight = grid_.tile.height() + SplitPickerGrid::kGap;
    // With a gap of 10, rows of 200 and a viewport 500 high scrolled to 410, this builds row (410
    // - 10) / 200 = 2 through row (1410 - 10) / 200 = 7. The last row may be partly filled or
    // beyond the end, hence the limit by tile count.
    const int firstRow = std::max(0, int((visible.top() - SplitPickerGrid::kGap) / rowHeight));
    const int lastRow = int((visible.bottom() - SplitPickerGrid::kGap) / rowHeight);
    for (int index = firstRow * grid_.columns;
         index < std::min(int(tiles_.size()), (lastRow + 1) * grid_.columns); ++index) {
        // Tiles scrolled out of view are kept until the next rebuild, so scrolling back finds them
        // with their covers.
        if (built_.value(index))
            continue;
        const Tile tile = described(tiles_[index]);
        std::function<void()> longPress;
        if (tile.kind == Tile::Kind::Notebook)
            longPress = [this, index] { peek(index); };
        auto* widget = new PickerTile(tile, inputs_.library.get(), [this, index] { tap(index); },
                                      std::move(longPress), gridView_);
        if (tile.kind == Tile::Kind::Folder && inputs_.library)
            widget->color_ = QColor::fromRgba(inputs_.library->folderColor(tile.folder));
        widget->setGeometry(grid_.tileRect(index).toAlignedRect());
        widget->show();
        built_.insert(index, widget);
    }
}

// Null when the index has not been built yet, for example far below the visible rows.
QWidget* SplitNotePicker::tileWidget(int index) const { return built_.value(index).data(); }

void SplitNotePicker::tap(int index) {
    if (index < 0 || index >= tiles_.size())
        return;
    // A copy, because opening a folder replaces tiles_ while this call is still running.
    const Tile tile = tiles_[index];
    switch (tile.kind) {
    case Tile::Kind::Create:
        return create();
    case Tile::Kind::Folder:
        return openFolder(tile.folder);
    case Tile::Kind::Notebook:
        if (!tile.current && answer_)
            answer_(SplitNoteChoice{.kind = SplitNoteChoice::Kind::Split, .notebook = tile.notebook});
        return;
    }
}

std::function<void()> SplitNotePicker::peek(int index) {
    if (index < 0 || index >= tiles_.size() || tiles_[index].kind != Tile::Kind::Notebook)
        return {};
    const Tile tile = tiles_[index];
    const NotebookPtr notebook = tile.notebook;
    // The preview's callbacks may run after the picker has gone, so they hold a guarded pointer
    // and their own notebook pointer rather than the index.
    const QPointer<SplitNotePicker> self(this);
    // Opening a page, from the preview or by "ノートを開く", shows it in place of the
    // current note; "分割する" is off for the note already shown.
    auto openAt = [self, notebook](int page) {
        if (self && self->answer_)
            self->answer_(SplitNoteChoice{.kind = SplitNoteChoice::Kind::Open, .notebook = notebook, .page = page});
    };
    NotePeekOptions options;
    options.actionsBuilder = notePeekChoiceActions(
        [current = tile.current](int) {
            series::SeriesChoiceOption split;
            split.value = QStringLiteral("split");
            split.label = series::SeriesView::text(QStringLiteral("分割する"));
            split.icon = series::SeriesView::widget([] { return new NotesIcon(QStringLiteral("split-grid"), std::nullopt, false, 24); });
            split.enabled = !current;
            series::SeriesChoiceOption open;
            open.value = QStringLiteral("open");
            open.label = series::SeriesView::text(QStringLiteral("ノートを開く"));
            open.icon = series::SeriesView::glyph(QStringLiteral("edit_outlined"));
            return QList<series::SeriesChoiceOption>{split, open};
        },
        [self, notebook, openAt](int page, const QVariant& value) {
            if (!self || !self->answer_)
                return;
            // Split answers with the notebook alone and leaves the page at its default; opening
            // passes on the page the peek was showing.
            if (value.toString() == QLatin1String("split"))
                self->answer_(SplitNoteChoice{.kind = SplitNoteChoice::Kind::Split, .notebook = notebook});
            else
                openAt(page);
        });
    return showNotePeek(this, inputs_.library.get(), notebook, openAt, std::move(options));
}

void SplitNotePicker::create() {
    // The hook answers later, so creating_ makes further taps do nothing until the current request
    // is done. It is cleared below whatever the result, so a cancelled attempt can be repeated.
    if (creating_ || !createHook())
        return;
    creating_ = true;
    QPointer<SplitNotePicker> self(this);
    engine::whenDone(createHook()(this, inputs_.library, folder_), self, [self](QFuture<NotebookPtr> made) {
        self->creating_ = false;
        // Only a created notebook closes the picker; a folder made instead keeps it open.
        if (made.isFinished() && !made.isCanceled() && made.resultCount() > 0 && made.result() && self->answer_)
            self->answer_(SplitNoteChoice{.kind = SplitNoteChoice::Kind::Split, .notebook = made.result()});
    });
}

void SplitNotePicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void SplitNotePicker::showEvent(QShowEvent* event) {
    // Lays out again because the constructor's pass ran before the picker was shown, when its size
    // and the screen height it reads might not have been final.
    QWidget::showEvent(event);
    layOut();
}

}  // namespace notes
