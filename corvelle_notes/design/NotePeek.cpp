/*
 * Shows a notebook page enlarged over a blurred picture of the window, with an optional panel of
 * actions below. One animated value drives fade and scale, a second the vertical drag, a third the
 * page slide; at rest the card is live widgets, and while it moves it is a picture painted by the
 * peek. Gestures come in through a separate layer that calls the peek's drag, swipe and tap
 * methods. Closing runs through dismiss, which fades out, then removes the peek, then runs the
 * follow-up. After construction the peek must be inserted in an overlay and attached before it is
 * shown.
 */
#include "design/NotePeek.h"

#include "design/PageCover.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "model/Library.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/gestures/VelocityTracker.h"
#include "corvelle_ui/glass/BackdropCapture.h"
#include "corvelle_ui/glass/BoxBlur.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesRoute.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// The backdrop is captured at a quarter of its size and stretched when painted, which leaves far
// fewer pixels to blur.
constexpr double kBackdropScale = 0.25;
// A pointer has to travel farther than this before a press stops being a tap. A swipe turns the
// page by distance or by speed, whichever is reached.
constexpr double kSlop = 8;
constexpr double kSwipeDistance = 48;
constexpr double kSwipeSpeed = 400;

// What lies beneath a shown peek is hidden from accessibility: the roots of everything
// else in its window answer as invisible and without children while any peek holds them.
class HiddenBeneath : public QAccessibleWidget {
public:
    explicit HiddenBeneath(QWidget* widget) : QAccessibleWidget(widget) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    // With no children reported, hiding a root hides its whole subtree, so descendants need no
    // entry of their own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// Counts how many peeks hide each widget. With two peeks over the same widget the count is 2, and
// closing one leaves 1, so the widget stays hidden until the other closes.
QHash<const QObject*, int>& hiddenRoots() {
    static QHash<const QObject*, int> roots;
    return roots;
}

QAccessibleInterface* hiddenBeneathFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Null for a widget that isn't hidden lets Qt go on to the other factories and build the usual
    // interface.
    return widget && hiddenRoots().contains(widget) ? new HiddenBeneath(widget) : nullptr;
}

// The interface cached for a widget is dropped, so that the next one asked for follows
// whether it is hidden now.
void refreshAccessible(QWidget* widget) {
    if (QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(interface));
}

// The siblings of the peek and of each of its ancestors up to its window.
QList<QPointer<QWidget>> hideBeneath(QWidget* peek) {
    // The factory is installed on the first call and stays for the life of the program; it acts
    // only on widgets in the table.
    static const bool installed = [] {
        QAccessible::installFactory(&hiddenBeneathFactory);
        return true;
    }();
    Q_UNUSED(installed);
    QList<QPointer<QWidget>> hidden;
    for (QWidget* node = peek; node && !node->isWindow(); node = node->parentWidget()) {
        QWidget* parent = node->parentWidget();
        if (!parent)
            break;
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // The branch that leads to the peek must stay reachable, and a child that is a window
            // of its own isn't beneath the peek.
            if (!widget || widget == node || widget->isWindow())
                continue;
            // The entry goes when the widget is destroyed, since a later widget at the same
            // address would otherwise start out hidden.
            if (++hiddenRoots()[widget] == 1)
                QObject::connect(widget, &QObject::destroyed, [widget] { hiddenRoots().remove(widget); });
            refreshAccessible(widget);
            hidden << widget;
        }
    }
    return hidden;
}

// Undoes one hideBeneath call. Widgets destroyed meanwhile are null here and have already left the
// table. The count changes before the interface is dropped, so that the next interface asked for
// reflects the new state.
void showBeneath(const QList<QPointer<QWidget>>& hidden) {
    for (const QPointer<QWidget>& widget : hidden) {
        if (!widget)
            continue;
        auto it = hiddenRoots().find(widget.data());
        if (it != hiddenRoots().end() && --it.value() <= 0)
            hiddenRoots().erase(it);
        refreshAccessible(widget);
    }
}

