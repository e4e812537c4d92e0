/*
 * Builds an icon button that rearranges itself according to where it sits in the widget tree. The
 * constructor picks the icon and wires the callback, then place() decides between standing
 * directly in the layout and being wrapped in a surface. event() runs place() again when the
 * button is reparented or shown, and placedFor_ remembers the last result so that nothing is
 * rebuilt without a change. The inner button paints the wash, tints a kit glyph and keeps the icon
 * centred.
 */
#include "design/SelectionButton.h"

#include "design/SelectionIcons.h"
#include "design/SelectionSurface.h"
#include "design/SelectionToolbarScope.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace notes {

namespace {

// The icon button: a round wash while hovered or pressed, the icon centred.
class IconButton : public QAbstractButton {
public:
    IconButton(int size, QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(size, size);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    void setIcon(QWidget* icon) {
        icon_ = icon;
        // A kit glyph without a colour of its own is drawn like the drawn icons: in the
        // on-surface colour of the place, dimmed while disabled.
        glyph_ = qobject_cast<series::SeriesGlyph*>(icon);
        // A glyph with its own colour is left out of glyph_, so painting never recolours it; icon_
        // still lays it out.
        if (glyph_ && glyph_->color())
            glyph_ = nullptr;
        if (icon_) {
            icon_->setParent(this);
            // Lets presses on the icon reach the button beneath it.
            icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
            icon_->show();
        }
        layOut();
    }

protected:
    void resizeEvent(QResizeEvent*) override { layOut(); }
    void paintEvent(QPaintEvent*) override {
        // The theme may change without telling: the glyph follows it at every paint (the
        // children paint after this button).
        const QRgb onSurface = series::Theme::of(this).colorScheme.onSurface;
        if (glyph_) {
            glyph_->setColor(onSurface);
            glyph_->setOpacity(isEnabled() ? 1.0 : kDisabledOpacity);
        }
        // No wash for a disabled button, nor for one at rest.
        if (!isEnabled() || (!underMouse() && !isDown()))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = QColor::fromRgba(onSurface);
        wash.setAlphaF(isDown() ? 0.12 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawEllipse(QRectF(rect()));
    }
    void changeEvent(QEvent* event) override {
        QAbstractButton::changeEvent(event);
        if (event->type() == QEvent::EnabledChange && icon_) {
            icon_->setEnabled(isEnabled());
            // The glyph's dimming is set in paintEvent, so a change of the enabled state needs a
            // repaint.
            update();
        }
    }

private:
    // Runs on resizes and when an icon is set; a change of the icon's size alone does not bring it
    // here. In a square of 44, an icon of 24 sits at 10 and one of 20 at 12.
    void layOut() {
        if (icon_)
            icon_->move((width() - icon_->width()) / 2, (height() - icon_->height()) / 2);
    }
    static constexpr double kDisabledOpacity = 0.38;
    QWidget* icon_ = nullptr;
    QPointer<series::SeriesGlyph> glyph_;
};

}  // namespace

SelectionButton::SelectionButton(const QString& label, QWidget* icon, std::function<void()> onPressed, int size,
                                 QWidget* parent)
    : QWidget(parent), label_(label), size_(size), drawn_(selectionIconFor(label)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* button = new IconButton(size, this);
    button_ = button;
    button_->setToolTip(label);
    button_->setAccessibleName(label);
    button_->setEnabled(bool(onPressed));
    if (onPressed)
        connect(button_, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
    if (!drawn_.isEmpty()) {
        // The button owns the given icon, so it is deleted when a drawn one takes its place.
        delete icon;
        icon_ = new SelectionIconView(drawn_, 20);
    } else {
        icon_ = icon;
    }
    if (icon_)
        button->setIcon(icon_);
    // Needs button_ and icon_ in place, so it comes last.
    place();
}

SelectionSurface* SelectionButton::surface() const { return surface_; }

// Follows the last placement, not the current parent; before the first one it gives 24.
int SelectionButton::iconBox() const { return placedFor_ == 1 ? 20 : 24; }

bool SelectionButton::inToolbar() const { return SelectionToolbarScope::inside(this); }

void SelectionButton::place() {
    const int inside = inToolbar() ? 1 : 0;
    if (inside == placedFor_)
        return;
    // Must be set before iconBox() is called, which reads it.
    placedFor_ = inside;
    const int box = iconBox();
    if (icon_) {
        if (auto* drawn = qobject_cast<SelectionIconView*>(icon_))
            drawn->setFixedSize(box, box);
        else
            icon_->setFixedSize(box, box);
        button_->resize(button_->size());
        // Resizing to the same size sends no event, so one is sent by hand to make the inner
        // button centre the icon at its new size.
        QResizeEvent resize(button_->size(), button_->size());
        QCoreApplication::sendEvent(button_, &resize);
    }
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    if (inside) {
        // The button leaves the surface before the surface goes.
        button_->setParent(this);
        delete surface_;
        layout->addWidget(button_);
        layout->setContentsMargins(0, 0, 0, 0);
    } else {
        // Taken out of the layout first, because the surface goes into the layout in its place.
        layout->removeWidget(button_);
        surface_ = new SelectionSurface(button_, true, this);
        layout->addWidget(surface_);
        layout->setContentsMargins(kSurfaceMargin, 0, kSurfaceMargin, 0);
    }
    // Reparenting hides a widget, so the button is shown again.
    button_->show();
    // With the default size this is 44 by 44 inside a toolbar and 50 by 44 outside, where the
    // margins are added to the width alone.
    setFixedSize(size_ + (inside ? 0 : 2 * kSurfaceMargin), size_);
}

// ParentChange reports only this widget's own parent; Show also catches a move of some ancestor
// into or out of a toolbar.
bool SelectionButton::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        place();
    return handled;
}

}  // namespace notes
