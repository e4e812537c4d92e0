#include "editor/ChromeLayer.h"

#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QChildEvent>
#include <QEvent>

namespace notes {

ChromeLayer::ChromeLayer(QWidget* parent) : QWidget(parent) {
    // The companion beneath: shadows and passive controls, never hit.
    passive_ = new QWidget(parent);
    passive_->setObjectName(QStringLiteral("chrome-passive-layer"));
    passive_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Clipped to the shadows and passive controls: a pen sample on the canvas beneath,
    // away from them, repaints the canvas alone.
    series::ShadowRegistration::markClippedHost(passive_);
    series::SeriesBackdrop::markStratum(passive_, series::SeriesBackdrop::StratumKind::Page);
    series::SeriesBackdrop::markStratum(this, series::SeriesBackdrop::StratumKind::Page);
    passive_->setGeometry(geometry());
    passive_->setVisible(!isHidden());
    followStacking();
    refreshMask();
}

ChromeLayer::~ChromeLayer() {
    // Children first: their shadow registrations look at the companion as they go.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    delete passive_.data();
}

void ChromeLayer::retire(QWidget* control) {
    if (!control)
        return;
    control->hide();
    control->setObjectName(QString());
    control->deleteLater();
}

void ChromeLayer::beginBatch() {
    if (batch_++ == 0)
        series::ShadowRegistration::holdClippedHost(passive_);
}

void ChromeLayer::endBatch() {
    if (batch_ > 0 && --batch_ == 0) {
        if (dirty_)
            refreshMask();
        series::ShadowRegistration::releaseClippedHost(passive_);
    }
}

void ChromeLayer::refreshMask() {
    if (batch_ > 0) {
        dirty_ = true;
        return;
    }
    dirty_ = false;
    QRegion area;
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isHidden() || child->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        // A child with a mask of its own (a row with gaps) takes pointers only there.
        const QRegion own = child->mask();
        area += own.isEmpty() ? QRegion(child->geometry()) : own.translated(child->pos()) & child->geometry();
    }
    if (area == hitArea_ && !mask().isEmpty())
        return;
    hitArea_ = area;
    // An empty region would clear the mask (the whole layer): one pixel outside instead.
    setMask(area.isEmpty() ? QRegion(-1, -1, 1, 1) : area);
}

bool ChromeLayer::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            child->removeEventFilter(this);
            child->installEventFilter(this);
            refreshMask();
        }
        break;
    case QEvent::ChildRemoved:
        refreshMask();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        followGeometry();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        if (passive_)
            passive_->setVisible(event->type() == QEvent::Show);
        break;
    case QEvent::ZOrderChange:
        followStacking();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool ChromeLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched->parent() == this) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            refreshMask();
            // The shadows of the controls inside a container moved with it.
            series::ShadowRegistration::refreshClippedHost(passive_);
            break;
        case QEvent::Paint:
            // A child may have changed its own mask (a control laying itself out): the
            // hit area is checked again once the painting is over.
            if (!maskCheckQueued_ && !static_cast<QWidget*>(watched)->mask().isEmpty()) {
                maskCheckQueued_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        maskCheckQueued_ = false;
                        refreshMask();
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChromeLayer::followGeometry() {
    if (passive_ && passive_->geometry() != geometry())
        passive_->setGeometry(geometry());
}

void ChromeLayer::followStacking() {
    if (!passive_ || stacking_ || passive_->parentWidget() != parentWidget())
        return;
    stacking_ = true;
    passive_->stackUnder(this);
    stacking_ = false;
}

}  // namespace notes
