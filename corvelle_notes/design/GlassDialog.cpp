/*
 * Two dialog hosts are built here: GlassDialog assembles a header, body and actions from its
 * options, while AdaptiveShell frames a child that brings its own layout. Both work out a
 * placement from the form sheet scope and the phone test when they are polished or resized,
 * rebuild their inner widgets when that placement changes, and otherwise only move what exists.
 * The supplied widgets carry over from one structure to the next. Shadows and flat fills are
 * painted by the host around or beneath its card. A press and release outside the card both end in
 * barrierTap, which asks the route's navigator to pop.
 */
#include "design/GlassDialog.h"

#include "design/GroupedSettingsStyle.h"
#include "design/NotesCardSurface.h"
#include "design/NotesCardTheme.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFlowHeader.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesSettingsFlowScope.h"
#include "design/NotesSheetTitle.h"
#include "design/NotesStandardSheetHeader.h"

#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesDialogActions.h"
#include "corvelle_ui/controls/SeriesSheetHeader.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/routes/SeriesSheetDrag.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace notes {

using series::SeriesMedia;

namespace {

// A scroll area that shows its content on the dialog's own background and asks for the
// content's whole height (QScrollArea caps its hint at a few dozen lines).
class DialogScroll : public QScrollArea {
public:
    // The frame, the scroll area and the viewport all give up their own fill, so whatever the card
    // or the dialog paints stays visible behind the content.
    explicit DialogScroll(QWidget* content) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setBackgroundRole(QPalette::NoRole);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        // The content keeps at least its own height and scrolls, as in an unbounded column.
        content->setSizePolicy(content->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        setWidget(content);
        // This has to follow setWidget, because QScrollArea turns autoFillBackground on for the
        // widget it is given.
        content->setAutoFillBackground(false);
    }
    QSize sizeHint() const override {
        const QWidget* content = widget();
        return content ? content->sizeHint() : QSize();
    }
    // A zero minimum lets the layout take missing height from the scroller instead of from the
    // header and the actions beside it.
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    // Passes on the content's height for a width, so that wrapped text counts at its real height
    // when cardRect asks the card's layout for totalHeightForWidth.
    int heightForWidth(int width) const override {
        return widget() && widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : sizeHint().height();
    }
};

// The header row of a dialog outside a sheet with a leading control: 72 high, 8 of side
// padding, the title centred with 48 of padding each side, the controls at the edges.
class DialogHeaderRow : public QWidget {
public:
    // Either control may be null, and an empty title creates no label. Parenting a control here
    // takes it from the dialog only until releaseGivenWidgets claims it back before the next
    // rebuild.
    DialogHeaderRow(const QString& title, QWidget* leading, QWidget* trailing) : leading_(leading), trailing_(trailing) {
        if (!title.isEmpty()) {
            title_ = notesSheetTitle(title);
            title_->setParent(this);
        }
        for (QWidget* control : {leading, trailing}) {
            if (control) {
                control->setParent(this);
                control->show();
            }
        }
        setFixedHeight(GlassDialog::kHeaderRowHeight);
    }
    QSize sizeHint() const override { return QSize(2 * (8 + 48), GlassDialog::kHeaderRowHeight); }

protected:
    // Places the parts by hand, without a layout, so the title stays centred whatever the controls
    // measure. In a row 400 wide the title gets x 56 to 344, which is 288 wide, with or without
    // controls.
    void resizeEvent(QResizeEvent*) override {
        const QRect row = rect().adjusted(8, 0, -8, 0);
        if (title_)
            title_->setGeometry(row.adjusted(48, 0, -48, 0));
        if (leading_) {
            const QSize size = leading_->sizeHint();
            // QRect::center rounds down, hence the added 1. In the 72 high row the centre is 35,
            // so a control 40 high starts at 35 - 20 + 1 = 16 and leaves 16 below.
            leading_->setGeometry(QRect(QPoint(row.left(), row.center().y() - size.height() / 2 + 1), size));
        }
        if (trailing_) {
            const QSize size = trailing_->sizeHint();
            // QRect::right is the last pixel inside, so adding 1 gives the true edge. At a width
            // of 400 that edge is 392, and a control 40 wide starts at 352.
            trailing_->setGeometry(
                QRect(QPoint(row.right() + 1 - size.width(), row.center().y() - size.height() / 2 + 1), size));
        }
    }

private:
    QPointer<QWidget> title_;
    QPointer<QWidget> leading_;
    QPointer<QWidget> trailing_;
};

// The content inside the padding, without its top inset; centred in the available height
// when asked.
QWidget* padded(QWidget* content, const QMarginsF& padding, bool centred) {
    // The box has no parent yet; the layout or scroller that receives it takes ownership. The top
    // margin stays 0, so with the default padding of 22 the content has 22 at the left, right and
    // bottom only.
    auto box = new QWidget;
    auto column = new QVBoxLayout(box);
    column->setContentsMargins(qRound(padding.left()), 0, qRound(padding.right()), qRound(padding.bottom()));
    column->setSpacing(0);
    if (centred)
        column->addStretch(1);
    // Null content is allowed and leaves an empty box. The content needs its own show because it
    // was hidden explicitly, and Qt does not undo that when the parent is shown.
    if (content) {
        column->addWidget(content);
        content->show();
    }
    if (centred)
        column->addStretch(1);
    return box;
}

// The pixels wholly inside a rounded rect over `rect`, for masking content whose frame
// paints the anti-aliased edge beneath.
QRegion roundedMask(const QRect& rect, qreal radius) {
    QPainterPath inside;
    // The rectangle and the radius shrink by the same half pixel, which keeps the corner centres
    // in place: with radius 16 the centre is at 16, and 0.5 + 15.5 is 16 as well.
    inside.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    return QRegion(inside.toFillPolygon().toPolygon());
}

// The card: the column of the dialog; a flat card is masked to its rounded shape (its
// frame paints the anti-aliased edge beneath).
class DialogCard : public QWidget {
public:
    DialogCard() { setObjectName(QStringLiteral("glass-dialog-card")); }
    // A radius of 0 or less removes the mask. The radius is kept because the mask is in the card's
    // own pixels and must be made anew on each resize.
    void setRoundedMask(qreal radius) {
        maskRadius_ = radius;
        updateMask();
    }
    QWidget* overlay = nullptr;  // a pinned header over the top of the card's scroller
    QWidget* background = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        updateMask();
        // The background is not in the card's layout, so it has to be sized here to stay behind
        // everything the layout holds.
        if (background)
            background->setGeometry(rect());
    }

private:
    void updateMask() {
        if (maskRadius_ <= 0) {
            clearMask();
            return;
        }
        setMask(roundedMask(rect(), maskRadius_));
    }
    qreal maskRadius_ = 0;
};

