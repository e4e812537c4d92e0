/*
 * Shows a row of action buttons or, in reading mode, a single leave button, inside one capsule
 * whose width is animated. setValues records the new state, swaps the buttons and starts the
 * animations of the width, the exit button's scale and the two fades; their changed signals then
 * drive applyWidth, applyExitScale and ChromeFadeSlot::apply. applyWidth resizes the bar, and
 * resizeEvent passes the new size on to the children, which no layout manages. The exit button's
 * widgets are made together on first use, so the methods that touch them return early until then.
 */
#include "editor/TabletEditorActionBar.h"

#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "design/GlassButton.h"
#include "design/GlassCapsule.h"
#include "design/GlassForeground.h"
#include "design/NotesElasticSurface.h"
#include "editor/ToolbarScrollHints.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace notes {

// ChromeFadeSlot ---------------------------------------------------------------------------

ChromeFadeSlot::ChromeFadeSlot(QWidget* parent)
    : QWidget(parent), opacity_(new series::AnimatedValue<double>(1.0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(opacity_, &series::AnimatedValueBase::changed, this, &ChromeFadeSlot::apply);
}

ChromeFadeSlot::~ChromeFadeSlot() = default;

double ChromeFadeSlot::opacity() const { return opacity_->value(); }

void ChromeFadeSlot::fadeTo(bool visible, int ms) {
    visible_ = visible;
    // Not visible: no pointers from the start of the fade.
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    if (visible)
        show();
    opacity_->animateTo(visible ? 1.0 : 0.0, ms, series::SeriesCurves::easeInOutCubic());
    // Applied directly as well, so the widget's state is right even when the value was already at
    // its target.
    apply();
}

void ChromeFadeSlot::apply() {
    const double value = opacity_->value();
    // At zero the slot is hidden even when a fade-in is just starting; the first tick above zero
    // shows it again.
    if (value <= 0) {
        series::SeriesMotionEffect::release(this);
        hide();
        return;
    }
    if (value >= 1) {
        series::SeriesMotionEffect::release(this);
    } else {
        series::SeriesMotionEffect::ensure(this)->setOpacity(value);
    }
    if (visible_ || value > 0)
        setVisible(true);
}

// TabletEditorActionBar --------------------------------------------------------------------

TabletEditorActionBar::TabletEditorActionBar(Values values, ScrollOffsets* offsets, QWidget* parent)
    : QWidget(parent),
      capsuleWidth_(new series::AnimatedValue<double>(0.0, this)),
      exitScale_(new series::AnimatedValue<double>(0.8, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("tablet-header-position"));

    capsule_ = new QWidget();
    capsule_->setObjectName(QStringLiteral("header-actions"));
    capsule_->setAttribute(Qt::WA_TranslucentBackground);
    auto* elastic = new NotesElasticSurface(capsule_, NotesElasticSurface::usualStretch, false, this);
    elastic->setObjectName(QStringLiteral("header-elastic"));

    glass_ = new GlassCapsule(kRadius, std::nullopt, false, capsule_);
    glass_->setObjectName(QStringLiteral("header-glass"));

    actionsSlot_ = new ChromeFadeSlot(capsule_);
    actionsSlot_->setObjectName(QStringLiteral("header-actions-fade"));
    // Created without a parent, because it goes to the scroll area, whose setWidget takes
    // ownership.
    row_ = new QWidget();
    row_->setObjectName(QStringLiteral("header-action-row"));
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    hints_ = new ToolbarScrollHints(
        ToolbarScrollHints::horizontalScroll(row_, offsets, QStringLiteral("tablet-header-tool-scroll")), actionsSlot_);

    connect(capsuleWidth_, &series::AnimatedValueBase::changed, this, &TabletEditorActionBar::applyWidth);
    connect(exitScale_, &series::AnimatedValueBase::changed, this, &TabletEditorActionBar::applyExitScale);

    // The first values take effect at once.
    readingMode_ = values.readingMode;
    width_ = values.width;
    onLeaveReading_ = std::move(values.onLeaveReading);
    setActions(std::move(values.actions));
    capsuleWidth_->jumpTo(readingMode_ ? kReadingWidth : std::max(width_, 0.0));
    exitScale_->jumpTo(readingMode_ ? 1.0 : 0.8);
    actionsSlot_->fadeTo(!readingMode_, 0);
    if (readingMode_)
        makeExit()->fadeTo(true, 0);
    layoutRow();
    applyWidth();
    applyExitScale();
}

ChromeFadeSlot* TabletEditorActionBar::makeExit() {
    if (exitSlot_)
        return exitSlot_;
    // Made the first time reading mode shows it, above the actions, and kept.
    exitSlot_ = new ChromeFadeSlot(capsule_);
    exitSlot_->setObjectName(QStringLiteral("exit-reading-fade"));
    exitScaleBox_ = new QWidget(exitSlot_);
    exitScaleBox_->setAttribute(Qt::WA_TranslucentBackground);
    GlassButton::Options exitOptions;
    exitOptions.label = QStringLiteral("閲覧モードを終了");
    exitOptions.glass = false;
    exitOptions.size = 42;
    exitOptions.onPressed = [this] {
        if (onLeaveReading_)
            onLeaveReading_();
    };
    exit_ = new GlassButton(new series::SeriesGlyph(QStringLiteral("visibility_outlined")), exitOptions, exitScaleBox_);
    exit_->setObjectName(QStringLiteral("exit-reading-mode"));
    // Starts hidden at opacity 0, so that the caller's fadeTo(true, ms) has something to fade
    // from.
    exitSlot_->fadeTo(false, 0);
    // Catches up on geometry and scale, which resizeEvent and the scale animation skipped while
    // these widgets did not exist.
    layoutExit();
    applyExitScale();
    return exitSlot_;
}

TabletEditorActionBar::~TabletEditorActionBar() = default;

void TabletEditorActionBar::setValues(Values values) {
    const int ms = series::SeriesMotion::duration(kDurationMs);
    readingMode_ = values.readingMode;
    width_ = values.width;
    onLeaveReading_ = std::move(values.onLeaveReading);
    if (!values.keepActions)
        setActions(std::move(values.actions));
    layoutRow();
    capsuleWidth_->animateTo(readingMode_ ? kReadingWidth : std::max(width_, 0.0), ms,
                             series::SeriesCurves::easeInOutCubic());
    exitScale_->animateTo(readingMode_ ? 1.0 : 0.8, ms, series::SeriesCurves::easeOutCubic());
    actionsSlot_->fadeTo(!readingMode_, ms);
    // The slot must exist before the fade below; a bar that has never been in reading mode goes
    // without one.
    if (readingMode_)
        makeExit();
    if (exitSlot_)
        exitSlot_->fadeTo(readingMode_, ms);
    applyWidth();
}

double TabletEditorActionBar::capsuleWidth() const { return capsuleWidth_->value(); }

double TabletEditorActionBar::exitScale() const { return exitScale_->value(); }

// Reads the buttons back from the layout in order; the stretches between them hold no widget and
// are skipped.
QList<QWidget*> TabletEditorActionBar::actions() const {
    QList<QWidget*> out;
    if (QLayout* layout = row_->layout())
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* widget = layout->itemAt(i)->widget())
                out << widget;
    return out;
}

