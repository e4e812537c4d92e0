/*
 * Runs the settings pages as routes on a navigator of the flow's own, and slides sections inside a
 * single page. showNotesSettingsPage pushes into the flow around its context or else opens a form
 * sheet. A push may first grab the covered page's header, then lay that picture on the navigator's
 * overlay and watch the new page until headerOf finds a header in it; held_ and waitingPage_ carry
 * this wait and releaseHeldHeader ends it. NotesSlidingPage works apart from the flow: setPage
 * prepares a slide, the animation advances t_, and place turns t_ into positions.
 */
#include "shell/SettingsFlow.h"

#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "design/GlassDialog.h"
#include "design/NotesFlowHeader.h"
#include "design/NotesFormSheet.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesSettingsFlowScope.h"
#include "engine/Futures.h"
#include "shell/NextFrame.h"

#include <QChildEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace notes {

namespace {

// The sheet-coloured surface under every page of the flow.
class FlowSurface : public QWidget {
public:
    FlowSurface(QWidget* page, QWidget* parent) : QWidget(parent), page_(page) {
        page->setParent(this);
        page->show();
    }
    QWidget* page() const { return page_; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), notesFormSheetColor(this)); }
    void resizeEvent(QResizeEvent*) override {
        if (page_)
            page_->setGeometry(rect());
    }

private:
    QPointer<QWidget> page_;
};

// The root page: no entrance of its own; shifted left by 0.3 of its width while a page
// covers it.
class FlowRootRoute : public series::SeriesRoute {
public:
    explicit FlowRootRoute(QWidget* page) {
        settings().opaque = true;
        settings().modal = false;
        settings().transitionMs = 0;
        settings().name = QStringLiteral("settings-root");
        QPointer<QWidget> held(page);
        setBuilder([held](series::SeriesRoute& route) -> QWidget* { return new FlowSurface(held, route.host()); });
    }
    void applyTransition(qreal, qreal secondary) override {
        QWidget* page = content();
        if (!page)
            return;
        const QRect rest = restingContentRect();
        // Measured from the resting place each time, so rounding does not add up over the frames:
        // with secondary at 0.5, a 600-wide page stands 0.3 × 0.5 × 600 = 90 pixels to the left.
        const double shift = series::SeriesMotion::reduced() ? 0 : NotesSettingsFlow::kRootShift * secondary;
        page->move(rest.x() - int(std::lround(shift * rest.width())), rest.y());
    }
};

// A pushed page: it slides in from the right edge and fades in (eased in and out), and
// does not move when a further page covers it. The fade is an effect only while it runs.
class FlowPageRoute : public series::SeriesRoute {
public:
    explicit FlowPageRoute(NotesSettingsPageBuilder builder) {
        settings().opaque = true;
        settings().modal = false;
        settings().transitionMs = NotesSettingsFlow::kPushMs;
        settings().reverseTransitionMs = NotesSettingsFlow::kPopMs;
        settings().name = QStringLiteral("settings-page");
        setBuilder([builder = std::move(builder)](series::SeriesRoute& route) -> QWidget* {
            QWidget* page = builder ? builder() : new QWidget;
            return new FlowSurface(page, route.host());
        });
    }
    void applyTransition(qreal t, qreal) override {
        QWidget* page = content();
        if (!page)
            return;
        const QRect rest = restingContentRect();
        // With eased at 0.75, a 600-wide page stands 150 pixels right of its resting place at
        // opacity 0.75. Under reduced motion eased is 1 throughout, so the page appears in place
        // without an effect.
        const double eased = series::SeriesMotion::reduced() ? 1.0 : series::SeriesCurves::easeInOutCubic().valueForProgress(t);
        page->move(rest.x() + int(std::lround((1 - eased) * rest.width())), rest.y());
        if (eased >= 1) {
            // Setting a null effect deletes the installed one; if eased drops below 1 again, a new
            // one is made further down.
            page->setGraphicsEffect(nullptr);
            return;
        }
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
        if (!fade) {
            fade = new QGraphicsOpacityEffect(page);
            page->setGraphicsEffect(fade);
        }
        fade->setOpacity(eased);
    }
};

