/*
 * A list row slides its content left to uncover a red delete capsule at its right edge, and runs
 * the caller's delete operation once it is pulled far enough or the capsule is activated. One
 * animated value, the reveal, drives the picture: drags jump it, settle() animates it, and its
 * change signal leads to relayout(). Rows given the same owner text coordinate through it: a drag
 * writes the row's id there, and an open row that finds another value closes. While a commit runs,
 * drags, taps and owner changes are ignored until the operation has answered.
 */
#include "library/LibrarySwipeDelete.h"

#include "corvelle_ui/controls/SeriesAccessibleButton.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "design/NotesIcon.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "library/AnimatedNoteGrid.h"
#include "library/TrailingDeleteDrag.h"
#include "shell/ObservableText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// The reveal must exceed this, so at exactly 8 the capsule is still hidden.
constexpr double kCapsuleShowsAbove = 8;
constexpr double kIconSize = 24;

// Gives 1 above the threshold, -1 below it and 0 exactly on it; dragBy() treats that 0 as a case
// of its own.
int sideOf(double value, double threshold) { return value > threshold ? 1 : (value < threshold ? -1 : 0); }

// The red delete capsule with the white trash icon in its centre.
class SwipeDeleteCapsule : public QWidget {
    Q_OBJECT
public:
    explicit SwipeDeleteCapsule(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        // Half the shorter side rounds the ends fully: a 60 × 40 capsule gets a radius of 20.
        const double radius = std::min(999.0, std::min(r.width(), r.height()) / 2);
        QPainterPath shape;
        shape.addRoundedRect(r, radius, radius);
        painter.fillPath(shape, QColor::fromRgba(LibrarySwipeDelete::kCapsuleColor));
        // The clip keeps the icon inside the red shape while the capsule is still narrower than
        // the icon.
        painter.setClipPath(shape);
        const qreal ratio = devicePixelRatioF();
        const QImage icon = NotesIcon::render(QStringLiteral("trash"), kIconSize, 0xFFFFFFFF, false, ratio);
        painter.drawImage(QRectF(r.center() - QPointF(kIconSize / 2, kIconSize / 2), QSizeF(kIconSize, kIconSize)),
                          icon);
    }
};

// Lies over the shifted content: the content takes no pointers while the row is open, and
// a tap closes the row.
class SwipeContentShield : public QWidget {
public:
    explicit SwipeContentShield(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAccessibleName(QStringLiteral("閉じる"));
    }
};

// The row offers the action "削除" to assistive technology while it may commit.
class AccessibleSwipeRow : public QAccessibleWidget {
public:
    explicit AccessibleSwipeRow(LibrarySwipeDelete* row) : QAccessibleWidget(row, QAccessible::Grouping) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // The action is listed only while a commit is possible, so the list can differ from one
        // query to the next.
        if (row()->deleteActionAvailable())
            names.append(LibrarySwipeDelete::deleteActionName());
        return names;
    }
    void doAction(const QString& name) override {
        if (name == LibrarySwipeDelete::deleteActionName()) {
            // Asked again here because the row may have changed since the names were read.
            if (row()->deleteActionAvailable())
                row()->commit();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // The cast holds because the factory creates this interface only for a LibrarySwipeDelete.
    LibrarySwipeDelete* row() const { return static_cast<LibrarySwipeDelete*>(widget()); }
};

// Null for any other object lets Qt go on to its other accessibility factories.
QAccessibleInterface* swipeRowFactory(const QString&, QObject* object) {
    if (auto* row = qobject_cast<LibrarySwipeDelete*>(object))
        return new AccessibleSwipeRow(row);
    return nullptr;
}

}  // namespace