// Keeps a pinned header on top of a scroll area's viewport at its full width; the
// content below starts under a spacer of the header's height.
// Holds one widget on the form sheet's colour.
class SheetColoredBand : public QWidget {
public:
    explicit SheetColoredBand(QWidget* child) {
        auto layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), notesFormSheetColor(this));
    }
};

// The header is a child of the viewport rather than of the scrolled page, so it stays put while
// the page moves. The event filter refits it to each new viewport size, and the spacer on the page
// takes the same height so that the content starts below it.
class PinnedHeader : public QObject {
public:
    // The scroll area owns this object, so it needs no other owner and goes away with the scroller
    // in the next rebuild.
    PinnedHeader(QScrollArea* scroll, QWidget* header, QWidget* spacer)
        : QObject(scroll), scroll_(scroll), header_(header), spacer_(spacer) {
        header->setParent(scroll->viewport());
        header->show();
        header->raise();
        scroll->viewport()->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            place();
        else if (event->type() == QEvent::ChildAdded && header_)
            header_->raise();
        // The filter only watches; returning false lets the viewport handle the event as usual.
        return false;
    }

private:
    void place() {
        if (!header_ || !scroll_)
            return;
        const int width = scroll_->viewport()->width();
        // The height depends on the width when the header wraps, so it is asked for at the current
        // viewport width.
        const int height = header_->hasHeightForWidth() ? header_->heightForWidth(width) : header_->sizeHint().height();
        header_->setGeometry(0, 0, width, height);
        // The comparison avoids another layout pass of the page when the height has not changed.
        if (spacer_ && spacer_->height() != height)
            spacer_->setFixedHeight(height);
    }
    QPointer<QScrollArea> scroll_;
    QPointer<QWidget> header_;
    QPointer<QWidget> spacer_;
};

