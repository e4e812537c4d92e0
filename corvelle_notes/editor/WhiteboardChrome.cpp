/*
 * Lays the whiteboard's controls over the board: a top bar, a scrolling tool bar at the bottom,
 * and a single button that replaces both in reading mode. build() creates the controls once,
 * refresh() copies the board's state into them, and layOut() places them and masks the widget to
 * their shapes. Presses go straight to the board through guarded callbacks, and the board's
 * changed signal brings the result back as a queued refresh. The shown* members remember what the
 * controls last displayed, so that unchanged options are not set again.
 */
#include "editor/WhiteboardChrome.h"

#include "editor/HeaderGlyph.h"
#include "editor/WhiteboardScreen.h"

#include "design/GlassButton.h"
#include "design/GlassCapsule.h"
#include "design/NotesHapticSlider.h"

#include "corvelle_ui/SeriesIcon.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>

#include <cmath>

namespace notes {

namespace {

// Serves as both the button's label and its object name, by which control() finds it.
const QString kExitReading = QStringLiteral("閲覧モードを終了");

QRgb foregroundOn(const QWidget* widget) {
    return series::SeriesTheme::darkBackdropOf(widget) ? 0xFFFFFFFF : 0xFF161B1A;
}

// The notebook's title on one line, cut with an ellipsis.
class BoardTitle : public QWidget {
public:
    // The text is set once here and has no setter. The whole title goes to the accessible name,
    // even when the painted one is cut.
    explicit BoardTitle(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setObjectName(QStringLiteral("whiteboard-title"));
        QFont bold = font();
        bold.setPixelSize(16);
        bold.setWeight(QFont::DemiBold);
        setFont(bold);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Presses on the title pass through to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text_);
    }
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text_) + 8, kHeight); }
    // The small minimum lets a narrow bar squeeze the title, which then elides, before the buttons
    // beside it have to give way.
    QSize minimumSizeHint() const override { return QSize(24, kHeight); }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QColor::fromRgba(foregroundOn(this)));
        // The 8 pixels are the two side margins of 4 used below and the 8 added in sizeHint; the
        // three must agree, or a title that fits would be cut.
        const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, width() - 8);
        painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    static constexpr int kHeight = 42;
    QString text_;
};

// Makes a button for a bar. It has no glass of its own, since the capsule around it supplies that,
// and its label doubles as the object name control() searches for. An empty `pressed` is allowed:
// undo and redo start that way and get their handlers in refresh().
GlassButton* barButton(QWidget* icon, const QString& label, std::function<void()> pressed, QWidget* parent) {
    auto* button = new GlassButton(icon,
                                   {.onPressed = std::move(pressed),
                                    .label = label,
                                    .destinationLabel = std::nullopt,
                                    .glass = false,
                                    .motion = true,
                                    .size = double(WhiteboardChrome::kButton)},
                                   parent);
    button->setObjectName(label);
    return button;
}

}  // namespace