// Fast at first and slow at the end: 0.5 gives 1 - 0.5³ = 0.875. Input outside 0 to 1 is clamped.
double easeOutCubic(double t) {
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

// The widget and its children drawn on a transparent picture (the rounded corners stay
// clear).
QPixmap pictureOf(QWidget* widget) {
    const qreal ratio = widget->devicePixelRatioF();
    // Sized in device pixels: at a ratio of 2, a card of 300 by 300 gives a picture of 600 by 600
    // that still draws as 300 by 300.
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// The peek built last. It turns null when that peek is destroyed and doesn't fall back to an older
// one.
QPointer<NotePeek>& newest() {
    static QPointer<NotePeek> peek;
    return peek;
}

// The frosted pill with the page count.
class PagePill : public QWidget {
public:
    explicit PagePill(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setText(const QString& text) {
        text_ = text;
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::Medium);
        setFont(font);
        const QFontMetrics metrics(font);
        // The pill takes its width from the text, with 12 on either side, so whoever changes the
        // text has to centre it again; showPage does so through layOut.
        resize(metrics.horizontalAdvance(text_) + 24, 24);
        update();
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 0, 26), 1));
        painter.setBrush(QColor(236, 240, 238, 224));
        // Moved in by half a pixel so that the border, 1 wide, lies wholly inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(QColor::fromRgba(0xFF1E2422));
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// The white panel that stands for a preview that could not be read.
class FailedPanel : public QWidget {
public:
    explicit FailedPanel(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QFont font = this->font();
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(0xFF5A6662));
        painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("プレビューを読み込めませんでした"));
    }
};

// The rounded preview: white under the page picture, corners of the peek's radius.
class PreviewFrame : public QWidget {
public:
    explicit PreviewFrame(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()), NotePeek::kRadius, NotePeek::kRadius);
    }
};

// The frosted glass panel under the preview: what lies beneath it blurred (the glass
// surfaces' shared capture), a light tint and a thin white border.
class ActionsPanel : public QWidget {
public:
    static constexpr double kSigma = 24;

    explicit ActionsPanel(QWidget* parent) : QWidget(parent), backdrop_(new series::SeriesBackdrop(this, kSigma)) {
        setObjectName(QStringLiteral("note-peek-actions"));
        setAttribute(Qt::WA_TranslucentBackground);
        followTheme();
    }
    series::SeriesBackdrop* backdrop() const { return backdrop_; }

protected:
    void resizeEvent(QResizeEvent*) override {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), NotePeek::kRadius, NotePeek::kRadius);
        backdrop_->setShape(shape);
    }
    void paintEvent(QPaintEvent*) override {
        const bool dark = series::SeriesTheme::of(this).isDark();
        followTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        backdrop_->paint(painter);
        painter.setPen(QPen(QColor(255, 255, 255, dark ? 70 : 160), 1));
        painter.setBrush(Qt::NoBrush);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, NotePeek::kRadius, NotePeek::kRadius);
    }

private:
    // The tint of the theme the panel is shown in (the peek takes its opener's themes
    // after it is built).
    void followTheme() {
        const bool dark = series::SeriesTheme::of(this).isDark();
        const QColor tint = dark ? QColor(38, 44, 42, 150) : QColor(250, 252, 251, 150);
        // Runs at every paint, so the tint is set only when it is missing or differs.
        if (backdrop_->tint().style() == Qt::NoBrush || backdrop_->tint().color() != tint)
            backdrop_->setTint(tint);
    }

    series::SeriesBackdrop* backdrop_;
};

// The default row: "開く", or "閲覧のみ" (disabled) when the notebook cannot be opened.
class OpenRow : public QWidget {
public:
    // Built without a parent; buildActions puts it into the panel.
    OpenRow(bool canOpen, std::function<void()> press)
        : canOpen_(canOpen), press_(std::move(press)) {
        setObjectName(QStringLiteral("note-peek-open"));
        setEnabled(canOpen_);
        setFixedHeight(NotePeek::kRowHeight);
        setCursor(canOpen_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAccessibleName(label());
    }
    QString label() const { return canOpen_ ? QStringLiteral("開く") : QStringLiteral("閲覧のみ"); }
    QSize sizeHint() const override { return QSize(200, NotePeek::kRowHeight); }

protected:
    void mousePressEvent(QMouseEvent* event) override { pressed_ = event->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A tap needs the left button pressed on the row and released inside it; sliding off
        // before release calls nothing.
        const bool tap = pressed_ && rect().contains(event->position().toPoint());
        pressed_ = false;
        if (tap && isEnabled() && press_)
            press_();
    }
    void paintEvent(QPaintEvent*) override {
        const series::Theme theme = series::SeriesTheme::of(this);
        QColor color = QColor::fromRgba(theme.isDark() ? 0xFFE6ECE9 : 0xFF1E2422);
        // Fades the colour before the icon is rendered, so icon and label dim together.
        if (!isEnabled())
            color.setAlphaF(0.38);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal ratio = devicePixelRatioF();
        const QImage icon = series::SeriesGlyph::render(
            canOpen_ ? QStringLiteral("edit_outlined") : QStringLiteral("visibility_outlined"), 22, color.rgba(), ratio);
        painter.drawImage(QRectF(20, (height() - 22) / 2.0, 22, 22), icon);
        QFont font = this->font();
        font.setPixelSize(16);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(color);
        // The label starts 12 after the icon (20 + 22 + 12 = 54) and ends 20 before the right
        // edge, hence the 74.
        painter.drawText(QRectF(54, 0, width() - 74, height()), Qt::AlignVCenter | Qt::AlignLeft, label());
    }

private:
    bool canOpen_;
    std::function<void()> press_;
    bool pressed_ = false;
};

}  // namespace