// The press outside a dialog's card: the barrier of the route, when it dismisses.
void barrierTap(QWidget* dialog) {
    // Nothing happens without a route, when the route's barrier does not dismiss, or when the
    // route is not the current one, so a dialog covered by another route is not popped.
    series::SeriesRoute* route = series::SeriesRoute::of(dialog);
    if (!route || !route->settings().barrierDismissible || !route->isCurrent())
        return;
    if (series::SeriesNavigator* navigator = route->navigator())
        navigator->popRoute(route);
}

}  // namespace

// GlassDialog --------------------------------------------------------------------------------

GlassDialog::GlassDialog(GlassDialogOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("glass-dialog"));
    // The plain widget handed to the theme is the stage: rebuild puts the canvas and the card on
    // theme_->child(), and paintEvent looks up its colours from there.
    theme_ = new NotesCardTheme(new QWidget, std::nullopt, this);
    // Parenting the widgets at once means they are deleted with the dialog even if it is never
    // shown. They stay hidden until a build places them.
    for (QWidget* given : {options_.content, options_.leading, options_.trailing, options_.headerAccessory}) {
        if (given) {
            given->setParent(this);
            given->hide();
        }
    }
    // Unlike the widgets above, the actions are used without a null check, so the list must not
    // hold null entries.
    for (QWidget* action : options_.actions) {
        action->setParent(this);
        action->hide();
    }
}

GlassDialog::~GlassDialog() = default;

double GlassDialog::floatingMaxHeight(double windowHeight, double keyboardInset, double viewPaddingVertical,
                                      double maxHeight) {
    // A window 800 high with a 300 keyboard and 40 of view padding leaves 800 - 300 - 40 - 32 =
    // 428.
    double height = windowHeight - keyboardInset - viewPaddingVertical - 32;
    // Subtracting infinity from infinity gives NaN, which would pass through both min and max
    // below because comparisons with NaN are false.
    if (std::isnan(height))
        height = maxHeight;
    height = std::min(height, maxHeight);
    // The floor is applied last, so it wins over a smaller maxHeight: a window of 200 with a
    // keyboard of 150 leaves 18 and yields 80.
    return std::max(height, kMinFloatingHeight);
}

// Reads the surroundings without changing anything, so callers can compare the result with
// placement_ to see whether a rebuild is due. Each field takes part in that comparison, so
// crossing the 500 height rebuilds even if nothing else changed.
GlassDialog::Placement GlassDialog::decide() const {
    Placement placement;
    placement.inSheet = NotesFormSheetScope::of(this);
    placement.phone = notesPhone(this);
    // On a phone a form sheet implies full screen even without fullScreenOnPhone; a wide window
    // never gets it.
    placement.fullScreen = placement.phone && (options_.fullScreenOnPhone || placement.inSheet);
    placement.inFlow = NotesSettingsFlowScope::inside(this);
    // The comparison is strict: a window exactly 500 high is not short.
    placement.shortWindow = SeriesMedia::of(this).size.height() < kShortWindow;
    return placement;
}

qreal GlassDialog::cornerRadius() const { return placement_.fullScreen ? 0 : kRadius; }

bool GlassDialog::hasShadow() const { return !placement_.fullScreen; }