LibrarySwipeDelete::LibrarySwipeDelete(const QString& id, ObservableText* owner, DeleteOperation onDelete,
                                       QWidget* content, bool enabled, QWidget* parent)
    : QWidget(parent), id_(id), onDelete_(std::move(onDelete)), content_(content), enabled_(enabled) {
    // A static local is initialised once, so the factory is installed by the first row and not
    // again for each later one.
    static const bool accessibleRows = [] {
        QAccessible::installFactory(&swipeRowFactory);
        return true;
    }();
    (void)accessibleRows;
    setObjectName(QStringLiteral("library-swipe-") + id);
    if (content_) {
        content_->setParent(this);
        content_->setObjectName(content_->objectName().isEmpty() ? QStringLiteral("swipe-delete-content-") + id
                                                                 : content_->objectName());
        // Changing a widget's parent hides it, so it has to be shown again.
        content_->show();
    }

    shield_ = new SwipeContentShield(this);
    shield_->setObjectName(QStringLiteral("swipe-delete-shield-") + id);
    auto* shieldTap = new series::TapRecognizer;
    series::PointerArea::attach(shield_)->addRecognizer(shieldTap);
    connect(shieldTap, &series::TapRecognizer::tap, this, [this] {
        if (!committing_ && reveal() > 0)
            close();
    });

    capsule_ = new SwipeDeleteCapsule(this);
    capsule_->setObjectName(QStringLiteral("swipe-delete-capsule-") + id);
    auto* capsuleTap = new series::TapRecognizer;
    series::PointerArea::attach(capsule_)->addRecognizer(capsuleTap);
    connect(capsuleTap, &series::TapRecognizer::tap, this, [this] {
        if (!committing_)
            commit();
    });
    series::SeriesAccessibleButton::attach(
        capsule_, [this] { return !committing_; }, [this] { commit(); });
    capsule_->setToolTip(QStringLiteral("削除"));
    capsule_->setAccessibleName(QStringLiteral("削除"));

    area_ = series::PointerArea::attach(this);
    // The second callback reads the enabled test anew whenever it is asked, so a change in the
    // test's answer counts without anyone calling setSwipeEnabled().
    drag_ = new TrailingDeleteDrag([this] { return reveal() > 0; }, [this] {
        refreshEnabled();
        return enabled_ && !committing_;
    });
    area_->addRecognizer(drag_);
    connect(drag_, &series::DragRecognizer::dragStart, this, [this] { startDrag(); });
    connect(drag_, &series::DragRecognizer::dragUpdate, this,
            [this](const series::DragDetails& details) { dragBy(details.delta.x()); });
    connect(drag_, &series::DragRecognizer::dragEnd, this, [this] { end(); });
    connect(drag_, &series::DragRecognizer::dragCancel, this, [this] { cancelDrag(); });

    connect(&motion_, &series::AnimatedValueBase::changed, this, &LibrarySwipeDelete::relayout);
    // The end of an animation is what resolves the futures handed out by settle().
    connect(&motion_, &series::AnimatedValueBase::finished, this, &LibrarySwipeDelete::finishSettles);

    setOwner(owner);
    relayout();
}

LibrarySwipeDelete::~LibrarySwipeDelete() {
    // A row removed mid-animation ends it quietly; waits that finish now touch nothing.
    destroying_ = true;
    QObject::disconnect(ownerConnection_);
    motion_.stop();
    finishSettles();
}

// Leaves the old owner before following the new one. A null owner is allowed; the row then works
// without coordinating with others.
void LibrarySwipeDelete::setOwner(ObservableText* owner) {
    if (owner == owner_ && ownerConnection_)
        return;
    QObject::disconnect(ownerConnection_);
    owner_ = owner;
    if (owner_)
        ownerConnection_ = connect(owner_, &ObservableText::changed, this, &LibrarySwipeDelete::ownerChanged);
}

// The enabled test gives the starting state and is then kept for later refreshes; a row without a
// test starts enabled.
LibrarySwipeDelete* LibrarySwipeDelete::forGridRow(const NoteGridSwipeRow& row, QWidget* parent) {
    auto* view = new LibrarySwipeDelete(row.id, row.owner, row.onDelete, row.content,
                                        row.enabled ? row.enabled() : true, parent);
    view->setEnabledTest(row.enabled);
    return view;
}

void LibrarySwipeDelete::refreshEnabled() {
    if (enabledTest_)
        setSwipeEnabled(enabledTest_());
}

void LibrarySwipeDelete::setSwipeEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Disabling snaps an open row shut without animation, ending pending waits so that none hangs
    // on the stopped motion. A committing row is left alone, because its operation must still run
    // to its answer.
    if (!enabled_ && !committing_) {
        motion_.stop();
        finishSettles();
        motion_.jumpTo(0);
    }
    relayout();
}

void LibrarySwipeDelete::resizeEvent(QResizeEvent*) {
    rowWidth_ = width();
    // The row's height is the commit distance: a row 72 high commits when released with more than
    // 72 revealed.
    threshold_ = height();
    relayout();
}

// Derives all geometry and visibility from the reveal and the flags, so it can be called at any
// time. A row that is neither enabled nor committing is laid out as closed whatever its reveal.
void LibrarySwipeDelete::relayout() {
    const bool active = enabled_ || committing_;
    const double v = active ? reveal() : 0.0;
    const int w = width();
    const int h = height();
    if (content_)
        content_->setGeometry(-int(std::lround(v)), 0, w, h);

    const bool shielded = active && (v > 0 || committing_);
    shield_->setGeometry(0, 0, w, h);
    shield_->setVisible(shielded);

    const bool capsuleShown = active && v > kCapsuleShowsAbove;
    if (capsuleShown) {
        // The capsule ends at the row's right edge and grows leftwards with the reveal; the gap
        // separates it from the content.
        const int capsuleWidth = int(std::lround(v - kCapsuleGap));
        capsule_->setGeometry(w - capsuleWidth, kCapsuleMargin, capsuleWidth, std::max(0, h - 2 * kCapsuleMargin));
    }
    capsule_->setVisible(capsuleShown);
    // The order matters: the shield covers the content, and the capsule lies above the shield so
    // that a tap on it deletes instead of closing.
    shield_->raise();
    capsule_->raise();
}