// The pointer layer over the preview: a tap opens, a vertical drag drags the card, a
// horizontal swipe turns the page. It stays while the card is drawn as a picture, so a
// drag keeps its pointer.
class NotePeek::InputLayer : public QWidget {
public:
    explicit InputLayer(NotePeek* peek) : QWidget(peek), peek_(peek) {
        setObjectName(QStringLiteral("note-peek-preview"));
        setAccessibleName(QStringLiteral("ノートのプレビュー"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        pressed_ = true;
        axis_ = Axis::None;
        // Global positions are used because this layer moves along with the dragged card; local
        // ones would shift under a still finger.
        start_ = last_ = event->globalPosition();
        tracker_.reset();
        // Event timestamps are in milliseconds; the tracker is given microseconds.
        tracker_.addPosition(qint64(event->timestamp()) * 1000, start_);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressed_)
            return;
        const QPointF at = event->globalPosition();
        tracker_.addPosition(qint64(event->timestamp()) * 1000, at);
        const QPointF moved = at - start_;
        // The axis is chosen once per press and kept until release. A move of (5, 7) has length
        // 8.6, passes the slop and is vertical as 7 is at least 5. Without page swiping any drag
        // is vertical.
        if (axis_ == Axis::None && std::hypot(moved.x(), moved.y()) > kSlop) {
            const bool vertical = !peek_->options_.swipePages || std::abs(moved.y()) >= std::abs(moved.x());
            axis_ = vertical ? Axis::Vertical : Axis::Horizontal;
            if (vertical) {
                peek_->beginDrag();
                // The first update carries the whole distance since the press, so the slop isn't
                // lost; later ones carry just the step since the last event.
                peek_->updateDrag(moved.y());
            }
        } else if (axis_ == Axis::Vertical) {
            peek_->updateDrag(at.y() - last_.y());
        }
        // Unlike the drag, the swipe is given the total distance from the press, not a step.
        if (axis_ == Axis::Horizontal)
            peek_->followSwipe(moved.x());
        last_ = at;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!pressed_ || event->button() != Qt::LeftButton)
            return;
        pressed_ = false;
        tracker_.addPosition(qint64(event->timestamp()) * 1000, event->globalPosition());
        const QPointF velocity = tracker_.velocity();
        switch (axis_) {
        case Axis::None:
            peek_->tapPreview();
            break;
        case Axis::Vertical:
            peek_->endDrag(velocity.y());
            break;
        case Axis::Horizontal: {
            const double dx = event->globalPosition().x() - start_.x();
            int step = 0;
            // Moving left shows the next page: a release 60 to the left turns it, and so does one
            // 20 to the left at a speed of 500.
            if (dx < -kSwipeDistance || velocity.x() < -kSwipeSpeed)
                step = 1;
            else if (dx > kSwipeDistance || velocity.x() > kSwipeSpeed)
                step = -1;
            peek_->endSwipe(step);
            break;
        }
        }
        axis_ = Axis::None;
    }

private:
    enum class Axis { None, Vertical, Horizontal };
    NotePeek* peek_;
    bool pressed_ = false;
    Axis axis_ = Axis::None;
    QPointF start_;
    QPointF last_;
    series::VelocityTracker tracker_;
};

// Sizes the square preview and the largest actions panel. A screen of 400 by 800 with insets of 50
// and 30 has 720 available: base is 352, the panel may take 260, and the side stays 352. At 800 by
// 400 without insets the base is 360, but 400 - 160 - 24 leaves a side of 216. The side doesn't
// shrink below 80 to make room unless the base is smaller.
NotePeekLayout NotePeekLayout::compute(QSizeF screen, QMarginsF safe, bool showActions) {
    NotePeekLayout layout;
    const double width = screen.width();
    const double height = screen.height();
    layout.available = std::max(0.0, height - safe.top() - safe.bottom());
    const double shortest = std::min(width, height);
    layout.base = shortest >= 600 ? std::min(0.66 * shortest, 560.0) : std::min(width - 48, 360.0);
    layout.actionsHeight = showActions ? std::clamp(0.4 * layout.available, 100.0, 260.0) : 0.0;
    layout.side = std::min(layout.base, std::max(80.0, layout.available - layout.actionsHeight - 24));
    layout.actionsWidth = showActions ? 0.86 * layout.side : 0.0;
    return layout;
}