void GlassDialog::releaseGivenWidgets() {
    // The given widgets outlive the structure that is rebuilt around them.
    for (QWidget* given : {options_.content, options_.leading, options_.trailing, options_.headerAccessory}) {
        if (given) {
            given->hide();
            given->setParent(this);
        }
    }
    for (QWidget* action : options_.actions) {
        action->hide();
        action->setParent(this);
    }
}

// Tears down the current structure and builds one for the present surroundings. Everything under
// the old card except the supplied widgets is deleted, so pointers obtained from card(), header()
// or body() do not survive it.
void GlassDialog::rebuild() {
    // A new window size or keyboard inset may change what the dialog is.
    series::ScopeValueBase* media = series::SeriesScope<SeriesMedia>::find(this);
    // The dialog may now sit under a different media scope, so the old source is disconnected
    // first and its changes no longer reach this dialog.
    if (media != mediaSource_) {
        if (mediaSource_)
            disconnect(mediaSource_, nullptr, this, nullptr);
        mediaSource_ = media;
        if (media)
            connect(media, &series::ScopeValueBase::changed, this, [this] { mediaChanged(); });
    }
    placement_ = decide();
    // This must come before the deletes: a QWidget deletes its children, so supplied widgets still
    // inside the old card would be destroyed with it while options_ kept pointing at them.
    releaseGivenWidgets();
    delete card_;
    delete canvas_;
    canvas_ = nullptr;
    header_ = nullptr;
    body_ = nullptr;
    actionsArea_ = nullptr;
    scroll_ = nullptr;
    columnScrolls_ = false;

    QWidget* stage = theme_->child();
    if (placement_.fullScreen && placement_.phone && !placement_.inSheet && !placement_.inFlow) {
        // The full-screen glass behind a phone dialog outside sheets.
        canvas_ = new NotesCardSurface(0, false, stage);
        canvas_->show();
    }
    auto card = new DialogCard;
    card->setParent(stage);
    card_ = card;
    // A flat card gets no glass surface; paintEvent fills its shape instead, and the mask below
    // keeps its children inside the rounded corners.
    const bool flat = options_.plainBackground || placement_.inSheet;
    if (!placement_.fullScreen && !flat) {
        card->background = new NotesCardSurface(kRadius, false, card);
        card->background->show();
    }
    card->setRoundedMask(!placement_.fullScreen && flat ? kRadius : 0);

    if (placement_.inSheet && options_.sheetScroll)
        buildSheetPage();
    else
        buildColumn();
    // The builders have added their widgets to the card by now, and the glass has to lie under all
    // of them.
    if (card->background)
        card->background->lower();
    // A widget added to a parent that is already visible stays hidden until it is shown, which is
    // the case for each rebuild after the dialog has appeared.
    card_->show();
    built_ = true;
    placeCard();
    update();
    // The sheet's scroll fraction follows the new direct scroller.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto surface = qobject_cast<series::SeriesSheetScrollSurface*>(w)) {
            surface->rescan();
            break;
        }
    }
}

// Picks the header by place: the standard sheet header inside a form sheet, a card header when
// there is no leading control, else DialogHeaderRow. The handle is passed on only in the second
// case. With pinned set, the accessory joins the header; otherwise buildColumn adds it as a row of
// its own.
QWidget* GlassDialog::buildHeader(bool pinned) {
    QWidget* leading = options_.leading;
    QWidget* trailing = options_.trailing;
    QWidget* header = nullptr;
    if (placement_.inSheet) {
        header = options_.title.isEmpty() ? new NotesStandardSheetHeader(nullptr, leading, trailing)
                                          : NotesStandardSheetHeader::withTitle(options_.title, leading, trailing);
    } else if (!leading) {
        header = options_.title.isEmpty() ? new series::SeriesSheetHeader(nullptr, nullptr, trailing, options_.showHandle)
                                          : series::SeriesSheetHeader::withTitle(options_.title, nullptr, trailing,
                                                                                 options_.showHandle);
    } else {
        header = new DialogHeaderRow(options_.title, leading, trailing);
    }
    for (QWidget* control : {leading, trailing}) {
        if (control)
            control->show();
    }
    if (pinned && options_.headerAccessory) {
        // The pinned header keeps the accessory with it.
        auto column = new QWidget;
        auto layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(header);
        // Over the scrolling body, so it lies on the sheet's own colour: what scrolls up
        // passes under it instead of showing through around the accessory.
        auto band = new SheetColoredBand(options_.headerAccessory);
        layout->addWidget(band);
        options_.headerAccessory->show();
        header = column;
    }
    // Inside a settings flow the flow shows a sheet header in its shared header area.
    if (placement_.inSheet)
        header = new NotesFlowHeader(header);
    header->setObjectName(QStringLiteral("glass-dialog-header"));
    return header;
}

