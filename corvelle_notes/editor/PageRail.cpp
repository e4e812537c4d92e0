/*
 * Fills the editor's narrow column of page thumbnails and turns clicks, long presses and drags on
 * it into calls on the editor screen. Pages, flags and selection stay in the editor: refresh reads
 * them, updates the buttons, and compares a text made by look with the last one to decide whether
 * the grid needs new inputs. The grid then gets its tiles by page id from buildTile and reports
 * gestures through the callbacks handed to it. A change in the editor shows here after the next
 * refresh. The callbacks hold guarded pointers, as they can fire after the editor is gone.
 */
#include "editor/PageRail.h"

#include "editor/EditorScreenState.h"
#include "editor/EditorDocument.h"

#include "design/NotePeek.h"
#include "design/AnimatedPageGrid.h"
#include "design/GlassButton.h"
#include "design/NotesIcon.h"
#include "design/PageCover.h"
#include "model/PageFlags.h"

#include "corvelle_ui/Theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace notes {

namespace {

// A bookmark: a strip with a notch at its foot.
QPainterPath bookmarkPath(QRectF box) {
    // A 25 by 25 box gives a strip 14 wide and 19.5 high, centred in it. The tip of the notch lies
    // 0.26 of that height above the foot, here about 5.
    const double w = box.width() * 0.56;
    const double h = box.height() * 0.78;
    const QRectF r(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
    QPainterPath path;
    // Starting 2 to the right of the corner lets both top corners be rounded by curves that use
    // the corner itself as control point.
    path.moveTo(r.topLeft() + QPointF(2, 0));
    path.lineTo(r.topRight() - QPointF(2, 0));
    path.quadTo(r.topRight(), r.topRight() + QPointF(0, 2));
    path.lineTo(r.bottomRight());
    path.lineTo(QPointF(r.center().x(), r.bottom() - h * 0.26));
    path.lineTo(r.bottomLeft());
    path.lineTo(r.topLeft() + QPointF(0, 2));
    path.quadTo(r.topLeft(), r.topLeft() + QPointF(2, 0));
    path.closeSubpath();
    return path;
}

// The flag button of a tile: a bookmark of size 25, filled in the flag colour when the
// page is flagged, outlined in grey when not.
class FlagButton : public QAbstractButton {
public:
    FlagButton(bool flagged, QColor color, QWidget* parent) : QAbstractButton(parent), flagged_(flagged), color_(color) {
        setFixedSize(32, 36);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("ページに付箋を付ける"));
        setAccessibleName(toolTip());
    }
    bool flagged() const { return flagged_; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres the bookmark's box in the button, at (3.5, 5.5) for 32 by 36, so the area that
        // takes clicks is larger than the drawing.
        const QRectF box(QPointF(width() / 2.0 - 12.5, height() / 2.0 - 12.5), QSizeF(25, 25));
        const QPainterPath path = bookmarkPath(box);
        if (flagged_) {
            painter.fillPath(path, color_);
        } else {
            painter.setPen(QPen(color_, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(path);
        }
    }

private:
    bool flagged_;
    QColor color_;
};

// The selection mark: a checked or empty circle of size 22 with a soft white halo.
class SelectionMark : public QWidget {
public:
    SelectionMark(bool checked, QColor color, QWidget* parent) : QWidget(parent), checked_(checked), color_(color) {
        setFixedSize(26, 26);
        // Clicks pass through the mark to the tile beneath it, so the mark does not cut a dead
        // spot into the thumbnail.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool checked() const { return checked_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(2, 2, 22, 22);
        // Four translucent strokes, 4 down to 1 wide, lie on the same ring, so the white is
        // densest at the ring and fades outwards. The widest reaches 12 from the centre at (13,
        // 13), which still fits the 26 pixel widget.
        for (int i = 4; i >= 1; --i) {
            painter.setPen(QPen(QColor(255, 255, 255, 40), i * 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
        if (checked_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color_);
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
            QPainterPath tick;
            tick.moveTo(circle.left() + 6.5, circle.center().y());
            tick.lineTo(circle.left() + 10, circle.center().y() + 3.5);
            tick.lineTo(circle.right() - 6, circle.center().y() - 4);
            painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        } else {
            painter.setPen(QPen(color_, 2));
            painter.setBrush(QColor(255, 255, 255, 150));
            // The inset of 2 leaves a radius of 9, and half of the 2 wide pen brings the outer
            // edge to 10, the same as the checked disc, so the mark keeps its size when toggled.
            painter.drawEllipse(circle.adjusted(2, 2, -2, -2));
        }
    }

private:
    bool checked_;
    QColor color_;
};

// One tile's content: the marked background, the thumbnail with its flag button or
// selection mark, and the label.
class RailTile : public QWidget {
public:
    // Flag, selection and page size are read once, here, so a change in them needs a new tile. The
    // index must lie within the notebook's pages; buildTile makes sure of that.
    RailTile(EditorScreenState* editor, const NotebookPtr& notebook, int index, bool marked, bool selecting,
             bool selected, double labelHeight, QWidget* parent = nullptr)
        : QWidget(parent), marked_(marked), labelHeight_(labelHeight) {
        const NotePagePtr& page = notebook->pages[index];
        // Width over height, or 1 for a page without a height, which avoids a division by zero.
        // The ratios that refresh gives the grid follow the same rule, so keep the two alike.
        ratio_ = page->height > 0 ? page->width / page->height : 1.0;
        setObjectName(QStringLiteral("page-selection-") + page->id);
        const series::ColorScheme& scheme = series::Theme::of(editor).colorScheme;
        // A container colour of 0 counts as unset, and the plain secondary colour takes its place.
        markColor_ = QColor::fromRgba(scheme.secondaryContainer ? scheme.secondaryContainer : scheme.secondary);
        cover_ = new PageCover(notebook, nullptr, false, index, this);
        cover_->setObjectName(QStringLiteral("rail-preview-") + page->id);
        // A tile gets either the flag button or the selection mark. While pages are being
        // selected, that corner therefore no longer opens the flag choice.
        if (!selecting) {
            const QColor color = page->bookmark
                                     ? QColor::fromRgba(quint32(page->bookmarkColor.value_or(NotePage::kDefaultFlagColor)))
                                     : QColor::fromRgba(PageRail::kUnflaggedColor);
            auto* flag = new FlagButton(page->bookmark, color, this);
            flag->setObjectName(QStringLiteral("page-flag-") + page->id);
            flag_ = flag;
            QPointer<EditorScreenState> guard(editor);
            const QString id = page->id;
            // The page is looked up by id at the time of the click, because pages may have been
            // moved or removed since the tile was built and its index may be stale. If the id is
            // gone, nothing happens.
            connect(flag, &QAbstractButton::clicked, this, [guard, flag, id] {
                if (!guard)
                    return;
                const NotebookPtr notebook = guard->note();
                for (qsizetype i = 0; i < notebook->pages.size(); ++i)
                    if (notebook->pages[i]->id == id)
                        return void(guard->choosePageFlag(flag, int(i)));
            });
        } else {
            mark_ = new SelectionMark(selected, QColor::fromRgba(scheme.primary), this);
            mark_->setObjectName(QStringLiteral("page-selection-mark-") + page->id);
        }
        label_ = new QLabel(PageRail::tileLabel(index, page->bookmark), this);
        label_->setObjectName(QStringLiteral("page-number-") + page->id);
        label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont font = label_->font();
        // Size and weight must match those in PageRail::labelHeight, which measures the line that
        // this label is given.
        font.setPixelSize(11);
        font.setWeight(QFont::Medium);
        label_->setFont(font);
        QPalette palette = label_->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(scheme.onSurface ? scheme.onSurface : 0xFF1B1B1B));
        label_->setPalette(palette);
    }

protected:
    // Places the children by hand. At a width of 128 the thumbnail is 116 wide, and a ratio of
    // 0.75 makes it about 154.7 high; the flag button then sits at x = 90 and the label starts 6
    // below the thumbnail.
    void resizeEvent(QResizeEvent*) override {
        const double picture = std::max(width() - 12.0, 1.0);
        const QRectF thumb(6, 6, picture, picture / ratio_);
        cover_->setGeometry(thumb.toRect());
        if (flag_)
            flag_->move(int(thumb.right() - flag_->width()), int(thumb.top()));
        // The circle starts 2 inside the mark's widget and is 22 wide, so its right edge is at 24.
        // The 24 and the 2 thus put the circle itself, not the widget, 3 in from the thumbnail's
        // right and top edges.
        if (mark_)
            mark_->move(int(thumb.right() - 3 - 24), int(thumb.top() + 3 - 2));
        label_->setGeometry(QRectF(0, thumb.bottom() + 6, width(), labelHeight_ + 2).toRect());
    }
    void paintEvent(QPaintEvent*) override {
        if (!marked_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(markColor_);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    bool marked_;
    double labelHeight_;
    double ratio_ = 1;
    QColor markColor_;
    PageCover* cover_ = nullptr;
    // Either flag_ or mark_ is set and the other stays null, so resizeEvent tests both.
    QWidget* flag_ = nullptr;
    QWidget* mark_ = nullptr;
    QLabel* label_ = nullptr;
};

QPushButton* textButton(const QString& text, const QString& key, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// Siblings made later lie on top, so the grid is made first and the buttons stay above it. The
// selection toolbar and the empty text are left for refresh to make when needed.
PageRail::PageRail(EditorScreenState* editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("page-rail-content"));
    grid_ = new AnimatedPageGrid(this);
    grid_->setObjectName(QStringLiteral("page-rail-grid"));
    editor->chromeState().setRailGridKey(grid_);

    filter_ = textButton(QStringLiteral("絞り込み"), QStringLiteral("page-flag-filter"), this);
    filter_->setMinimumHeight(36);

    add_ = new GlassButton(new NotesIcon(QStringLiteral("page-add")), GlassButtonOptions{}, this);
    add_->setObjectName(QStringLiteral("page-rail-add"));

    QPointer<EditorScreenState> guard(editor);
    // Calls the same editor method as a tile's flag button, but without a page index.
    connect(filter_, &QPushButton::clicked, this, [guard, this] {
        if (guard)
            guard->choosePageFlag(filter_);
    });
    // This first call always fills the grid: look_ is still empty, while look puts separators into
    // its text even for a notebook without pages.
    refresh();
}

PageRail::~PageRail() = default;

// The text shown while the filter leaves no page, made the first time it is.
QLabel* PageRail::makeEmpty() {
    if (empty_)
        return empty_;
    empty_ = new QLabel(EditorScreenState::kRailEmptyFilter, this);
    empty_->setObjectName(QStringLiteral("page-rail-empty"));
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignCenter);
    // Hidden explicitly, as Qt would otherwise show the label along with the rail; refresh decides
    // when it appears.
    empty_->hide();
    // Above the grid, beneath the selection toolbar, the filter and the add button.
    empty_->stackUnder(toolbar_ ? toolbar_ : static_cast<QWidget*>(filter_));
    return empty_;
}

// The selection's count, close and actions, made the first time pages are selected.
QWidget* PageRail::makeToolbar() {
    if (toolbar_)
        return toolbar_;
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("page-selection-toolbar"));
    auto* column = new QVBoxLayout(toolbar_);
    column->setContentsMargins(8, 6, 8, 8);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    count_ = new QLabel(toolbar_);
    count_->setObjectName(QStringLiteral("page-selection-count"));
    count_->setAlignment(Qt::AlignCenter);
    QFont countFont = count_->font();
    countFont.setPixelSize(13);
    countFont.setWeight(QFont::DemiBold);
    count_->setFont(countFont);
    close_ = textButton(QStringLiteral("✕"), QStringLiteral("page-selection-close"), toolbar_);
    close_->setFixedSize(32, 36);
    close_->setToolTip(QStringLiteral("ページ選択を解除"));
    row->addWidget(count_, 1);
    row->addWidget(close_);
    column->addLayout(row);
    action_ = new QPushButton(QStringLiteral("操作  ▾"), toolbar_);
    action_->setObjectName(QStringLiteral("page-selection-action"));
    action_->setToolTip(QStringLiteral("選択したページの操作"));
    action_->setMinimumHeight(44);
    action_->setCursor(Qt::PointingHandCursor);
    action_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 22px;"
                                          " padding: 0 8px; background: transparent; color: palette(window-text); }"
                                          " QPushButton:disabled { color: palette(mid); }"));
    column->addWidget(action_);
    // Registered here and not in the constructor, because the button does not exist until pages
    // are first selected.
    editor_->chromeState().setRailSelectionActionKey(action_);
    toolbar_->hide();
    // Beneath the filter and the add button, as made with them.
    toolbar_->stackUnder(filter_);

    QPointer<EditorScreenState> guard(editor_);
    // Busy is tested at the click as well as in refresh, since the editor may have become busy
    // after the button was last enabled.
    connect(close_, &QPushButton::clicked, this, [guard] {
        if (guard && !guard->busy())
            guard->setState([&] { guard->chromeState().clearRailSelection(); });
    });
    connect(action_, &QPushButton::clicked, this, [guard] {
        if (guard && !guard->busy())
            guard->pageSelectionMenu();
    });
    return toolbar_;
}

// Measures a three-digit number with the flag sign, in the font of the tile labels. The result
// goes both to the grid and to each tile, so the room reserved and the room used agree. Without a
// context widget the default font is the base.
double PageRail::labelHeight(const QWidget* context) {
    QFont font = context ? context->font() : QFont();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return QFontMetricsF(font).boundingRect(QStringLiteral("200  ◆")).height();
}

// The index counts from 0 and the label from 1: index 0 gives "1", and a flagged page at index 4
// gives "5  ◆".
QString PageRail::tileLabel(int index, bool flagged) {
    return QString::number(index + 1) + (flagged ? QStringLiteral("  ◆") : QString());
}

// Builds the text that refresh compares to tell whether the grid is out of date. With page index
// 2, not busy, no filter, no drag callback and no selection it begins "2|--2|0||", and an
// unflagged page p1 of 768 by 1024 adds "p1 768x1024;". Anything new that a tile or a grid input
// depends on must be added here, or the grid keeps its old tiles when it changes. The editor must
// exist, which refresh checks first.
QString PageRail::look() const {
    const EditorScreenState* editor = editor_;
    const NotebookPtr notebook = editor->note();
    QString look;
    look.reserve(int(notebook->pages.size()) * 24 + 64);
    look += QString::number(editor->document().index()) + QLatin1Char('|') + (editor->busy() ? u'b' : u'-') +
            QString::number(editor->chromeState().pageFlagFilter().value_or(-2)) + QLatin1Char('|') +
            QString::number(qsizetype(editor->screen().onPageDragged ? 1 : 0)) + QLatin1Char('|');
    // Sorted so that the same selection gives the same text whatever order its ids come in.
    QStringList selection(editor->chromeState().railSelection().begin(), editor->chromeState().railSelection().end());
    selection.sort();
    look += selection.join(QLatin1Char(',')) + QLatin1Char('|');
    for (const NotePagePtr& page : notebook->pages) {
        look += page->id;
        look += QLatin1Char(page->bookmark ? '*' : ' ');
        if (page->bookmark)
            look += QString::number(page->bookmarkColor.value_or(NotePage::kDefaultFlagColor), 16);
        look += QString::number(page->width) + QLatin1Char('x') + QString::number(page->height) + QLatin1Char(';');
    }
    return look;
}

// Called by the grid with a page id, possibly after the page has gone; an unknown id gets a blank
// widget, so the grid still receives one.
QWidget* PageRail::buildTile(const QString& id) {
    EditorScreenState* editor = editor_;
    const NotebookPtr notebook = editor->note();
    int index = -1;
    for (qsizetype i = 0; i < notebook->pages.size(); ++i)
        if (notebook->pages[i]->id == id) {
            index = int(i);
            break;
        }
    if (index < 0)
        return new QWidget;
    const bool selecting = !editor->chromeState().railSelection().isEmpty();
    const bool selected = editor->chromeState().railSelection().contains(id);
    // The background marks the selected pages while there is a selection, and the current page
    // otherwise.
    const bool marked = selecting ? selected : index == editor->document().index();
    return new RailTile(editor, notebook, index, marked, selecting, selected, labelHeight(this));
}

// Can be called after any change in the editor. Buttons, toolbar and placement are brought up to
// date on every call, while the grid gets new inputs only when the look differs.
void PageRail::refresh() {
    EditorScreenState* editor = editor_;
    if (!editor)
        return;
    const bool busy = editor->busy();
    const bool selecting = !editor->chromeState().railSelection().isEmpty();
    if (selecting)
        makeToolbar();
    // Once made, the toolbar is kept, so this also runs after the selection has ended and then
    // hides it.
    if (toolbar_) {
        close_->setEnabled(!busy);
        action_->setEnabled(!busy);
        count_->setText(QString::number(editor->chromeState().railSelection().size()) + QStringLiteral("ページ"));
        toolbar_->setVisible(selecting);
    }
    QFont filterFont = filter_->font();
    filterFont.setWeight(editor->chromeState().pageFlagFilter() ? QFont::Bold : QFont::Normal);
    filter_->setFont(filterFont);
    // The button's options are replaced when the busy state has changed, or when having a press
    // handler disagrees with it: a handler while busy, or none while idle. While busy the new
    // options carry no handler.
    if (addEnabled_ != !busy || !add_->options().onPressed == !busy) {
        addEnabled_ = !busy;
        GlassButtonOptions options;
        options.label = QStringLiteral("ページを追加");
        options.size = 42;
        QPointer<EditorScreenState> guard(editor);
        if (!busy)
            options.onPressed = [guard] {
                if (guard && !guard->busy())
                    guard->document().addPage();
            };
        add_->setOptions(options);
    }

    const QString look = this->look();
    if (look != look_) {
        look_ = look;
        const QStringList listed = editor->railListedIds();
        if (listed.isEmpty())
            makeEmpty();
        // The text exists only once a filter has left the list empty; from then on it and the grid
        // take turns being visible.
        if (empty_)
            empty_->setVisible(listed.isEmpty());
        grid_->setVisible(!listed.isEmpty());
        AnimatedPageGridInputs inputs;
        inputs.ids = listed;
        for (const NotePagePtr& page : editor->note()->pages)
            inputs.ratios.insert(page->id, page->height > 0 ? page->width / page->height : 1.0);
        // With kWidth at 128 the division gives 1, so the rail has one column; a second would need
        // a width of 240.
        inputs.columns = std::clamp(int(kWidth / 120), 1, 3);
        inputs.labelHeight = labelHeight(this);
        QPointer<PageRail> self(this);
        QPointer<EditorScreenState> guard(editor);
        // The grid's callbacks hold QPointers, so one that fires after the rail or the editor is
        // destroyed finds null instead of a dangling pointer.
        inputs.tileBuilder = [self](const QString& id) -> QWidget* { return self ? self->buildTile(id) : new QWidget; };
        inputs.reorder = [guard](const QStringList& order) {
            if (guard)
                guard->reorderRailPages(order);
        };
        inputs.tap = [guard](const QString& id, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
            if (guard)
                guard->railTileTap(id, button, modifiers);
        };
        // A long press peeks at the page alone; a tap on the peek turns to it.
        inputs.peek = [self, guard](const QString& id) -> std::function<void()> {
            // An empty function tells the grid that no peek was opened: the rail or editor is
            // gone, the editor is busy, or its pointer router already has a contact. A page that
            // is no longer in the notebook ends the same way below.
            if (!self || !guard || guard->busy() || guard->pointerRouter().contactPointer())
                return {};
            const NotebookPtr note = guard->note();
            int index = -1;
            for (qsizetype i = 0; note && i < note->pages.size() && index < 0; ++i)
                if (note->pages[i]->id == id)
                    index = int(i);
            if (index < 0)
                return {};
            return showNotePeek(self, guard->screen().library, guard->note(),
                                [guard](int page) {
                                    if (guard)
                                        guard->changePage(page);
                                },
                                {.pageIndex = index, .showActions = false, .swipePages = false});
        };
        // The look records whether this callback is set, so setting or clearing it later leads to
        // new inputs at the next refresh.
        if (editor->screen().onPageDragged) {
            inputs.dragMove = [guard](const QString& id, QPointF global) {
                if (!guard || !guard->screen().onPageDragged || !guard->chromeState().railGridKey())
                    return;
                QWidget* grid = guard->chromeState().railGridKey();
                const QPointF local = grid->mapFromGlobal(global);
                // One side edge counts as outside already, so a drag can leave there without
                // passing the grid's bounds: the left edge for a left writing hand, the right edge
                // otherwise. In a grid 128 wide, x = 127 is outside for the right hand and x = 126
                // inside.
                const bool inside = QRectF(grid->rect()).contains(local) &&
                                    (guard->leftWritingHand() ? local.x() > 1 : local.x() < grid->width() - 1);
                // While the pointer is over the grid the callback gets no position; outside it
                // gets the global one.
                guard->screen().onPageDragged(id, inside ? std::nullopt : std::optional<QPointF>(global));
            };
        }
        if (editor->screen().onPageDropped)
            inputs.dragEnd = [guard](const QString& id) {
                if (guard && guard->screen().onPageDropped)
                    guard->screen().onPageDropped(id);
            };
        grid_->setInputs(std::move(inputs));
        ++gridUpdates_;
    }
    // Needed even when the grid was left alone, because the toolbar may have appeared or gone and
    // the space above it changes.
    placeChildren();
}

// Stacks the controls from the foot upwards and leaves the rest to the grid. In a rail 600 high
// with an add button 42 high, the button starts at 550, the filter at 510, and the grid is 510
// high; a visible toolbar 98 high would start at 412 and cut the grid to 412.
void PageRail::placeChildren() {
    const int w = width();
    int bottom = height() - 8;
    const QSize addSize = add_->sizeHint();
    add_->setGeometry((w - addSize.width()) / 2, bottom - addSize.height(), addSize.width(), addSize.height());
    bottom -= addSize.height() + 4;
    filter_->setGeometry(8, bottom - 36, w - 16, 36);
    bottom -= 36;
    if (toolbar_ && toolbar_->isVisible()) {
        const int h = toolbar_->sizeHint().height();
        toolbar_->setGeometry(0, bottom - h, w, h);
        bottom -= h;
    }
    // A rail too short for its controls leaves a negative rest, which is taken as 0.
    grid_->setGeometry(0, 0, w, std::max(bottom, 0));
    if (empty_)
        empty_->setGeometry(12, 12, std::max(w - 24, 0), std::max(bottom - 24, 0));
}

void PageRail::resizeEvent(QResizeEvent*) { placeChildren(); }

// The rail draws nothing of its own, so what lies behind it shows between the children.
void PageRail::paintEvent(QPaintEvent*) {}

}  // namespace notes