// The card lags behind the finger more and more: 180 moves it 64.8, and it never gets as far as
// 129.6. The sign of the drag is kept.
double NotePeekLayout::dragShift(double d) { return 0.72 * d / (std::abs(d) / 180 + 1); }

// Shrinks the card with the distance in either direction: 0.94 at 1200, approaching 0.88.
double NotePeekLayout::dragScale(double d) { return 1 - 0.12 * std::abs(d) / (std::abs(d) + 1200); }

NotePeek::NotePeek(QWidget* host, Library* library, NotebookPtr notebook, std::function<void(int)> open,
                   NotePeekOptions options)
    : QWidget(host), notebook_(std::move(notebook)), library_(library), open_(std::move(open)),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("note-peek"));
    setAccessibleName(QStringLiteral("ノートのプレビュー"));
    const int pages = pageCount();
    // An empty notebook is handled apart because clamp needs an upper bound that isn't below the
    // lower one.
    current_ = pages == 0 ? 0 : std::clamp(options_.pageIndex, 0, pages - 1);

    visibility_ = new series::AnimatedValue<double>(0, this);
    shownOffset_ = new series::AnimatedValue<double>(0, this);
    shownOffset_->setFollowsReducedMotion(true);
    connect(visibility_, &series::AnimatedValueBase::changed, this, [this] {
        placeCard();
        update();
    });
    connect(visibility_, &series::AnimatedValueBase::finished, this, [this] {
        placeCard();
        // Only the end of a fade-out removes the peek; the fade-in ends here too. The follow-up is
        // taken out first and called last, so what it opens appears with the peek already removed.
        if (dismissing_ && !removed_ && visibility_->value() <= 0) {
            const std::function<void()> followUp = std::exchange(followUp_, {});
            remove();
            if (followUp)
                followUp();
        }
    });
    connect(shownOffset_, &series::AnimatedValueBase::changed, this, [this] {
        placeCard();
        update();
    });
    connect(shownOffset_, &series::AnimatedValueBase::finished, this, [this] { placeCard(); });

    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("note-peek-card"));
    card_->hide();
    preview_ = new PreviewFrame(card_);
    cover_ = new PageCover(notebook_, library_, true, current_, preview_);
    cover_->setRadius(kRadius);
    cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
    neighbour_ = new PageCover(notebook_, library_, true, current_, preview_);
    neighbour_->setRadius(kRadius);
    neighbour_->setAttribute(Qt::WA_TransparentForMouseEvents);
    neighbour_->hide();
    slide_ = new series::AnimatedValue<double>(0, this);
    slide_->setFollowsReducedMotion(true);
    connect(slide_, &series::AnimatedValueBase::changed, this, [this] { placeSlide(slide_->value()); });
    connect(slide_, &series::AnimatedValueBase::finished, this, [this] {
        // A target of -1 means no page turn is pending. It is reset before the page changes, so a
        // further finish signal finds nothing to do.
        if (slideTarget_ < 0)
            return;
        const int target = std::exchange(slideTarget_, -1);
        if (target != current_)
            showPage(target);
        slide_->jumpTo(0);
        placeSlide(0);
    });
    // Created after the covers so that it lies above them, with the pill above it in turn.
    failed_ = new FailedPanel(preview_);
    failed_->hide();
    pill_ = new PagePill(preview_);
    static_cast<PagePill*>(pill_)->setText(pillText());
    if (options_.showActions) {
        actions_ = new ActionsPanel(card_);
        buildActions();
    }
    input_ = new InputLayer(this);
    // From here on current() returns this peek, even while an older one is still fading out.
    newest() = this;
    layOut();
    // The value runs evenly from 0 to 1; the easing is applied in paintEvent.
    visibility_->animateTo(1, kShowMs, QEasingCurve(QEasingCurve::Linear));
    loadContent();
}

NotePeek::~NotePeek() {
    // Empty when remove() has already run; needed when the peek is deleted along with its host.
    showBeneath(std::exchange(hiddenBeneath_, {}));
    slide_->stop();
    visibility_->stop();
    shownOffset_->stop();
    if (!removed_ && route_ && history_)
        route_->removeLocalHistoryEntry(history_);
}

NotePeek* NotePeek::current() { return newest(); }

