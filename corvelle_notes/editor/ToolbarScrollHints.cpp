/*
 * Wraps a sideways scrolling row and overlays a hint on each side where more of the row is hidden.
 * horizontalScroll builds the scroll area with its wheel, drag and offset handling, and the
 * constructor takes a scroll area as its child. From then on the horizontal scroll bar is the
 * shared state: wheel, drag and restored offset write its value, and its valueChanged and
 * rangeChanged signals bring the hints up to date through refresh.
 */
#include "editor/ToolbarScrollHints.h"

#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "design/GlassForeground.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace notes {

namespace {

// A chevron pointing toward the hidden part of the row, in the glass's foreground.
class ScrollHint : public QWidget {
public:
    ScrollHint(bool before, QWidget* parent) : QWidget(parent), before_(before) {
        // The hint lies over the row's edge, so it lets presses through to the button beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(before ? QStringLiteral("toolbar-scroll-hint-before") : QStringLiteral("toolbar-scroll-hint-after"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = QColor::fromRgba(GlassForeground::foregroundFor(GlassForeground::darkBackdropOf(this)));
        color.setAlphaF(0.45);
        QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const double cx = width() / 2.0;
        const double cy = height() / 2.0;
        const double dx = before_ ? 2.0 : -2.0;
        QPainterPath chevron;
        chevron.moveTo(cx - dx, cy - 4);
        chevron.lineTo(cx + dx, cy);
        chevron.lineTo(cx - dx, cy + 4);
        painter.drawPath(chevron);
    }

private:
    bool before_;
};

// A finger or pen dragged sideways over the row scrolls it (a mouse uses the wheel); the
// buttons keep their taps.
class RowDrag : public series::DragRecognizer {
public:
    explicit RowDrag(QObject* parent) : DragRecognizer(Axis::Horizontal, parent) {}
    bool isPointerAllowed(const series::PointerEvent& event) const override {
        return event.kind != series::PointerKind::Mouse && DragRecognizer::isPointerAllowed(event);
    }
};

// The row's scroll view: a vertical wheel turn scrolls sideways.
class RowScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        // The axis with the larger turn wins, and a tie goes to the vertical one.
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = horizontalScrollBar();
        // Left unaccepted when the row fits, so that a parent widget can use the turn.
        if (step == 0 || bar->maximum() <= 0) {
            event->ignore();
            return;
        }
        // One usual notch of 120 moves the row by 60 pixels, and turning the wheel up moves
        // towards the start.
        bar->setValue(bar->value() - step / 2);
        event->accept();
    }
};

}  // namespace

ToolbarScrollHints::ToolbarScrollHints(QScrollArea* scroll, QWidget* parent) : QWidget(parent), scroll_(scroll) {
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("toolbar-scroll-hints"));
    if (scroll_) {
        scroll_->setParent(this);
        QScrollBar* bar = scroll_->horizontalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &ToolbarScrollHints::refresh);
        connect(bar, &QScrollBar::rangeChanged, this, &ToolbarScrollHints::refresh);
    }
    refresh();
}

// With a range of 0 to 120, only moreAfter holds at 0, both hold at 60 and only moreBefore holds
// at 120; a row that fits has an empty range and neither holds.
bool ToolbarScrollHints::moreBefore() const {
    return scroll_ && scroll_->horizontalScrollBar()->value() > scroll_->horizontalScrollBar()->minimum();
}

bool ToolbarScrollHints::moreAfter() const {
    return scroll_ && scroll_->horizontalScrollBar()->value() < scroll_->horizontalScrollBar()->maximum();
}

QScrollArea* ToolbarScrollHints::horizontalScroll(QWidget* row, ScrollOffsets* offsets, const QString& key) {
    auto* scroll = new RowScroll();
    scroll->setObjectName(QStringLiteral("toolbar-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The bars are only kept out of view; the horizontal one still holds the range and value that
    // the scrolling and the hints rely on.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->setAttribute(Qt::WA_TranslucentBackground);
    if (row) {
        row->setAutoFillBackground(false);
        row->setAttribute(Qt::WA_TranslucentBackground);
        scroll->setWidget(row);
    }
    auto* drag = new RowDrag(nullptr);  // owned by the area
    QScrollBar* dragged = scroll->horizontalScrollBar();
    QObject::connect(drag, &series::DragRecognizer::dragUpdate, dragged,
                     [dragged](const series::DragDetails& details) {
                         // Subtracted so that the row follows the finger: a drag of 12 to the
                         // right lowers the value by 12.
                         dragged->setValue(dragged->value() - int(std::round(details.delta.x())));
                     });
    series::PointerArea::attach(scroll->viewport())->addRecognizer(drag);
    if (offsets && !key.isEmpty()) {
        QScrollBar* bar = scroll->horizontalScrollBar();
        const int kept = offsets->value(key);
        // The store may be destroyed before the scroll bar; the pointer then turns null and saving
        // stops.
        const QPointer<ScrollOffsets> store(offsets);
        // The range is known once the row is laid out: the kept offset is applied when the
        // range first admits it.
        QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, kept](int, int maximum) {
            if (!bar->property("offsetRestored").toBool() && maximum > 0) {
                // Marked first because setValue emits valueChanged at once, and the handler below
                // checks the mark. A kept offset of 300 with a maximum of 180 is applied, and
                // stored again, as 180.
                bar->setProperty("offsetRestored", true);
                bar->setValue(std::min(kept, maximum));
            }
        });
        QObject::connect(bar, &QScrollBar::valueChanged, bar, [bar, store, key](int value) {
            // Before the restore a value of 0 is just the starting state and must not overwrite
            // the kept offset; afterwards 0 is a real position and is saved.
            if (store && (bar->property("offsetRestored").toBool() || value != 0))
                store->insert(key, value);
        });
    }
    return scroll;
}

QSize ToolbarScrollHints::sizeHint() const { return scroll_ ? scroll_->sizeHint() : QSize(); }

void ToolbarScrollHints::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (scroll_)
        scroll_->setGeometry(rect());
    placeHints();
    refresh();
}

void ToolbarScrollHints::placeHints() {
    if (before_)
        before_->setGeometry(0, 0, kHintWidth, height());
    if (after_)
        after_->setGeometry(width() - kHintWidth, 0, kHintWidth, height());
}

void ToolbarScrollHints::refresh() {
    const bool before = moreBefore();
    const bool after = moreAfter();
    // A hint is made the first time more of the row lies on its side.
    if ((before && !before_) || (after && !after_)) {
        if (before && !before_)
            before_ = new ScrollHint(true, this);
        if (after && !after_)
            after_ = new ScrollHint(false, this);
        // A new hint has no geometry yet, and no resize need follow to give it one.
        placeHints();
    }
    if (before_) {
        before_->setVisible(before);
        // The scroll area is a sibling, so the hint is raised to stay above it.
        before_->raise();
    }
    if (after_) {
        after_->setVisible(after);
        after_->raise();
    }
}

}  // namespace notes
