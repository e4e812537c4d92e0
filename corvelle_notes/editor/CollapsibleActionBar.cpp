/*
 * Shows header content in a glass capsule that grows and shrinks at the right end of the bar. The
 * animated width drives the geometry: every change it reports runs layoutCapsule(), as do a resize
 * and setWidths(). The widgets nest as elastic surface, holder, capsule, and the capsule holds
 * both the glass and the content, so moving it moves both.
 */
#include "editor/CollapsibleActionBar.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "design/GlassCapsule.h"
#include "design/NotesElasticSurface.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace notes {

CollapsibleActionBar::CollapsibleActionBar(double width, double contentWidth, QWidget* child, QWidget* parent)
    : QWidget(parent),
      width_(width),
      contentWidth_(contentWidth),
      child_(child),
      capsuleWidth_(new series::AnimatedValue<double>(std::max(width, 0.0), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("collapsible-action-bar"));
    auto* holder = new QWidget();
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* elastic = new NotesElasticSurface(holder, NotesElasticSurface::usualStretch, false, this);
    elastic->setObjectName(QStringLiteral("header-elastic"));
    capsule_ = new QWidget(holder);
    capsule_->setObjectName(QStringLiteral("header-actions"));
    capsule_->setAttribute(Qt::WA_TranslucentBackground);
    glass_ = new GlassCapsule(kRadius, std::nullopt, false, capsule_);
    glass_->setObjectName(QStringLiteral("header-glass"));
    if (child_) {
        child_->setParent(capsule_);
        child_->show();
    }
    connect(capsuleWidth_, &series::AnimatedValueBase::changed, this, &CollapsibleActionBar::layoutCapsule);
}

CollapsibleActionBar::~CollapsibleActionBar() = default;

void CollapsibleActionBar::setWidths(double width, double contentWidth) {
    width_ = width;
    contentWidth_ = contentWidth;
    capsuleWidth_->animateTo(std::max(width, 0.0), series::SeriesMotion::duration(kDurationMs),
                             series::SeriesCurves::easeInOutCubic());
    // The content width is not animated, so it is applied at once instead of waiting for the
    // animation to report a change.
    layoutCapsule();
}

double CollapsibleActionBar::capsuleWidth() const { return capsuleWidth_->value(); }

int CollapsibleActionBar::capsuleHeight() const { return series::notesPhone(this) ? 48 : 52; }

QSize CollapsibleActionBar::sizeHint() const {
    // Reports the target width, not the animated one, so a layout that asks gets the final size
    // from the start.
    return QSize(int(std::ceil(std::max(width_, 0.0))), capsuleHeight());
}

void CollapsibleActionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (auto* elastic = findChild<NotesElasticSurface*>(QString(), Qt::FindDirectChildrenOnly))
        elastic->setGeometry(rect());
    layoutCapsule();
}

void CollapsibleActionBar::layoutCapsule() {
    // Rounded up and held to the bar: at an animated width of 120.4 in a bar 300 wide, the capsule
    // is 121 wide and starts at 179.
    const int w = std::min(int(std::ceil(capsuleWidth_->value())), width());
    // A bar that has no height yet uses the full capsule height; a lower bar squeezes the capsule
    // to its own.
    const int h = std::min(capsuleHeight(), height() > 0 ? height() : capsuleHeight());
    capsule_->setGeometry(width() - w, (height() - h) / 2, w, h);
    glass_->setGeometry(capsule_->rect());
    if (child_) {
        // Exactly the content width (at most the room the bar has), 48 high, at the left.
        const int content = int(std::ceil(std::clamp(contentWidth_, 0.0, double(width()))));
        child_->setGeometry(0, (h - 48) / 2, content, 48);
        // Glass and content are siblings in the capsule, so the content has to stay above the
        // glass to be seen.
        child_->raise();
    }
}

}  // namespace notes