QWidget* NotePeek::inputLayer() const { return input_; }

double NotePeek::visibility() const { return visibility_->value(); }

// Page index 2 of 10 reads "3 / 10ページ"; an empty notebook reads "0 / 0ページ".
QString NotePeek::pillText() const {
    return QString::number(pageCount() == 0 ? 0 : current_ + 1) + QStringLiteral(" / ") +
           QString::number(pageCount()) + QStringLiteral("ページ");
}

void NotePeek::attach(series::SeriesOverlayEntry* entry, series::SeriesRoute* route,
                      series::LocalHistoryEntry* history) {
    entry_ = entry;
    route_ = route;
    history_ = history;
    // Gives back what an earlier attach may hold before hiding anew, or those counts would never
    // return to zero. Hiding needs the peek in its final place in the widget tree, so this comes
    // after the overlay insert.
    showBeneath(std::exchange(hiddenBeneath_, {}));
    hiddenBeneath_ = hideBeneath(this);
    captureBackdrop();
    layOut();
}

// Called when the route has dropped the entry itself, so that remove() doesn't try to take it out
// a second time.
void NotePeek::historyRemoved() { history_ = nullptr; }

void NotePeek::loadContent() {
    if (!library_)
        return;
    const QPointer<NotePeek> self(this);
    engine::whenDone(library_->ensureLoaded(notebook_), self, [self](QFuture<void> loaded) {
        // A successful load needs nothing here; failure and cancellation both bring up the error
        // panel.
        if (!engine::failureOf(loaded) && !loaded.isCanceled())
            return;
        self->loadFailed_ = true;
        self->failed_->show();
        self->failed_->raise();
        // Raising the panel covered the pill, so the pill is lifted again.
        self->pill_->raise();
        self->placeCard();
        self->update();
    });
}

void NotePeek::buildActions() {
    if (!actions_)
        return;
    // The old content is replaced as a whole, because a builder may return different actions for
    // another page.
    delete actionsContent_;
    actionsContent_ = nullptr;
    const QPointer<NotePeek> self(this);
    NotePeekDismissThen dismissThen = [self](std::function<void()> followUp) {
        if (self)
            self->dismiss(std::move(followUp));
    };
    if (options_.actionsBuilder)
        actionsContent_ = options_.actionsBuilder(current_, dismissThen);
    // Stands in both when there is no builder and when the builder returns null.
    if (!actionsContent_) {
        actionsContent_ = new OpenRow(options_.canOpen, [self, dismissThen] {
            if (!self)
                return;
            // The page is read at the press, so this row stays right after a page turn without
            // being rebuilt. Page and callback are copied because the follow-up runs once the peek
            // has been removed.
            const int page = self->current_;
            auto open = self->open_;
            dismissThen([open, page] {
                if (open)
                    open(page);
            });
        });
    }
    actionsContent_->setParent(actions_);
    // Changing a widget's parent hides it, so it has to be shown again.
    actionsContent_->show();
}

// Centres preview, gap of 10 and actions as one block between the insets. With 720 available below
// an inset of 50, a side of 352 and actions 128 high, the block is 490 and the preview starts at
// 165. If the block is too high it starts at the upper inset.
QRectF NotePeek::previewRect() const {
    const NotePeekLayout layout = NotePeekLayout::compute(size(), series::SeriesMedia::of(this).padding,
                                                          options_.showActions);
    const QRectF actions = actionsRect();
    const double total = layout.side + (options_.showActions ? 10 + actions.height() : 0);
    const QMarginsF safe = series::SeriesMedia::of(this).padding;
    const double top = safe.top() + std::max(0.0, (layout.available - total) / 2);
    return QRectF((width() - layout.side) / 2, top, layout.side, layout.side);
}

// The panel takes the height its content wants, at least one row and at most the layout's limit.
// The vertical position repeats the sum in previewRect, so the two must change together.
QRectF NotePeek::actionsRect() const {
    if (!options_.showActions || !actionsContent_)
        return QRectF();
    const NotePeekLayout layout = NotePeekLayout::compute(size(), series::SeriesMedia::of(this).padding, true);
    const int width = int(std::floor(layout.actionsWidth));
    const int wanted = actionsContent_->hasHeightForWidth() ? actionsContent_->heightForWidth(width)
                                                            : actionsContent_->sizeHint().height();
    const double height = std::min(layout.actionsHeight, double(std::max(wanted, kRowHeight)));
    // Placed under the preview (whose top depends on this height).
    const double total = layout.side + 10 + height;
    const QMarginsF safe = series::SeriesMedia::of(this).padding;
    const double top = safe.top() + std::max(0.0, (layout.available - total) / 2);
    return QRectF((this->width() - layout.actionsWidth) / 2, top + layout.side + 10, layout.actionsWidth, height);
}