// The bottom bar's row: a soft disc behind the chosen tool.
class BoardToolRow : public QWidget {
public:
    using QWidget::QWidget;
    // Set by refresh(), which must also call update(), as assigning it repaints nothing. When it
    // is null, no disc is drawn.
    QPointer<QWidget> chosen;

protected:
    // A parent paints before its children, so the disc ends up beneath the tool's icon.
    void paintEvent(QPaintEvent*) override {
        if (!chosen)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = QColor::fromRgba(foregroundOn(this));
        fill.setAlphaF(0.10f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF box = QRectF(chosen->geometry());
        // The shorter side becomes the diameter, so the disc stays round and within the button
        // even if the layout stretches it.
        const double side = std::min(box.width(), box.height());
        painter.drawEllipse(QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
    }
};

// BoardChipButton ---------------------------------------------------------------------

BoardChipButton::BoardChipButton(QString tooltip, std::function<void()> pressed, QWidget* parent)
    : QWidget(parent), pressed_(std::move(pressed)) {
    // A chip made without a tooltip gets no object name here; the zoom chip is named by build()
    // instead.
    if (!tooltip.isEmpty()) {
        setObjectName(tooltip);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
    }
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void BoardChipButton::setColor(quint32 color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

// The text also decides the chip's face: empty shows a colour dot, anything else a pill with the
// text. Since the width depends on it, the layout is told as well as the painter.
void BoardChipButton::setText(const QString& text) {
    if (text_ == text)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void BoardChipButton::click() {
    if (pressed_)
        pressed_();
}

QSize BoardChipButton::sizeHint() const {
    if (text_.isEmpty())
        return QSize(WhiteboardChrome::kButton, WhiteboardChrome::kButton);
    QFont bold = font();
    // Size and weight must match those in paintEvent, or the measured width would not fit the
    // drawn text.
    bold.setPixelSize(14);
    bold.setWeight(QFont::DemiBold);
    // The pill is at least 56 wide: a text of 30 needs 50 and gets 56, while one of 45 gets 65.
    // The minimum keeps short texts from changing the chip's width.
    return QSize(std::max(56, QFontMetrics(bold).horizontalAdvance(text_) + 20), WhiteboardChrome::kButton);
}

void BoardChipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const QColor ink = QColor::fromRgba(foregroundOn(this));
    // The dot ignores down_; only the pill darkens while pressed. The ring is drawn in the
    // foreground colour so that a dot close to the backdrop's colour still has an edge.
    if (text_.isEmpty()) {
        const QRectF dot(box.center() - QPointF(12, 12), QSizeF(24, 24));
        painter.setBrush(QColor::fromRgba(color_));
        QColor ring = ink;
        ring.setAlphaF(0.35f);
        painter.setPen(QPen(ring, 1.5));
        painter.drawEllipse(dot);
    } else {
        QColor fill = ink;
        fill.setAlphaF(down_ ? 0.16f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box.adjusted(2, 5, -2, -5), 16, 16);
        QFont bold = font();
        bold.setPixelSize(14);
        bold.setWeight(QFont::DemiBold);
        painter.setFont(bold);
        painter.setPen(ink);
        painter.drawText(box, Qt::AlignCenter, text_);
    }
}

void BoardChipButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    down_ = true;
    update();
    event->accept();
}

void BoardChipButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only after a left press that began on this chip.
    if (event->button() != Qt::LeftButton || !down_)
        return;
    // The pressed look is undone before the callback runs, and click() comes last, so nothing here
    // touches the chip after the callback. A release outside the chip cancels the press.
    down_ = false;
    update();
    event->accept();
    if (rect().contains(event->position().toPoint()))
        click();
}

// WhiteboardChrome ----------------------------------------------------------------------

WhiteboardChrome::WhiteboardChrome(WhiteboardScreenState* board, const series::SeriesMedia& media, QWidget* parent)
    : QWidget(parent), board_(board), media_(media) {
    setObjectName(QStringLiteral("whiteboard-chrome"));
    // Must come before refresh(), which uses the controls without checking that they exist.
    build();
    // The chrome follows a turn of the event loop later: a change usually comes from one of
    // its own buttons, which must not be reshaped inside its own press.
    connect(board, &WhiteboardScreenState::changed, this, [this] {
        // Several changes within one turn of the event loop share a single refresh, which reads
        // the board's state only when it runs.
        if (refreshPending_)
            return;
        refreshPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before refreshing, so a change signalled during the refresh queues
                // another one instead of being lost.
                refreshPending_ = false;
                refresh();
            },
            Qt::QueuedConnection);
    });
    refresh();
}

void WhiteboardChrome::setMedia(const series::SeriesMedia& media) {
    if (media_ == media)
        return;
    media_ = media;
    // Only the padding is used for placing the bars, so new media needs a layout but no refresh of
    // the controls.
    layOut();
}

