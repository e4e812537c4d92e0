/*
 * Draws three small state icons: the display mode, the page layout, and an input switch that is
 * struck through when off. The display mode picks a named NotesIcon, while the other two use plain
 * painter values that hold a colour and draw into any size. The widgets around them keep the state
 * and ask for a repaint or a new layout when it changes. The off slash is a child layer of its
 * own, made and deleted as the switch turns.
 */
#include "design/ChromeIcons.h"

#include "design/GlassForeground.h"
#include "design/NotesIcon.h"

#include "corvelle_ui/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPen>

namespace notes {

// DisplayModeIcon -----------------------------------------------------------------------------

DisplayModeIcon::DisplayModeIcon(Mode mode, QWidget* parent)
    : QWidget(parent), mode_(mode), icon_(new NotesIcon(iconName(mode), 0xFFFFFFFF, false, kSize, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(int(kSize), int(kSize));
    // Taken after the fixed size is set, since rect() depends on it; the size cannot change later,
    // so no resize handling is needed.
    icon_->setGeometry(rect());
}

void DisplayModeIcon::setMode(Mode mode) {
    if (mode_ == mode)
        return;
    mode_ = mode;
    icon_->setName(iconName(mode));
}

QString DisplayModeIcon::iconName(Mode mode) {
    switch (mode) {
    case Mode::Light:
        return QStringLiteral("display-light");
    case Mode::Dark:
        return QStringLiteral("display-dark");
    case Mode::System:
        break;
    }
    // System ends here, as would a value outside the three modes.
    return QStringLiteral("display-system");
}

// PageLayoutIcon ------------------------------------------------------------------------------

void PageLayoutPainter::paint(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, kStroke);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inset on both sides, which leaves room for the stroke, drawn half outside the frame's edge.
    const QRectF frame(kInset, kInset, size.width() - 2 * kInset, size.height() - 2 * kInset);
    painter.drawRect(frame);
    // Two columns are shown by an upright divider, one column by a level one between two stacked
    // pages.
    if (twoColumns)
        painter.drawLine(QPointF(frame.center().x(), frame.top()), QPointF(frame.center().x(), frame.bottom()));
    else
        painter.drawLine(QPointF(frame.left(), frame.center().y()), QPointF(frame.right(), frame.center().y()));
    painter.restore();
}

PageLayoutIcon::PageLayoutIcon(bool twoColumns, QWidget* parent) : QWidget(parent), twoColumns_(twoColumns) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kSize, kSize);
    // The icon theme comes from the surroundings (a button's pressed or disabled colour).
    auto* watch = new GlassContextWatch(this);
    // update() has several overloads; this picks the one without arguments.
    connect(watch, &GlassContextWatch::changed, this, qOverload<>(&QWidget::update));
}

void PageLayoutIcon::setTwoColumns(bool twoColumns) {
    if (twoColumns_ == twoColumns)
        return;
    twoColumns_ = twoColumns;
    update();
}

PageLayoutPainter PageLayoutIcon::painter() const {
    // Read at each paint, so a theme change needs only update(). Without a themed colour the icon
    // is opaque black.
    const std::optional<QRgb> themed = series::Theme::of(this).iconTheme.color;
    return {twoColumns_, QColor::fromRgba(themed.value_or(0xFF000000))};
}

QString PageLayoutIcon::buttonLabel(bool twoColumns) {
    // The label names what a tap will do, not the present state: with two columns shown it offers
    // one.
    return twoColumns ? QStringLiteral("ページを1列で表示") : QStringLiteral("ページを2列で表示");
}

void PageLayoutIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    painter().paint(p, QSizeF(size()));
}

void PageLayoutIcon::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        update();
}

// InputToggleIcon -----------------------------------------------------------------------------

QLineF OffSlash::line(QSizeF size) {
    // From top right to bottom left: in a 24 x 24 box, from (20.4, 3.6) to (3.6, 20.4).
    return QLineF(0.85 * size.width(), 0.15 * size.height(), 0.15 * size.width(), 0.85 * size.height());
}

void OffSlash::paint(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, kStroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(line(size));
    painter.restore();
}

namespace {

// The slash layer over an input switch's glyph.
class OffSlashLayer : public QWidget {
public:
    OffSlashLayer(QColor color, QWidget* parent) : QWidget(parent), slash_{color} {
        setObjectName(QStringLiteral("input-toggle-slash"));
        // Clicks pass through the layer to what lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    void setColor(QColor color) {
        const OffSlash next{color};
        if (!next.shouldRepaint(slash_))
            return;
        slash_ = next;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        slash_.paint(painter, QSizeF(size()));
    }

private:
    OffSlash slash_;
};

}  // namespace

InputToggleIcon::InputToggleIcon(bool on, QColor slashColor, QWidget* glyph, QWidget* parent)
    : QWidget(parent), on_(on), slashColor_(slashColor), glyph_(glyph) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (glyph_)
        glyph_->setParent(this);
    // on_ is already set, but this call also makes the slash layer when the switch starts off.
    setOn(on);
    relayout();
}

void InputToggleIcon::setOn(bool on) {
    on_ = on;
    if (on_) {
        // Deleted at once and set to null, so the relayout() below does not touch it. A new layer
        // needs show(), as a child added to a visible parent stays hidden.
        delete slash_;
        slash_ = nullptr;
    } else if (!slash_) {
        slash_ = new OffSlashLayer(slashColor_, this);
        slash_->show();
    }
    relayout();
    updateGeometry();
}

void InputToggleIcon::setSlashColor(QColor color) {
    // Kept even while the switch is on and has no layer, for the next one made. The cast holds
    // because setOn() puts nothing but an OffSlashLayer in slash_.
    slashColor_ = color;
    if (auto* layer = static_cast<OffSlashLayer*>(slash_))
        layer->setColor(color);
}

QSize InputToggleIcon::sizeHint() const {
    if (!on_)
        return QSize(kOffSize, kOffSize);
    // A glyph without a size hint reports (-1, -1); expandedTo turns that into (0, 0).
    return glyph_ ? glyph_->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
}

void InputToggleIcon::resizeEvent(QResizeEvent*) { relayout(); }

void InputToggleIcon::relayout() {
    // Off: a 24 x 24 box in the middle of the view, the glyph centred in it at its own size.
    QRect box(QPoint(), QSize(kOffSize, kOffSize));
    box.moveCenter(rect().center());
    if (glyph_) {
        if (on_) {
            glyph_->setGeometry(rect());
        } else {
            // A glyph without a valid size hint fills the whole box.
            QRect own(QPoint(), glyph_->sizeHint().isValid() ? glyph_->sizeHint() : box.size());
            own.moveCenter(box.center());
            glyph_->setGeometry(own);
        }
    }
    if (slash_) {
        slash_->setGeometry(box);
        // The slash must stay above the glyph, its sibling.
        slash_->raise();
    }
}

}  // namespace notes