void NotePeek::layOut() {
    const QRectF preview = previewRect();
    const QRectF actions = actionsRect();
    const QRectF card = actions.isNull() ? preview : preview.united(actions);
    // Rounded outwards to whole pixels so that the card covers both parts; their positions are
    // then made relative to it.
    const QRect cardRect = card.toAlignedRect();
    card_->setGeometry(cardRect);
    const QRect previewLocal = preview.translated(-cardRect.topLeft()).toRect();
    preview_->setGeometry(previewLocal);
    // A running slide keeps its place through a new layout; otherwise the page goes back to the
    // middle.
    placeSlide(slide_->isAnimating() ? slideX_ : 0);
    failed_->setGeometry(preview_->rect());
    pill_->move((preview_->width() - pill_->width()) / 2, preview_->height() - 10 - pill_->height());
    if (actions_) {
        actions_->setGeometry(actions.translated(-cardRect.topLeft()).toRect());
        if (actionsContent_)
            actionsContent_->setGeometry(actions_->rect());
    }
    // The picture shows the old layout, so it is dropped and placeCard takes a new one if the card
    // is moving.
    cardPicture_ = QPixmap();
    placeCard();
}

// Decides between live widgets and picture: the card is live only when fully shown, not held, not
// closing and exactly at its place.
bool NotePeek::atRest() const {
    return !dismissing_ && !dragging_ && visibility_->value() >= 1 && shownOffset_->value() == 0;
}

// Switches the card between widgets and picture and moves the input layer along. Drawing or
// showing the card can cause a resize that leads back here, so the flag makes such calls return at
// once; resizeEvent checks it too.
void NotePeek::placeCard() {
    if (placing_)
        return;
    const QScopedValueRollback<bool> placing(placing_, true);
    const bool rest = atRest();
    if (!isVisible()) {
        // A picture is taken once the peek is on screen.
    } else if (!rest && (card_->isVisible() || cardPicture_.isNull())) {
        // The picture is taken before the card is hidden. From then on paintEvent draws it faded,
        // shifted and scaled.
        cardPicture_ = pictureOf(card_);
        card_->hide();
    } else if (rest && !card_->isVisible()) {
        card_->show();
        cardPicture_ = QPixmap();
    }
    const double d = shownOffset_->value();
    // The layer follows the shift of the card but not its scaling.
    input_->setGeometry(previewRect().translated(0, NotePeekLayout::dragShift(d)).toRect());
    input_->raise();
}

void NotePeek::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!placing_)
        layOut();
}

void NotePeek::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeCard();
}

void NotePeek::captureBackdrop() {
    if (!window() || size().isEmpty())
        return;
    const QRect rect(mapTo(window(), QPoint(0, 0)), size());
    series::BackdropCapture::Result captured = series::BackdropCapture::capture(this, rect, kBackdropScale);
    backdrop_ = captured.image;
    // The blur radius shrinks with the picture: a sigma of 20 at full size would be 5 here, and
    // stretching brings the look back.
    if (!backdrop_.isNull())
        series::BoxBlur::blurInPlace(backdrop_, kBlurSigma * kBackdropScale);
}

void NotePeek::paintEvent(QPaintEvent*) {
    // Halfway through the fade, v is 0.875: the dimming has alpha 40 of its final 46, and the card
    // is drawn at 0.985 of its size before any drag.
    const double v = easeOutCubic(visibility_->value());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!backdrop_.isNull()) {
        painter.setOpacity(v);
        painter.drawImage(QRectF(rect()), backdrop_);
    }
    painter.setOpacity(1);
    painter.fillRect(rect(), QColor(0, 0, 0, int(std::lround(255 * 0.18 * v))));
    if (!card_->isVisible() && !cardPicture_.isNull()) {
        const double d = shownOffset_->value();
        const double scale = (0.88 + 0.12 * v) * NotePeekLayout::dragScale(d);
        const QRectF card = card_->geometry();
        painter.setOpacity(v);
        // The origin moves to the card's centre, so that scaling draws it in from all sides.
        painter.translate(card.center() + QPointF(0, NotePeekLayout::dragShift(d)));
        painter.scale(scale, scale);
        painter.drawPixmap(QRectF(-card.width() / 2, -card.height() / 2, card.width(), card.height()), cardPicture_,
                           QRectF(cardPicture_.rect()));
    }
}