void WhiteboardChrome::build() {
    WhiteboardScreenState* board = board_;
    QPointer<WhiteboardScreenState> guard(board);
    // Wraps a board method without arguments as a button callback. The weak pointer makes a press
    // do nothing once the board is destroyed, and the mounted() check does the same while the
    // board is not mounted.
    auto act = [guard](void (WhiteboardScreenState::*method)()) {
        return [guard, method] {
            if (guard && guard->mounted())
                (guard.data()->*method)();
        };
    };

    exitReading_ = new GlassButton(new series::SeriesGlyph(QStringLiteral("visibility_outlined")),
                                   {.onPressed = act(&WhiteboardScreenState::toggleReadingMode),
                                    .label = kExitReading,
                                    .destinationLabel = std::nullopt,
                                    .glass = true,
                                    .motion = true,
                                    .size = double(kButton)},
                                   this);
    exitReading_->setObjectName(kExitReading);

    // The top bar.
    top_ = new GlassCapsule(999, std::nullopt, false, this);
    top_->setObjectName(QStringLiteral("whiteboard-top-bar"));
    auto* topRow = new QWidget;
    auto* topLayout = new QHBoxLayout(topRow);
    topLayout->setContentsMargins(kBarPadding, kBarPadding, kBarPadding, kBarPadding);
    topLayout->setSpacing(2);
    topLayout->addWidget(barButton(new series::SeriesIcon(QStringLiteral("back")), QStringLiteral("戻る"),
                                   act(&WhiteboardScreenState::back), topRow));
    title_ = new BoardTitle(board->note() ? board->note()->title : QString(), topRow);
    // The stretch of 1 gives the title the spare width, which pushes the buttons after it to the
    // right end.
    topLayout->addWidget(title_, 1);
    // Whether this button exists is decided once, at build time; a handler set on the screen later
    // does not add it. The search button below follows the same rule.
    if (board->screen().onChooseSplit)
        topLayout->addWidget(barButton(new series::SeriesIcon(QStringLiteral("split-workspace")),
                                       QStringLiteral("画面分割"),
                                       [guard] {
                                           if (guard && guard->screen().onChooseSplit)
                                               guard->screen().onChooseSplit();
                                       },
                                       topRow));
    topLayout->addWidget(barButton(new series::SeriesGlyph(QStringLiteral("visibility_outlined")),
                                   QStringLiteral("ツールを隠す"), act(&WhiteboardScreenState::toggleReadingMode),
                                   topRow));
    // These start without a handler; the first refresh() sets one if there is something to undo or
    // redo.
    undo_ = barButton(new series::SeriesIcon(QStringLiteral("undo")), QStringLiteral("取り消す"), {}, topRow);
    redo_ = barButton(new series::SeriesIcon(QStringLiteral("redo")), QStringLiteral("やり直す"), {}, topRow);
    topLayout->addWidget(undo_);
    topLayout->addWidget(redo_);
    if (board->screen().onTogglePageSearch) {
        // The button tells where it stands before each toggle.
        auto button = std::make_shared<QPointer<QWidget>>();
        // The callback needs the button it belongs to, which does not exist yet, so it captures a
        // shared slot filled in after construction. The slot holds a weak pointer, so the button
        // and its callback do not keep each other alive.
        auto* search = barButton(new HeaderGlyph(QStringLiteral("search")), QStringLiteral("ページを検索"),
                                 [guard, button] {
                                     if (!guard)
                                         return;
                                     // The anchor is given in window coordinates and is skipped
                                     // while the button has no size. The board is checked again
                                     // afterwards, because the anchor handler may have brought
                                     // about its destruction.
                                     if (QWidget* at = *button; at && guard->screen().onPageSearchAnchor &&
                                                                !at->size().isEmpty())
                                         guard->screen().onPageSearchAnchor(
                                             QRectF(at->mapTo(at->window(), QPoint()), QSizeF(at->size())));
                                     if (guard && guard->screen().onTogglePageSearch)
                                         guard->screen().onTogglePageSearch();
                                 },
                                 topRow);
        *button = search;
        topLayout->addWidget(search);
    }
    topLayout->addWidget(barButton(new series::SeriesIcon(QStringLiteral("paper-settings")),
                                   QStringLiteral("用紙の設定"),
                                   [guard] {
                                       if (guard && guard->mounted())
                                           (void)guard->choosePaperSettings();
                                   },
                                   topRow));
    top_->setChild(topRow);

    // The bottom bar, scrolling sideways when it does not fit.
    bottom_ = new GlassCapsule(kBottomRadius, std::nullopt, false, this);
    bottom_->setObjectName(QStringLiteral("whiteboard-bottom-bar"));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps the full size layOut() gives it, so a bar that is too narrow scrolls instead
    // of squeezing the tools.
    scroll->setWidgetResizable(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    // Lets a finger drag the row; with both scroll bars off there is no handle to drag.
    QScroller::grabGesture(scroll->viewport(), QScroller::TouchGesture);
    bottomScroll_ = scroll;
    bottomRow_ = new BoardToolRow;
    bottomRow_->setAutoFillBackground(false);
    auto* bottomLayout = new QHBoxLayout(bottomRow_);
    bottomLayout->setContentsMargins(14, kBarPadding, 14, kBarPadding);
    bottomLayout->setSpacing(4);
    // The order must match the integer values of BoardTool, because refresh() uses the chosen
    // tool's value as an index into tools_. The labels hold non-ASCII text and are therefore
    // decoded as UTF-8 below.
    const struct {
        BoardTool tool;
        const char* icon;
        const char* label;
    } tools[] = {{BoardTool::pen, "pen", "ペン"},
                 {BoardTool::marker, "marker", "蛍光ペン"},
                 {BoardTool::eraser, "eraser", "消しゴム"},
                 {BoardTool::hand, "hand", "移動・拡大"}};
    for (const auto& each : tools) {
        const BoardTool tool = each.tool;
        GlassButton* button =
            barButton(new series::SeriesIcon(QString::fromLatin1(each.icon)), QString::fromUtf8(each.label),
                      [guard, tool] {
                          if (guard && guard->mounted())
                              guard->chooseTool(tool);
                      },
                      bottomRow_);
        tools_ << button;
        bottomLayout->addWidget(button);
    }
    // Its text is never set, so it keeps the dot face and the accessible name from its tooltip.
    color_ = new BoardChipButton(QStringLiteral("色"),
                                 [guard] {
                                     if (guard && guard->mounted())
                                         (void)guard->chooseColor();
                                 },
                                 bottomRow_);
    bottomLayout->addWidget(color_);
    slider_ = new NotesHapticSlider(
        {.value = board->strokeWidth,
         .minimum = WhiteboardScreenState::kMinWidth,
         .maximum = WhiteboardScreenState::kMaxWidth,
         .step = std::nullopt,
         .formatter = {},
         .onChanged =
             [guard](double value) {
                 if (guard && guard->mounted())
                     guard->setStrokeWidth(value);
             },
         .onChangeEnd = {}},
        bottomRow_);
    slider_->setObjectName(QStringLiteral("whiteboard-width"));
    slider_->setFixedWidth(kSliderWidth);
    bottomLayout->addWidget(slider_);
    // Shows the zoom as text, which refresh() fills in; a press resets the zoom. Without a tooltip
    // it needs the object name set below.
    zoom_ = new BoardChipButton(QString(), act(&WhiteboardScreenState::resetZoom), bottomRow_);
    zoom_->setObjectName(QStringLiteral("whiteboard-zoom"));
    bottomLayout->addWidget(zoom_);
    scroll->setWidget(bottomRow_);
    // The scroll area fills what it is given; the row stays on the glass.
    bottomRow_->setAutoFillBackground(false);
    bottom_->setChild(scroll);
}

void WhiteboardChrome::refresh() {
    WhiteboardScreenState* board = board_;
    if (!board)
        return;
    QPointer<WhiteboardScreenState> guard(board);
    // A negative shownTool_ means nothing has been shown yet. It is read into `first` up front
    // because the tool step below overwrites it, while the reading-mode step still needs the
    // answer.
    const bool first = shownTool_ < 0;
    if (first || shownUndo_ != board->boardHistory().canUndo()) {
        shownUndo_ = board->boardHistory().canUndo();
        GlassButton::Options options = undo_->options();
        // With nothing to undo the button gets an empty handler. Options are read, changed and set
        // back whole, so the icon, label and size survive.
        options.onPressed = shownUndo_ ? std::function<void()>([guard] {
            if (guard && guard->mounted())
                guard->history(true);
        })
                                       : std::function<void()>();
        undo_->setOptions(options);
    }
    if (first || shownRedo_ != board->boardHistory().canRedo()) {
        shownRedo_ = board->boardHistory().canRedo();
        GlassButton::Options options = redo_->options();
        options.onPressed = shownRedo_ ? std::function<void()>([guard] {
            if (guard && guard->mounted())
                guard->history(false);
        })
                                       : std::function<void()>();
        redo_->setOptions(options);
    }
    const int chosen = int(board->boardTool);
    if (chosen != shownTool_) {
        shownTool_ = chosen;
        // Every tool is updated, not just the new one, so that the previously chosen tool loses
        // its highlight.
        for (int i = 0; i < tools_.size(); ++i) {
            GlassButton::Options options = tools_[i]->options();
            options.primaryIcon = i == chosen;
            tools_[i]->setOptions(options);
        }
        // value() yields null for an index outside the list, and the row then draws no disc.
        static_cast<BoardToolRow*>(bottomRow_)->chosen = tools_.value(chosen);
        bottomRow_->update();
    }
    color_->setColor(board->strokeColor);
    // A slider that already shows the board's width is left alone, which avoids echoing its own
    // change back to it.
    if (slider_->value() != board->strokeWidth)
        slider_->setValue(board->strokeWidth);
    // Rounded to a whole percent: a scale of 1.256 shows as 126%.
    zoom_->setText(QString::number(std::lround(board->boardScale * 100)) + QStringLiteral("%"));
    if (first || shownReading_ != board->readingMode) {
        shownReading_ = board->readingMode;
        layOut();
    }
}

void WhiteboardChrome::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

// Runs on a resize, on new media and when reading mode changes. It shows either the exit button or
// the two bars, never both, and places them inside the media padding.
void WhiteboardChrome::layOut() {
    const QMarginsF inset = media_.padding;
    const double width = this->width();
    const double height = this->height();
    const bool reading = board_ && board_->readingMode;
    exitReading_->setVisible(reading);
    top_->setVisible(!reading);
    bottom_->setVisible(!reading);
    // Collects the areas of the visible controls. Outside a mask a widget neither paints nor
    // receives the mouse, so the board stays reachable between the bars. Qt treats an empty region
    // as no mask at all, which would let the chrome cover the whole board; the single pixel used
    // at the end prevents that.
    QRegion mask;
    if (reading) {
        const QSize size = exitReading_->sizeHint();
        exitReading_->setGeometry(int(width - inset.right() - 10 - size.width()), int(inset.top() + 8), size.width(),
                                  size.height());
        mask += exitReading_->geometry();
    } else {
        // One button plus the row's padding above and below it, the same for both bars.
        const int barHeight = kButton + 2 * kBarPadding;
        top_->setGeometry(int(inset.left() + kSideGap), int(inset.top() + kTopGap),
                          std::max(0, int(width - inset.left() - inset.right() - 2 * kSideGap)), barHeight);
        mask += top_->geometry();
        bottomRow_->adjustSize();
        const int content = bottomRow_->sizeHint().width();
        const int room = std::max(0, int(width - inset.left() - inset.right() - 2 * kBottomSideGap));
        // The bar is as wide as its tools where they fit and is centred: with a room of 700 and
        // tools of 500 it starts 100 past the side gap. With tools of 900 it is 700 wide and the
        // row scrolls.
        const int barWidth = std::min(content, room);
        const int left = int(inset.left() + kBottomSideGap + (room - barWidth) / 2);
        bottom_->setGeometry(left, int(height - inset.bottom() - kBottomGap - barHeight), barWidth, barHeight);
        // The row gets its full width even when the bar is narrower, since the scroll area does
        // not resize it.
        bottomRow_->resize(bottomRow_->sizeHint());
        mask += bottom_->geometry();
    }
    // The soft shadows reach a little past the bars.
    setMask(mask.isEmpty() ? QRegion(0, 0, 1, 1) : mask);
}

// Finds a control by object name at any depth and returns the first that is not hidden, or null.
// Visibility is judged relative to the chrome, so it works before the chrome itself is shown,
// while controls in a bar hidden by reading mode are passed over.
QWidget* WhiteboardChrome::control(const QString& label) const {
    const QList<QWidget*> all = findChildren<QWidget*>(label);
    for (QWidget* each : all)
        if (each->isVisibleTo(const_cast<WhiteboardChrome*>(this)))
            return each;
    return nullptr;
}

QWidget* WhiteboardChrome::topBar() const { return top_; }
QWidget* WhiteboardChrome::bottomBar() const { return bottom_; }
QWidget* WhiteboardChrome::exitReading() const { return exitReading_; }

}  // namespace notes