void LibrarySwipeDelete::startDrag() {
    // Set before the waits are ended: a close() interrupted by this drag then sees it and does not
    // give up the ownership.
    dragging_ = true;
    lastSide_ = 0;
    motion_.stop();
    finishSettles();
    // Announces this row as the open one, which makes other open rows with the same owner close.
    if (owner_)
        owner_->setValue(id_);
}

void LibrarySwipeDelete::cancelDrag() {
    // Cleared first, since close() gives up the ownership only when no drag is running.
    dragging_ = false;
    close();
}

// A leftward move has a negative dx and so increases the reveal, which stays between 0 and the row
// width plus the overshoot.
void LibrarySwipeDelete::dragBy(double dx) {
    const double v = reveal();
    const double limit = std::max(0.0, rowWidth_ + kOvershoot);
    const double next = std::min(std::max(v - dx, 0.0), limit);
    const int oldSide = sideOf(v, threshold_);
    const int newSide = sideOf(next, threshold_);
    // One click per crossing, even when a step lands exactly on the threshold. With a threshold of
    // 72, going 70 to 72 clicks and remembers the lower side; going on to 75 is silent, while
    // turning back to 70 clicks again.
    if (oldSide != 0 && oldSide != newSide) {
        series::SeriesHaptics::selectionClick();
        lastSide_ = oldSide;
    } else if (oldSide == 0 && newSide == lastSide_) {
        series::SeriesHaptics::selectionClick();
    }
    motion_.jumpTo(next);
}

void LibrarySwipeDelete::end() {
    dragging_ = false;
    if (committing_)
        return;
    const double v = reveal();
    // Released exactly on the threshold, the row does neither and stays open where it is.
    if (v > threshold_)
        commit();
    else if (v < threshold_)
        close();
}

// The future ends when the motion ends or is interrupted, not necessarily at the target, so a
// caller that depends on the position must check the reveal itself.
QFuture<void> LibrarySwipeDelete::settle(double target, int durationMs) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // Already at rest on the target, so the future is finished at once instead of waiting for an
    // animation.
    if (reveal() == target && !motion_.isAnimating()) {
        motion_.stop();
        promise->finish();
        return future;
    }
    settles_.push_back(promise);
    motion_.animateTo(target, durationMs, series::SeriesCurves::easeOutCubic());
    return future;
}

void LibrarySwipeDelete::finishSettles() {
    std::vector<std::shared_ptr<QPromise<void>>> done;
    // The list is emptied before any promise finishes, so a continuation that calls settle() adds
    // to a fresh list and not to the one being walked.
    done.swap(settles_);
    for (const auto& promise : done)
        promise->finish();
}

QFuture<void> LibrarySwipeDelete::close() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    engine::whenDone(settle(0), QPointer<LibrarySwipeDelete>(this), [this, promise](const QFuture<void>&) {
        if (destroying_)
            return;
        // The ownership is given up only if the row really came to rest closed and the text still
        // names it; otherwise another row's claim would be wiped.
        if (!dragging_ && reveal() == 0 && owner_ && owner_->value() == id_)
            owner_->setValue(std::nullopt);
        promise->finish();
    });
    return future;
}

// Runs in three steps: slide the content fully out, call the delete operation, then act on its
// answer. A call during a running commit or on a disabled row returns a finished future and
// deletes nothing.
QFuture<void> LibrarySwipeDelete::commit() {
    if (!committing_)
        refreshEnabled();
    if (committing_ || !enabled_)
        return engine::readyFuture();
    committing_ = true;
    // Puts the shield up at once, even if the reveal is still 0.
    relayout();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    const QPointer<LibrarySwipeDelete> self(this);
    engine::whenDone(settle(rowWidth_ + kOvershoot, kDragOutMs), self, [this, self, promise](const QFuture<void>&) {
        if (destroying_)
            return;
        QFuture<bool> result;
        try {
            if (onDelete_)
                result = onDelete_();
        } catch (...) {
            result = QFuture<bool>();
        }
        // A default-constructed future is invalid, so a missing operation and one that threw both
        // count as the answer no.
        if (!result.isValid()) {
            result = engine::readyFuture(false);
        }
        engine::whenDone(result, self, [this, promise](QFuture<bool> done) {
            if (destroying_)
                return;
            bool went = false;
            try {
                went = engine::answeredYes(done);
            } catch (...) {
                went = false;
            }
            // Cleared before the layout, so a row disabled during the commit is now drawn closed.
            // Only a no, or a failed answer, slides the row back.
            committing_ = false;
            relayout();
            if (!went)
                close();
            promise->finish();
        });
    });
    return future;
}

// Closed and committing rows ignore the change. settle() is enough here, because the text no
// longer names this row and there is no ownership to give up.
void LibrarySwipeDelete::ownerChanged() {
    if (!owner_ || committing_ || reveal() <= 0)
        return;
    if (owner_->value() != id_)
        settle(0);
}

}  // namespace notes

#include "LibrarySwipeDelete.moc"