void NotePeek::mousePressEvent(QMouseEvent* event) {
    pressedOutside_ = event->button() == Qt::LeftButton && !card_->geometry().contains(event->position().toPoint());
}

void NotePeek::mouseReleaseEvent(QMouseEvent* event) {
    // Closing needs both press and release outside the card. Its rectangle spans preview and
    // actions, so the gap between them counts as inside.
    const bool outside = pressedOutside_ && !card_->geometry().contains(event->position().toPoint());
    pressedOutside_ = false;
    if (outside)
        dismiss();
}

void NotePeek::tapPreview() {
    if (dismissing_ || !options_.canOpen)
        return;
    const int page = current_;
    auto open = open_;
    // Opening waits for the fade-out. The lambda holds copies, since it runs after the peek has
    // been removed.
    dismiss([open, page] {
        if (open)
            open(page);
    });
}

void NotePeek::showPage(int index) {
    if (!options_.swipePages || dismissing_ || pageCount() == 0)
        return;
    index = std::clamp(index, 0, pageCount() - 1);
    if (index == current_)
        return;
    current_ = index;
    cover_->setInputs(notebook_, library_, true, current_);
    static_cast<PagePill*>(pill_)->setText(pillText());
    // Content from a builder belongs to one page and is built again before layOut, which reads its
    // height.
    if (options_.actionsBuilder)
        buildActions();
    layOut();
}

void NotePeek::followSwipe(double dx) {
    if (!options_.swipePages || dismissing_ || pageCount() == 0)
        return;
    slide_->stop();
    // Past the first or the last page the pages follow the finger only a little.
    const int toward = current_ + (dx < 0 ? 1 : -1);
    // On the first page a pull of 100 to the right moves it by 30, as there is no page on that
    // side.
    if (toward < 0 || toward >= pageCount())
        dx *= 0.3;
    placeSlide(dx);
}

void NotePeek::endSwipe(int step) {
    if (!options_.swipePages || dismissing_ || pageCount() == 0)
        return;
    // On the last page a step forward is clamped to the current page, which then slides back to
    // the middle.
    const int target = std::clamp(current_ + step, 0, pageCount() - 1);
    const double width = preview_->width();
    // Cleared before the jump, so that a signal from it can't turn a page; the slide then starts
    // where the finger left off.
    slideTarget_ = -1;
    slide_->jumpTo(slideX_);
    // The turned page slides the rest of the way out, or the current one slides back.
    const double end = target > current_ ? -width : target < current_ ? width : 0.0;
    // Already at the end there is nothing to animate, so the turn is done at once.
    if (end == slideX_) {
        if (target != current_)
            showPage(target);
        placeSlide(0);
        return;
    }
    slideTarget_ = target;
    slide_->animateTo(end, kSlideMs, QEasingCurve(QEasingCurve::OutCubic));
}

// Places the current page at the offset and the page coming in right beside it. With a width of
// 300 and x = -80 the current page sits at -80 and the next one at 220.
void NotePeek::placeSlide(double x) {
    slideX_ = x;
    const QRect area = preview_->rect();
    cover_->setGeometry(area.translated(int(std::lround(x)), 0));
    const int toward = x < 0 ? current_ + 1 : current_ - 1;
    if (x == 0 || toward < 0 || toward >= pageCount()) {
        neighbour_->hide();
        return;
    }
    // Remembers the page already given, so inputs aren't set for every move. An unset property
    // reads as 0, which is also a page, hence the validity check.
    if (neighbour_->property("page").toInt() != toward || !neighbour_->property("page").isValid()) {
        neighbour_->setInputs(notebook_, library_, true, toward);
        neighbour_->setProperty("page", toward);
    }
    neighbour_->setGeometry(area.translated(int(std::lround(x + (x < 0 ? area.width() : -area.width()))), 0));
    neighbour_->show();
    neighbour_->stackUnder(pill_);
}

void NotePeek::beginDrag() {
    if (dismissing_)
        return;
    dragging_ = true;
    // Takes over from a spring-back that may still be running. The explicit call after it switches
    // to the picture even when the offset hasn't changed.
    shownOffset_->jumpTo(dragOffset_);
    placeCard();
}

void NotePeek::updateDrag(double delta) {
    if (dismissing_ || !dragging_)
        return;
    dragOffset_ += delta;
    shownOffset_->jumpTo(dragOffset_);
}