// Returns null when there are no actions, so callers add no empty strip. The top margin is 0
// because the bottom padding of the body already separates the two: with 22 all round there are 22
// above and 22 below the buttons.
QWidget* GlassDialog::actionsWidget() {
    if (options_.actions.isEmpty())
        return nullptr;
    auto area = new QWidget;
    area->setObjectName(QStringLiteral("glass-dialog-actions"));
    auto layout = new QVBoxLayout(area);
    const QMarginsF& p = options_.padding;
    layout->setContentsMargins(qRound(p.left()), 0, qRound(p.right()), qRound(p.bottom()));
    layout->addWidget(new series::SeriesDialogActions(options_.actions));
    for (QWidget* action : options_.actions)
        action->show();
    actionsArea_ = area;
    return area;
}

// Stacks header, accessory, body and actions. In a short window with scrollable set, one scroller
// holds the whole stack; otherwise at most the body scrolls, and the header and actions stay in
// view.
void GlassDialog::buildColumn() {
    auto card = static_cast<DialogCard*>(card_);
    auto cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);

    columnScrolls_ = placement_.shortWindow && options_.scrollable;
    // The column lies in the card, or in a scroller that moves it whole.
    QWidget* column = columnScrolls_ ? new QWidget : card;
    QVBoxLayout* layout = columnScrolls_ ? new QVBoxLayout(column) : cardLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (options_.showHeader) {
        header_ = buildHeader(false);
        layout->addWidget(header_);
    }
    if (options_.headerAccessory) {
        layout->addWidget(options_.headerAccessory);
        options_.headerAccessory->show();
    }
    if (columnScrolls_) {
        body_ = padded(options_.content, options_.padding, false);
        layout->addWidget(body_);
    } else {
        const bool centred = placement_.phone && options_.centerOnPhone;
        // Centring on a phone uses the scroller even when scrollable is off. The resizable
        // scroller stretches the box to the viewport, and the two stretches in padded share what
        // is spare.
        if (centred || options_.scrollable) {
            auto scroll = new DialogScroll(padded(options_.content, options_.padding, centred));
            scroll_ = scroll;
            body_ = scroll;
        } else {
            body_ = padded(options_.content, options_.padding, false);
        }
        layout->addWidget(body_, 1);
    }
    if (QWidget* actions = actionsWidget())
        layout->addWidget(actions);
    if (columnScrolls_) {
        // Takes up the spare height when the column is shorter than the viewport, so its rows stay
        // together at the top.
        layout->addStretch(1);
        auto scroll = new DialogScroll(column);
        scroll_ = scroll;
        cardLayout->addWidget(scroll, 1);
    }
}

