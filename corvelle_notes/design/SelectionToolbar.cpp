/*
 * Builds a column of one or two capsules: the row of buttons, and above it a label capsule that
 * exists only while a label is set. Each capsule paints its own fill and border from the theme
 * around it and keeps a shadow registration in step with its size. The toolbar marks itself with
 * the selection toolbar scope, which is how the controls placed in it learn where they are.
 * setLabel() creates, updates or removes the upper capsule, and the column's spacing changes with
 * it.
 */
#include "design/SelectionToolbar.h"

#include "design/GlassForeground.h"
#include "design/SelectionToolbarScope.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace notes {

SelectionCapsule::SelectionCapsule(QWidget* content, const QString& key, QWidget* parent)
    : QWidget(parent), content_(content) {
    setObjectName(key);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);  // the border
    layout->setSpacing(0);
    if (content_)
        layout->addWidget(content_);
    refreshShadow();
}

QColor SelectionCapsule::fill() const {
    return series::Theme::of(this).isDark() ? QColor::fromRgba(kDarkFill) : QColor(Qt::white);
}

QColor SelectionCapsule::borderColor() {
    QColor color = QColor::fromRgba(kBorder);
    color.setAlphaF(kBorderOpacity);
    return color;
}

// Half the shorter side gives round ends, such as 23 for a capsule 200 x 46. The constructor's
// call creates the registration; the calls on resize only restyle it.
void SelectionCapsule::refreshShadow() {
    const QRectF r(rect());
    const series::ShadowStyle style = series::ShadowStyle::roundedRect(r, std::min(r.width(), r.height()) / 2,
                                                                       QColor::fromRgba(kShadow), QPointF(0, 3), 10);
    if (!shadow_)
        shadow_ = new series::ShadowRegistration(this, style);
    else
        updateShadowStyle(shadow_, style);
}

void SelectionCapsule::resizeEvent(QResizeEvent*) { refreshShadow(); }

void SelectionCapsule::paintEvent(QPaintEvent*) {
    // The label follows the theme of the place the toolbar is in.
    if (auto* label = findChild<QLabel*>(QStringLiteral("selection-angle-label"))) {
        const QColor text = QColor::fromRgba(series::Theme::of(this).colorScheme.onSurface);
        // The palette is written only when the colour differs, because setting it asks for another
        // repaint and would otherwise do so from every paint.
        if (label->palette().color(QPalette::WindowText) != text) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, text);
            label->setPalette(palette);
        }
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half the border's width so that the 1-wide pen stays within the widget: a height
    // of 46 leaves 45 and a radius of 22.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    // The shadow lies outside the capsule: its shadow host paints it (a capsule painted
    // where there is none stays without).
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(fill());
    painter.drawRoundedRect(r, radius, radius);
}

SelectionToolbar::SelectionToolbar(QWidget* child, std::optional<QString> label, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The theme comes from where the toolbar is placed (the buttons draw their icons in its
    // on-surface colour at 20).
    SelectionToolbarScope::mark(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QWidget;
    row->setFixedHeight(kRowHeight);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    if (child)
        rowLayout->addWidget(child);
    // The capsule's layout takes the row as its child, and the column then takes the capsule, so
    // the whole chain belongs to the toolbar.
    action_ = new SelectionCapsule(row, QStringLiteral("selection-action-capsule"));
    column->addWidget(action_, 0, Qt::AlignHCenter);
    setLabel(std::move(label));
}

void SelectionToolbar::setLabel(std::optional<QString> label) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    // No label removes the capsule, while an empty string is still a label and keeps it. The label
    // view lies inside the capsule and is deleted with it, so both pointers are cleared together.
    if (!label) {
        if (angle_) {
            column->removeWidget(angle_);
            delete angle_;
            angle_ = nullptr;
            labelView_ = nullptr;
            column->setSpacing(0);
        }
        return;
    }
    if (!angle_) {
        labelView_ = new QLabel;
        QFont font = labelView_->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        labelView_->setFont(font);
        labelView_->setFixedHeight(18);  // line height 1.5
        labelView_->setObjectName(QStringLiteral("selection-angle-label"));
        auto* inset = new QWidget;
        auto* insetLayout = new QHBoxLayout(inset);
        insetLayout->setContentsMargins(14, 4, 14, 4);
        insetLayout->addWidget(labelView_);
        angle_ = new SelectionCapsule(inset, QStringLiteral("selection-angle-capsule"));
        // Index 0 puts the label above the action capsule, which is already in the column. The gap
        // is set only now, since a lone row needs none.
        column->insertWidget(0, angle_, 0, Qt::AlignHCenter);
        column->setSpacing(kLabelGap);
    }
    labelView_->setText(*label);
}

std::optional<QString> SelectionToolbar::label() const {
    return labelView_ ? std::optional<QString>(labelView_->text()) : std::nullopt;
}

}  // namespace notes