void NotePeek::endDrag(double downwardSpeed) {
    if (dismissing_ || !dragging_)
        return;
    // A long drag closes the peek by itself; a shorter one also needs downward speed. The offset
    // isn't reset, so the card fades out from where it was let go.
    if (dragOffset_ > kDismissDistance || (dragOffset_ > kFlingDistance && downwardSpeed > kFlingSpeed)) {
        dragging_ = false;
        dismiss();
        return;
    }
    cancelDrag();
}

void NotePeek::cancelDrag() {
    if (dismissing_)
        return;
    dragging_ = false;
    // The finger's offset is zero at once, so a new drag starts from there, while the shown offset
    // springs back with an overshoot.
    dragOffset_ = 0;
    shownOffset_->animateTo(0, kSpringMs, series::SeriesCurves::easeOutBack());
    placeCard();
}

// The first call wins: one made while closing is under way is ignored along with its follow-up.
void NotePeek::dismiss(std::function<void()> followUp) {
    if (dismissing_ || removed_)
        return;
    dismissing_ = true;
    followUp_ = std::move(followUp);
    // With the flag set the card is no longer at rest, so this swaps it for the picture before the
    // fade begins.
    placeCard();
    visibility_->animateTo(0, kHideMs, QEasingCurve(QEasingCurve::Linear));
}

// Takes the peek away at once, without a fade, and leaves a pending follow-up uncalled. Later
// calls do nothing.
void NotePeek::remove() {
    if (removed_)
        return;
    removed_ = true;
    showBeneath(std::exchange(hiddenBeneath_, {}));
    visibility_->stop();
    shownOffset_->stop();
    if (route_ && history_)
        route_->removeLocalHistoryEntry(history_);
    history_ = nullptr;
    if (entry_ && entry_->isInserted()) {
        entry_->remove();
    } else {
        // A peek that isn't in an overlay has to delete itself, and does so later because it may
        // be inside one of its own signals.
        hide();
        deleteLater();
    }
}

std::function<QWidget*(int page, NotePeekDismissThen dismissThen)> notePeekChoiceActions(
    std::function<QList<series::SeriesChoiceOption>(int page)> choices,
    std::function<void(int page, const QVariant& value)> chosen, QList<QVariant> destructive,
    NotesSubOptions subOptions) {
    // The builder is called again for each page, so the choices can depend on it. The page is
    // fixed in the list built for it, and the chosen value is passed on once the peek has been
    // removed.
    return [choices = std::move(choices), chosen = std::move(chosen), destructive = std::move(destructive),
            subOptions = std::move(subOptions)](int page, NotePeekDismissThen dismissThen) -> QWidget* {
        NotesGlassChoicesOptions options;
        options.options = choices ? choices(page) : QList<series::SeriesChoiceOption>();
        options.subOptions = subOptions;
        options.destructive = destructive;
        options.onSelected = [chosen, page, dismissThen](const QVariant& value) {
            dismissThen([chosen, page, value] {
                if (chosen)
                    chosen(page, value);
            });
        };
        auto* list = new NotesGlassChoices(std::move(options));
        list->setObjectName(QStringLiteral("note-peek-choices"));
        return list;
    };
}

// Creates, inserts and attaches a peek and returns a function that takes it away. Without a
// context, overlay or notebook it shows nothing, and the returned function does nothing.
std::function<void()> showNotePeek(QWidget* context, Library* library, NotebookPtr notebook,
                                   std::function<void(int)> open, NotePeekOptions options) {
    series::SeriesOverlay* overlay = context ? series::SeriesOverlay::root(context) : nullptr;
    if (!overlay || !notebook)
        return [] {};
    // Taken from the opener because the peek lives under the overlay's host and wouldn't inherit
    // themes set lower down around the opener.
    const series::ThemeSnapshot themes = series::SeriesTheme::capture(context);
    auto* peek = new NotePeek(overlay->host(), library, std::move(notebook), std::move(open), std::move(options));
    themes.applyTo(peek);
    series::SeriesOverlayEntry* entry =
        overlay->insert(peek, {.layout = [](QSize host, const series::SeriesMedia&) { return QRect(QPoint(), host); }});
    series::SeriesRoute* route = series::SeriesRoute::of(context);
    const QPointer<NotePeek> guard(peek);
    series::LocalHistoryEntry* history = nullptr;
    if (route) {
        history = route->addLocalHistoryEntry([guard] {
            if (!guard)
                return;
            // Going back removes the history entry first; the peek forgets it and then fades out.
            guard->historyRemoved();
            guard->dismiss();
        });
    }
    peek->attach(entry, route, history);
    peek->show();
    // The guard lets the function be called repeatedly, or after the peek has closed by itself.
    return [guard] {
        if (guard)
            guard->remove();
    };
}

}  // namespace notes