// Puts the body on a page that scrolls under a pinned header. The actions go into the card's
// layout below the scroller, so they do not move with the page.
void GlassDialog::buildSheetPage() {
    auto card = static_cast<DialogCard*>(card_);
    auto cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);

    auto page = new QWidget;
    auto pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    QWidget* spacer = nullptr;
    if (options_.showHeader) {
        // Only reserves room at the top of the page; PinnedHeader gives it the header's height.
        spacer = new QWidget;
        pageLayout->addWidget(spacer);
    }
    body_ = padded(options_.content, options_.padding, options_.centerOnPhone);
    pageLayout->addWidget(body_, options_.centerOnPhone ? 1 : 0);
    if (!options_.centerOnPhone)
        pageLayout->addStretch(1);

    auto scroll = new DialogScroll(page);
    scroll->setObjectName(QStringLiteral("notes-sheet-scroll"));
    scroll_ = scroll;
    cardLayout->addWidget(scroll, 1);
    if (options_.showHeader) {
        header_ = buildHeader(true);
        new PinnedHeader(scroll, header_, spacer);
    } else if (options_.headerAccessory) {
        // Without a header nothing is pinned, so the accessory becomes the first row of the page
        // and scrolls away with it.
        pageLayout->insertWidget(0, options_.headerAccessory);
        options_.headerAccessory->show();
    }
    if (QWidget* actions = actionsWidget())
        cardLayout->addWidget(actions);
}

// Gives the card's place in the dialog's coordinates. It depends on placement_ and, for a floating
// card, on the finished layout of card_, so rebuild calls placeCard only after both exist.
QRect GlassDialog::cardRect() const {
    const SeriesMedia media = SeriesMedia::of(this);
    const QRect area = rect();
    if (placement_.fullScreen) {
        if (placement_.inFlow)
            return area;
        // In the safe area; inside a sheet without its top inset.
        QMarginsF safe = media.padding;
        if (placement_.inSheet)
            safe.setTop(0);
        // toAlignedRect rounds outwards to whole pixels, so a top inset of 20.5 starts the card at
        // 20; the intersection keeps the result within the dialog.
        return QRectF(area).marginsRemoved(safe).toAlignedRect() & area;
    }
    const QRect room = area.adjusted(kFloatingInsetX, kFloatingInsetY, -kFloatingInsetX, -kFloatingInsetY);
    // In a dialog of 1000 by 800 the room is 952 by 776. The default maxWidth gives a width of
    // 440, and centring puts the card at x 280.
    const int width = std::max(0, std::min(int(std::floor(options_.maxWidth)), room.width()));
    int height = 0;
    if (placement_.inSheet) {
        height = int(std::lround(notesSettingsSheetHeight(this)));
    } else {
        const double maxHeight = floatingMaxHeight(media.size.height(), media.viewInsets.bottom(),
                                                   media.viewPadding.top() + media.viewPadding.bottom(),
                                                   options_.maxHeight);
        const double minHeight = options_.expand ? maxHeight : 0;
        // The natural height is measured at the width just chosen, so the width has to be settled
        // first. DialogScroll reports its content's full height, so a scrolling body counts in
        // full.
        QLayout* layout = card_ ? card_->layout() : nullptr;
        int natural = 0;
        if (layout)
            natural = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
        // With expand both bounds are equal and the card takes the whole limit. Otherwise only the
        // upper bound matters: under a limit of 768, content of 300 stays 300 and content of 900
        // becomes 768.
        height = int(std::lround(std::clamp(double(natural), minHeight, maxHeight)));
    }
    height = std::min(height, room.height());
    QRect card(0, 0, width, std::max(0, height));
    card.moveCenter(room.center());
    return card;
}

void GlassDialog::placeCard() {
    // Painting and hit tests use card_->geometry() as dialog coordinates, which holds only while
    // the theme and its stage start at the dialog's origin.
    theme_->setGeometry(rect());
    if (canvas_)
        canvas_->setGeometry(rect());
    if (card_)
        card_->setGeometry(cardRect());
}

QSize GlassDialog::sizeHint() const { return QSize(int(std::min(options_.maxWidth, 1e6)), 400); }

bool GlassDialog::event(QEvent* event) {
    // Qt polishes a widget before it is first shown, so the structure exists by then; built_ keeps
    // a later polish from building it again.
    if (event->type() == QEvent::Polish && !built_)
        rebuild();
    return QWidget::event(event);
}

void GlassDialog::mediaChanged() {
    // A keyboard that opens usually leaves the placement alone and only lowers the height limit:
    // in a window of 800 an inset of 300 takes it from 768 to 468. Moving the card is then enough,
    // and the content is not torn down.
    if (decide() != placement_)
        rebuild();
    else
        placeCard();
}

void GlassDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scope is compared too, because a different media source has to be connected even when
    // the placement is equal, and rebuild does that.
    if (!built_ || decide() != placement_ || series::SeriesScope<SeriesMedia>::find(this) != mediaSource_)
        rebuild();
    else
        placeCard();
}

void GlassDialog::paintEvent(QPaintEvent*) {
    if (!card_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QWidget* stage = theme_->child();
    if (placement_.fullScreen) {
        if (placement_.inSheet || placement_.inFlow)
            painter.fillRect(rect(), notesFormSheetColor(stage));
        else
            painter.fillRect(rect(), QColor::fromRgba(settingsCanvas(stage)));
        return;
    }
    if (placement_.inFlow)
        painter.fillRect(rect(), notesFormSheetColor(stage));
    const QRectF card = card_->geometry();
    // The shadow is painted by the dialog because the card cannot draw outside its own rectangle.
    series::SeriesShadow::paint(painter,
                                series::ShadowStyle::elevation(card, kRadius, kElevation, QColor(0, 0, 0, 82)));
    if (options_.plainBackground || placement_.inSheet) {
        QPainterPath shape;
        shape.addRoundedRect(card, kRadius, kRadius);
        painter.fillPath(shape, notesFormSheetColor(stage));
    }
}

void GlassDialog::mousePressEvent(QMouseEvent* event) {
    // Remembers whether the press began outside the card, as a dismissal needs both ends there:
    // dragging from the card to the barrier, or the other way, does nothing.
    barrierPressed_ = event->button() == Qt::LeftButton && card_ && !card_->geometry().contains(event->position().toPoint());
    // Accepting stops the press from travelling on to the widgets behind the dialog, also when it
    // fell on the card and no child used it.
    event->accept();
}

void GlassDialog::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped = barrierPressed_ && event->button() == Qt::LeftButton && card_
                        && !card_->geometry().contains(event->position().toPoint());
    // The flag is cleared and the event accepted before barrierTap, so nothing here touches the
    // dialog after the pop.
    barrierPressed_ = false;
    event->accept();
    if (tapped)
        barrierTap(this);
}

// GlassDialogContent -------------------------------------------------------------------------

GlassDialogContent::GlassDialogContent(qreal radius, QWidget* child, QWidget* parent)
    : QWidget(parent), radius_(radius), child_(child) {
    surface_ = new NotesCardSurface(radius, false, this);
    if (child) {
        child->setParent(this);
        child->raise();
    }
}

QSize GlassDialogContent::sizeHint() const { return child_ ? child_->sizeHint() : QSize(); }

void GlassDialogContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    surface_->setGeometry(rect());
    if (child_)
        child_->setGeometry(rect());
}

// notesAdaptiveDialog ------------------------------------------------------------------------

namespace {

class AdaptiveShell : public QWidget {
public:
    // The child must not be null, and the shell becomes its owner. As in GlassDialog, the inner
    // structure waits for the first polish or resize.
    AdaptiveShell(QWidget* child, NotesAdaptiveDialogOptions options) : child_(child), options_(options) {
        setObjectName(QStringLiteral("notes-adaptive-dialog"));
        child->setParent(this);
    }