// Takes over the given buttons, which must be non-null and new: a button still in the row is
// scheduled for deletion, even if it is also in `actions`.
void TabletEditorActionBar::setActions(QList<QWidget*> actions) {
    auto* layout = static_cast<QHBoxLayout*>(row_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden now because deleteLater waits for the event loop, and until then the old
            // button would still be drawn in the row.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Spread over the row: the space left over goes between the buttons.
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (i > 0)
            layout->addStretch(1);
        layout->addWidget(actions[i], 0, Qt::AlignVCenter);
        actions[i]->show();
    }
}

// Sizes the row from width_, the target outside reading mode, and not from the animated width, so
// the buttons keep their spacing while the capsule narrows.
void TabletEditorActionBar::layoutRow() {
    // The buttons spread over at least the bar's width less 9.
    row_->setMinimumWidth(width_ > 9 ? int(std::floor(width_ - 9)) : 0);
    row_->setFixedHeight(48);
    // With a width of 300 the row is at least 291 wide and the slot spans x 4 to 299; a width
    // below 52 counts as 52 here.
    const int contentWidth = int(std::ceil(std::max(width_, double(kReadingWidth))));
    actionsSlot_->setGeometry(4, 2, std::max(contentWidth - 5, 0), 48);
    hints_->setGeometry(actionsSlot_->rect());
}

QSize TabletEditorActionBar::sizeHint() const {
    return QSize(int(std::ceil(capsuleWidth_->value())), kHeight);
}

void TabletEditorActionBar::applyWidth() {
    const int w = std::max(int(std::ceil(capsuleWidth_->value())), 0);
    // Keeps the right edge: of the glass foreground that holds only this bar, else its own.
    QWidget* placed = this;
    if (auto* wrapper = qobject_cast<GlassForeground*>(parentWidget()); wrapper && wrapper->child() == this)
        placed = wrapper;
    const QRect now = placed->geometry();
    if (now.width() != w || now.height() != kHeight) {
        // From x 700 and width 300 the right edge is 1000, so a width of 52 puts the left at 948.
        // x + width is used because QRect::right() is one less; an empty rectangle keeps its x
        // instead.
        const int right = now.isEmpty() ? now.x() + w : now.x() + now.width();
        placed->setGeometry(right - w, now.y(), w, kHeight);
    }
    // The wrapper was resized above; the bar inside it needs the same size, since its resizeEvent
    // lays out the contents.
    if (placed != this && size() != QSize(w, kHeight))
        resize(w, kHeight);
}

void TabletEditorActionBar::applyExitScale() {
    if (!exitScaleBox_)
        return;
    const double scale = exitScale_->value();
    if (std::abs(scale - 1.0) < 1e-9) {
        series::SeriesMotionEffect::release(exitScaleBox_);
        return;
    }
    series::SeriesMotionEffect* effect = series::SeriesMotionEffect::ensure(exitScaleBox_);
    effect->setOrigin(std::nullopt);
    effect->setScale(scale);
}

void TabletEditorActionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // No member keeps the elastic surface, so it is looked up among the direct children.
    if (auto* elastic = findChild<NotesElasticSurface*>(QString(), Qt::FindDirectChildrenOnly))
        elastic->setGeometry(QRect(QPoint(), size));
    capsule_->resize(size);
    glass_->setGeometry(QRect(QPoint(), size));
    layoutExit();
}

void TabletEditorActionBar::layoutExit() {
    if (!exitSlot_)
        return;
    // The leave-reading-mode button 2 px from the top and the right.
    exitSlot_->setGeometry(width() - 2 - 48, 2, 48, 48);
    exitScaleBox_->setGeometry(exitSlot_->rect());
    exit_->setGeometry(exitScaleBox_->rect());
}

}  // namespace notes