// The previous header as a picture, which takes no input.
class HeldHeader : public QWidget {
public:
    explicit HeldHeader(const QPixmap& picture) : picture_(picture) {
        setObjectName(QStringLiteral("settings-held-header"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(QPoint(), picture_);
    }

private:
    QPixmap picture_;
};

// A full page outside a flow on a wide window: the page on a rounded sheet-coloured card.
class FullPageCard : public QWidget {
public:
    static constexpr double kRadius = 24;
    explicit FullPageCard(QWidget* page) : page_(page) {
        setObjectName(QStringLiteral("settings-full-page"));
        page->setParent(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(path, notesFormSheetColor(this));
    }
    void resizeEvent(QResizeEvent*) override {
        // Leaves int(24 / 3) = 8 pixels of card above and below the page and none at its sides: a
        // 540×700 card gives its page 540×684.
        if (page_)
            page_->setGeometry(rect().adjusted(0, int(kRadius / 3), 0, -int(kRadius / 3)));
    }

private:
    QPointer<QWidget> page_;
};

}  // namespace

// NotesSettingsFlow ---------------------------------------------------------------------------

NotesSettingsFlow::NotesSettingsFlow(QWidget* rootPage, std::function<void()> close, QWidget* parent)
    : QWidget(parent), rootPage_(rootPage), close_(std::move(close)) {
    setObjectName(QStringLiteral("settings-flow"));
    NotesSettingsFlowScope::provide(this, this);
    navigator_ = new series::SeriesNavigator(this);
    navigator_->setObjectName(QStringLiteral("settings-flow-navigator"));
    // Messages of the settings pages (snack bars) show inside the sheet.
    navigator_->overlay();
    auto* root = new FlowRootRoute(rootPage);
    (void)navigator_->push(root);
    // The first pop that reaches the root page closes the whole sheet instead.
    root->addLocalHistoryEntry([self = QPointer<NotesSettingsFlow>(this)] {
        if (self)
            self->close();
    });
}

// This body runs before QWidget deletes the children, so the navigator still exists and its
// overlay can give up the picture.
NotesSettingsFlow::~NotesSettingsFlow() { releaseHeldHeader(); }

NotesSettingsFlow* NotesSettingsFlow::of(const QWidget* context) {
    return qobject_cast<NotesSettingsFlow*>(NotesSettingsFlowScope::of(context));
}

// The root route is in the list too and is not counted: three routes give a depth of 2.
int NotesSettingsFlow::depth() const { return std::max(0, int(navigator_->routes().size()) - 1); }

QWidget* NotesSettingsFlow::heldHeader() const { return held_ ? held_->widget() : nullptr; }

QWidget* NotesSettingsFlow::headerOf(const QWidget* page) {
    if (!page)
        return nullptr;
    if (auto* header = page->findChild<NotesFlowHeader*>())
        return header;
    if (auto* dialog = page->findChild<GlassDialog*>())
        return dialog->header();
    return nullptr;
}

void NotesSettingsFlow::close() {
    if (close_)
        close_();
}

// At the root, the history entry added in the constructor turns this pop into close().
bool NotesSettingsFlow::back() { return navigator_->maybePop(); }

QFuture<QVariant> NotesSettingsFlow::push(NotesSettingsPageBuilder builder, bool keepHeaderUntilReady) {
    // held_ and waitingPage_ have room for one wait only, so an earlier push still waiting for its
    // header is ended first.
    releaseHeldHeader();
    QPixmap previous;
    if (keepHeaderUntilReady) {
        series::SeriesRoute* top = navigator_->top();
        QWidget* header = top ? headerOf(top->content()) : nullptr;
        // A header that is not visible gives no picture, and the push then goes on as if
        // keepHeaderUntilReady were false.
        if (header && header->isVisible())
            previous = header->grab();
    }
    auto* route = new FlowPageRoute(std::move(builder));
    QFuture<QVariant> result = navigator_->push(route);
    if (!previous.isNull()) {
        // A page that already has its header needs no picture. If the route has no content yet,
        // headerOf gives null as well: the picture goes up and watchForHeader takes it down again
        // at once.
        if (headerOf(route->content()) == nullptr) {
            holdHeader(previous);
            watchForHeader(route->content());
        }
    }
    return result;
}

void NotesSettingsFlow::holdHeader(const QPixmap& picture) {
    auto* header = new HeldHeader(picture);
    // A grabbed pixmap is measured in device pixels, the overlay in logical ones: 144 pixels at
    // ratio 2 make a height of 72.
    const int height = int(std::lround(picture.height() / picture.devicePixelRatio()));
    series::OverlayOptions options;
    options.passThrough = true;
    options.layout = [height](QSize host, const series::SeriesMedia&) { return QRect(0, 0, host.width(), height); };
    held_ = navigator_->overlay()->insert(header, options);
}

void NotesSettingsFlow::releaseHeldHeader() {
    if (waitingPage_) {
        waitingPage_->removeEventFilter(this);
        // Children added since the watch began carry no filter; removing one that was not
        // installed does nothing.
        for (QWidget* page : waitingPage_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            page->removeEventFilter(this);
    }
    waitingPage_ = nullptr;
    if (held_ && navigator_) {
        series::SeriesOverlayEntry* entry = held_;
        // Cleared before the removal, so a call that comes back here meanwhile finds nothing left
        // to remove.
        held_ = nullptr;
        navigator_->overlay()->remove(entry);
    }
}

void NotesSettingsFlow::watchForHeader(QWidget* content) {
    if (!content) {
        releaseHeldHeader();
        return;
    }
    waitingPage_ = content;
    // The page's surface and the page itself: a header built later lands in the page.
    content->installEventFilter(this);
    for (QWidget* page : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        page->installEventFilter(this);
    // Pages that build everything at once have their header after the first frame.
    const QPointer<QWidget> page(content);
    afterNextFrame(this, [this, page] {
        // By the next frame another push may have replaced the awaited page, or the wait may be
        // over. Without the comparison, an old callback could take down the picture held for a
        // newer page.
        if (page && page == waitingPage_ && headerOf(page))
            releaseHeldHeader();
    });
}

bool NotesSettingsFlow::eventFilter(QObject* watched, QEvent* event) {
    // Once the wait is over waitingPage_ is null and this branch is skipped. The events are only
    // observed: each one still goes on to the base class.
    if (waitingPage_ && (watched == waitingPage_ || watched->parent() == waitingPage_)) {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildPolished:
        case QEvent::LayoutRequest:
        case QEvent::Show:
            // Checked once the event is over: a header being made is not one yet.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Several events can queue several checks. The first to find a header clears
                    // waitingPage_, and the rest then do nothing.
                    if (waitingPage_ && headerOf(waitingPage_))
                        releaseHeldHeader();
                },
                Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NotesSettingsFlow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Back actions that reach the sheet go to the flow first.
    if (!delegated_) {
        // Looked up on show because the flow may not be inside its sheet yet when it is
        // constructed. delegated_ is set only once a route is found, so a show without one leaves
        // the search to the next show.
        if (series::SeriesRoute* outer = series::SeriesRoute::of(this)) {
            outer->setBackDelegate(navigator_);
            delegated_ = true;
        }
    }
}

void NotesSettingsFlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    navigator_->setGeometry(rect());
}

// showNotesSettingsPage -------------------------------------------------------------------------

QFuture<QVariant> showNotesSettingsPage(QWidget* context, NotesSettingsPageBuilder builder,
                                        NotesSettingsPageOptions options) {
    if (NotesSettingsFlow* flow = NotesSettingsFlow::of(context))
        return flow->push(std::move(builder), options.keepHeaderUntilReady);
    // With nowhere to open a sheet, the caller gets a finished future holding an invalid value,
    // the same as for a page closed without a result, and the builder does not run.
    if (!context || !series::SeriesNavigator::root(context))
        return engine::readyFuture(QVariant());
    // Decided once at the call and captured by value, so resizing the window later does not switch
    // an open page between card and plain sheet.
    const bool card = options.fullPage && !notesPhone(context);
    return showNotesFormSheet(
        context,
        [builder = std::move(builder), card]() -> QWidget* {
            QWidget* page = builder ? builder() : new QWidget;
            if (!card)
                return page;
            return new NotesSettingsCardSize(new FullPageCard(page));
        },
        {.dismissible = options.dismissible});
}

// NotesSlidingPage -----------------------------------------------------------------------------

namespace {

// The section sliding out: a picture that takes no input and fades as it goes.
class OutgoingPicture : public QWidget {
public:
    OutgoingPicture(const QPixmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
        setObjectName(QStringLiteral("settings-outgoing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawPixmap(QPoint(), picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1;
};

}  // namespace

NotesSlidingPage::NotesSlidingPage(QWidget* parent) : QWidget(parent) {
    animation_ = new QVariantAnimation(this);
    // The animation runs linearly and place applies the easing, so t_ and progress() stay the
    // uneased share of the slide.
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        t_ = value.toDouble();
        place();
    });
    // Reached only when a slide runs to its end: stop() does not emit finished, so setPage clears
    // up a slide it cuts short. Deleting the picture also nulls outgoing_, and place then puts the
    // current section at x = 0.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        t_ = 1;
        delete outgoing_;
        place();
    });
}

NotesSlidingPage::~NotesSlidingPage() = default;

bool NotesSlidingPage::sliding() const { return animation_->state() == QAbstractAnimation::Running; }

void NotesSlidingPage::setPage(const QVariant& key, QWidget* child, bool forward) {
    // While key_ is still invalid, as for the first section, there is no change to animate and the
    // child is simply shown.
    const bool changed = key_.isValid() && key != key_;
    key_ = key;
    QWidget* previous = current_;
    current_ = child;
    child->setParent(this);
    child->setObjectName(child->objectName().isEmpty() ? QStringLiteral("settings-incoming") : child->objectName());
    if (changed && previous && series::SeriesMotion::animates()) {
        // The section that was showing (itself a sliding-in section, when the change comes
        // quickly) becomes the picture that slides out; the slide restarts from 0.
        animation_->stop();
        delete outgoing_;
        // Must come before previous is deleted below. The grab takes the section's own contents
        // wherever it stands, so a section caught in mid-slide starts its way out from x = 0.
        QPixmap picture = previous->grab(QRect(QPoint(), size()));
        auto* outgoing = new OutgoingPicture(picture, this);
        outgoing->setGeometry(rect());
        outgoing->show();
        outgoing_ = outgoing;
        direction_ = forward ? 1 : -1;
        t_ = 0;
        delete previous;
        child->show();
        child->raise();
        // Puts the child at its starting edge before control returns to the event loop, so it is
        // not painted at its final place first.
        place();
        animation_->setDuration(kSlideMs);
        animation_->setEasingCurve(QEasingCurve::Linear);
        animation_->start();
        return;
    }
    // Taken for an unchanged key, a first section or motion switched off; a slide still running is
    // ended as well. The child must not be the widget already showing, since that one is deleted
    // here.
    delete previous;
    animation_->stop();
    delete outgoing_;
    t_ = 1;
    child->show();
    place();
}

void NotesSlidingPage::place() {
    const double eased = series::SeriesCurves::easeInOutCubic().valueForProgress(t_);
    const int w = width();
    if (current_) {
        current_->resize(size());
        // Going forward at width 800 with eased at 0.25, the new section stands at 0.75 × 800 =
        // 600 and the old picture at -0.25 × 0.3 × 800 = -60 with opacity 0.75. Going back mirrors
        // both positions.
        current_->move(outgoing_ ? int(std::lround(direction_ * (1 - eased) * w)) : 0, 0);
    }
    // The cast holds because setPage stores nothing but an OutgoingPicture in outgoing_.
    if (auto* outgoing = static_cast<OutgoingPicture*>(outgoing_.data())) {
        outgoing->resize(size());
        outgoing->move(int(std::lround(-direction_ * eased * kOutgoingShift * w)), 0);
        outgoing->setOpacity(1 - eased);
    }
}

void NotesSlidingPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Positions depend on the width, so a resize during a slide recomputes them from the current
    // t_; the picture's pixmap keeps the size it was grabbed at.
    place();
}

}  // namespace notes