    // The two sheet modes place the bare child on a colour painted by the shell, while Phone and
    // Floating wrap it in a GlassDialogContent.
    enum class Mode { SheetPhone, SheetWide, Phone, Floating };

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Polish && !built_)
            rebuild();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (!built_ || decide() != mode_)
            rebuild();
        else
            place();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        switch (mode_) {
        case Mode::SheetPhone:
            painter.fillRect(rect(), notesFormSheetColor(this));
            break;
        case Mode::SheetWide: {
            const QRectF box = frameRect();
            if (options_.elevation > 0)
                series::SeriesShadow::paint(painter, series::ShadowStyle::elevation(box, radius(), options_.elevation,
                                                                                    QColor(0, 0, 0, 82)));
            QPainterPath shape;
            shape.addRoundedRect(box, radius(), radius());
            painter.fillPath(shape, notesFormSheetColor(this));
            break;
        }
        case Mode::Phone:
            painter.fillRect(rect(), QColor::fromRgba(settingsCanvas(this)));
            break;
        case Mode::Floating:
            if (options_.elevation > 0)
                series::SeriesShadow::paint(painter, series::ShadowStyle::elevation(frameRect(), radius(),
                                                                                    options_.elevation, QColor(0, 0, 0, 82)));
            break;
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        pressedOutside_ = !frameRect().contains(event->position());
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (pressedOutside_ && !frameRect().contains(event->position()))
            barrierTap(this);
        pressedOutside_ = false;
    }

private:
    qreal radius() const { return options_.radius.value_or(GlassDialog::kRadius); }

    Mode decide() const {
        const bool inSheet = NotesFormSheetScope::of(this);
        const bool phone = notesPhone(this);
        if (inSheet)
            return phone ? Mode::SheetPhone : Mode::SheetWide;
        return phone ? Mode::Phone : Mode::Floating;
    }

    QRectF frameRect() const {
        const SeriesMedia media = SeriesMedia::of(this);
        switch (mode_) {
        case Mode::SheetPhone: {
            QMarginsF safe = media.padding;
            // Inside a sheet the top inset is left out, as in GlassDialog::cardRect; the bottom
            // one applies only with safeBottom.
            safe.setTop(0);
            if (!options_.safeBottom)
                safe.setBottom(0);
            return QRectF(rect()).marginsRemoved(safe);
        }
        case Mode::Phone:
            return QRectF(rect()).marginsRemoved(media.padding);
        case Mode::SheetWide:
        case Mode::Floating: {
            const QRectF room = QRectF(rect()).adjusted(40, 24, -40, -24);
            const QSize hint = child_ ? child_->sizeHint() : QSize();
            const double height = mode_ == Mode::SheetWide ? notesSettingsSheetHeight(this) : hint.height();
            // The width follows the child's hint but is at least 280, unless the room is smaller:
            // a hint of 200 gives 280, yet a shell 300 wide has room for only 220.
            QRectF box(0, 0, std::min<double>(std::max(hint.width(), 280), room.width()),
                       std::min(height, room.height()));
            box.moveCenter(room.center());
            return box;
        }
        }
        return rect();
    }

    void rebuild() {
        mode_ = decide();
        built_ = true;
        if (child_)
            child_->setParent(this);
        delete content_;
        content_ = nullptr;
        if (mode_ == Mode::Phone || mode_ == Mode::Floating) {
            content_ = new GlassDialogContent(mode_ == Mode::Phone ? 0 : radius(), child_, this);
            content_->show();
        } else if (child_) {
            child_->setParent(this);
        }
        if (child_)
            child_->show();
        place();
        update();
    }

    void place() {
        const QRect box = frameRect().toAlignedRect();
        if (content_)
            content_->setGeometry(box);
        else if (child_)
            child_->setGeometry(box);
        // The mask is cut from the widget's own rectangle, so it has to follow setGeometry above.
        // A wide sheet card is masked regardless of clip; a floating one only when clip is set.
        if (QWidget* clipped = content_ ? content_.data() : child_.data()) {
            if (mode_ == Mode::SheetWide || (options_.clip && mode_ == Mode::Floating)) {
                clipped->setMask(roundedMask(clipped->rect(), radius()));
            } else {
                clipped->clearMask();
            }
        }
    }

    QPointer<QWidget> child_;
    NotesAdaptiveDialogOptions options_;
    QPointer<QWidget> content_;
    Mode mode_ = Mode::Floating;
    bool built_ = false;
    bool pressedOutside_ = false;
};

}  // namespace

// The shell is returned without a parent, so the caller has to give it one or delete it.
QWidget* notesAdaptiveDialog(QWidget* child, NotesAdaptiveDialogOptions options) {
    return new AdaptiveShell(child, options);
}

}  // namespace notes
