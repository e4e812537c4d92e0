/*
 * Decides when the backdrops behind glass surfaces are captured and blurred again, and keeps the
 * resulting images. Events, scroll bars, theme scopes, providers and an idle timer lead to
 * requestRefresh, which marks a window pending and arms its single-shot timer. runPass then groups
 * the window's visible surfaces by stratum, and refreshStratum makes one capture for each group. A
 * hash of the capture shows whether anything beneath changed; if not, existing blurs are reused.
 * Surfaces fetch their image through imageFor, keyed by stratum and sigma.
 */
#include "corvelle_ui/glass/BackdropScheduler.h"

#include "corvelle_ui/glass/BackdropCapture.h"
#include "corvelle_ui/glass/BackdropProvider.h"
#include "corvelle_ui/glass/BoxBlur.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/context/SeriesTheme.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace series {

namespace {

constexpr int kMinPassInterval = 16;  // ms between two passes of one window

// Lets refreshStratum recognise an unchanged capture. The geometry counts too, because imageFor
// hands out rect and scale with the image, so equal pixels at another place must not pass as
// unchanged.
quint64 hashImage(const QImage& image, const QRect& rect, qreal scale) {
    // FNV-1a over 64-bit words, then the geometry.
    quint64 h = 1469598103934665603ull;
    auto mix = [&h](quint64 v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        // Counts only the pixel bytes, leaving out any padding at the end of the scan line. A row
        // of three 32-bit pixels is 12 bytes: one word, then four single bytes.
        const qsizetype bytes = qsizetype(image.width()) * image.depth() / 8;
        qsizetype i = 0;
        for (; i + 8 <= bytes; i += 8) {
            quint64 word;
            std::memcpy(&word, row + i, 8);
            mix(word);
        }
        for (; i < bytes; ++i)
            mix(row[i]);
    }
    // The cast to quint32 stops a negative coordinate from sign-extending: y = -1 fills only the
    // low half and leaves x intact in the high half.
    mix(quint64(quint32(rect.x())) << 32 | quint32(rect.y()));
    mix(quint64(quint32(rect.width())) << 32 | quint32(rect.height()));
    mix(quint64(std::llround(scale * 1e6)));
    return h;
}

}  // namespace

void BackdropProvider::notifyChanged(QWidget* providerWidget) {
    BackdropScheduler::instance().notifyProviderChanged(providerWidget);
}

namespace {
// Parented to the application, so that it goes with it.
QPointer<BackdropScheduler>& theScheduler() {
    static QPointer<BackdropScheduler> scheduler;
    return scheduler;
}
}  // namespace

BackdropScheduler& BackdropScheduler::instance() {
    QPointer<BackdropScheduler>& scheduler = theScheduler();
    // The QPointer turns null when the application deletes the scheduler, so a later call makes a
    // new one instead of using a dangling pointer.
    if (!scheduler)
        scheduler = new BackdropScheduler;
    return *scheduler;
}

// Creates nothing, so callers must expect null before the first use and after the application has
// deleted the scheduler.
BackdropScheduler* BackdropScheduler::existing() { return theScheduler().data(); }

BackdropScheduler::BackdropScheduler() : QObject(QCoreApplication::instance()) {
    idleTimer_ = new QTimer(this);
    idleTimer_->setInterval(idleInterval_);
    connect(idleTimer_, &QTimer::timeout, this, &BackdropScheduler::idleCheck);
}

qint64 BackdropScheduler::sigmaKey(qreal sigma) { return std::llround(sigma * 1000); }

BackdropScheduler::Window& BackdropScheduler::windowState(QWidget* window) {
    auto it = windows_.find(window);
    if (it != windows_.end())
        return *it;
    // The first request for a window sets up its timer, its event filter and its cleanup; later
    // calls return the existing entry.
    Window& state = windows_[window];
    state.timer = new QTimer(this);
    state.timer->setSingleShot(true);
    connect(state.timer, &QTimer::timeout, this, [this, window] { runPass(window); });
    window->installEventFilter(this);
    // The timer's callback holds a bare window pointer, so the timer must go with the window. Here
    // the pointer serves only as a key, as the widget is already being destroyed.
    connect(window, &QObject::destroyed, this, [this, window] {
        auto found = windows_.find(window);
        if (found == windows_.end())
            return;
        delete found->timer;
        windows_.erase(found);
    });
    return state;
}

void BackdropScheduler::requestRefresh(QWidget* context) {
    // Requests during a capture are dropped; otherwise rendering widgets for one capture could
    // itself ask for the next.
    if (!context || BackdropCapture::capturing())
        return;
    QWidget* window = context->window();
    Window& state = windowState(window);
    // Set even while paused, so that setPaused can arm the window once the pause ends.
    state.pending = true;
    if (!paused())
        arm(window);
}

void BackdropScheduler::arm(QWidget* window) {
    Window& state = windowState(window);
    // A running timer is left alone, so a burst of requests ends in a single pass and cannot keep
    // pushing it back.
    if (state.timer->isActive())
        return;
    // If the last pass began 5 ms ago the timer waits 11 ms; after 16 ms or more, or with no
    // earlier pass, it fires on the next turn of the event loop.
    const qint64 since = state.lastPass.isValid() ? state.lastPass.elapsed() : kMinPassInterval;
    state.timer->start(int(std::max<qint64>(0, kMinPassInterval - since)));
}

void BackdropScheduler::notifyRouteChange(QWidget* routeWidget) { requestRefresh(routeWidget); }

void BackdropScheduler::notifyThemeChange() {
    // Works on a copy of the keys, because requestRefresh goes through windowState, which can
    // insert into windows_.
    const auto windows = windows_.keys();
    for (QWidget* window : windows)
        requestRefresh(window);
}

void BackdropScheduler::notifyProviderChanged(QWidget* provider) {
    if (!provider)
        return;
    auto* source = dynamic_cast<BackdropProvider*>(provider);
    auto it = windows_.find(provider->window());
    if (!source || it == windows_.end())
        return;
    // Only a provider that an earlier capture drew, and whose generation has moved since, causes a
    // refresh. One that lies beneath no glass costs just this lookup.
    auto known = it->providerGenerations.find(provider);
    if (known != it->providerGenerations.end() && *known != source->backdropGeneration())
        requestRefresh(provider);
}

// Pauses nest: two calls with true need two with false before passes resume, and a surplus false
// is ignored. The last one arms the windows that were marked pending meanwhile.
void BackdropScheduler::setPaused(bool pause) {
    if (pause) {
        ++pauseCount_;
        return;
    }
    if (pauseCount_ == 0)
        return;
    if (--pauseCount_ > 0)
        return;
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if (it->pending)
            arm(it.key());
    }
}

bool BackdropScheduler::pending(QWidget* context) const {
    if (!context)
        return false;
    auto it = windows_.find(context->window());
    return it != windows_.end() && it->pending;
}

// Runs the pending passes at once instead of waiting for their timers. While paused it does
// nothing and the pending marks stay.
void BackdropScheduler::flush() {
    if (paused())
        return;
    const auto windows = windows_.keys();
    for (QWidget* window : windows) {
        auto it = windows_.find(window);
        if (it != windows_.end() && it->pending) {
            // Without this the armed timer would run a second pass for the same request.
            it->timer->stop();
            runPass(window);
        }
    }
}

void BackdropScheduler::setIdleInterval(int ms) {
    idleInterval_ = std::max(0, ms);
    // An interval of zero turns the idle check off. It is not passed to the timer, since a QTimer
    // at zero fires on every turn of the event loop.
    if (idleInterval_ > 0)
        idleTimer_->setInterval(idleInterval_);
    updateIdleTimer();
}

void BackdropScheduler::updateIdleTimer() {
    const bool wanted = idleInterval_ > 0 && !consumers_.isEmpty();
    if (wanted && !idleTimer_->isActive())
        idleTimer_->start();
    else if (!wanted)
        idleTimer_->stop();
}

// Picks up changes beneath the glass that none of the other triggers report. An unchanged result
// costs a capture and a hash, but no blur or repaint.
void BackdropScheduler::idleCheck() {
    if (paused())
        return;
    for (SeriesBackdrop* consumer : std::as_const(consumers_)) {
        QWidget* host = consumer->host();
        if (!host || !host->isVisible())
            continue;
        auto it = windows_.find(host->window());
        // Skips windows that had a pass recently: with an interval of 1000 ms, a pass 400 ms ago
        // is recent enough and one 600 ms ago is not.
        if (it != windows_.end() && it->lastPass.isValid() && it->lastPass.elapsed() < idleInterval_ / 2)
            continue;
        requestRefresh(host);
    }
}

// Does not request new images; until a pass refills a stratum, imageFor returns a default Image
// for its surfaces.
void BackdropScheduler::dropCaches() { strata_.clear(); }

void BackdropScheduler::addConsumer(SeriesBackdrop* consumer) {
    consumers_.append(consumer);
    // The filter is how eventFilter learns that the surface was shown, moved, resized or given a
    // new parent.
    if (QWidget* host = consumer->host())
        host->installEventFilter(this);
    updateIdleTimer();
}

void BackdropScheduler::removeConsumer(SeriesBackdrop* consumer) {
    consumers_.removeAll(consumer);
    updateIdleTimer();
}

void BackdropScheduler::consumerSigmaChanged(SeriesBackdrop* consumer) {
    QWidget* host = consumer->host();
    if (!host)
        return;
    auto it = strata_.find(consumer->stratum());
    if (it != strata_.end() && !it->capture.isNull()) {
        // Blur the kept capture again; nothing beneath needs rendering.
        if (!it->blurred.contains(sigmaKey(consumer->sigma())))
            blurInto(*it, consumer->sigma());
        // The blur for the new sigma is stored by now, so the repaint finds it. The image of the
        // former sigma stays until a later refreshStratum removes it.
        host->update();
        ++counters_.consumerRepaints;
        return;
    }
    requestRefresh(host);
}

BackdropScheduler::Image BackdropScheduler::imageFor(const SeriesBackdrop* consumer) const {
    auto it = strata_.find(consumer->stratum());
    if (it == strata_.end())
        return {};
    auto blurred = it->blurred.find(sigmaKey(consumer->sigma()));
    if (blurred == it->blurred.end())
        return {};
    // The pointer leads into the stratum's own table, so it must be used at once and not kept
    // across a refresh or dropCaches.
    return Image{&*blurred, it->rect, it->scale};
}

void BackdropScheduler::runPass(QWidget* window) {
    auto it = windows_.find(window);
    if (it == windows_.end() || paused() || BackdropCapture::capturing())
        return;
    // Cleared before the work, so that a request arriving later in the pass, outside a capture,
    // marks the window again instead of being wiped at the end.
    it->pending = false;
    it->lastPass.start();
    ++counters_.passes;

    // The visible surfaces of this window, by stratum, in registration order.
    QList<QWidget*> order;
    QHash<QWidget*, QList<SeriesBackdrop*>> byStratum;
    for (SeriesBackdrop* consumer : std::as_const(consumers_)) {
        QWidget* host = consumer->host();
        if (!host || !host->isVisible() || host->window() != window)
            continue;
        hookTheme(host);
        // Surfaces with the same stratum have the same content beneath them, so one capture serves
        // them all.
        QWidget* boundary = consumer->stratum();
        if (!byStratum.contains(boundary))
            order.append(boundary);
        byStratum[boundary].append(consumer);
    }
    for (QWidget* boundary : std::as_const(order))
        refreshStratum(window, boundary, byStratum.value(boundary));
}

void BackdropScheduler::refreshStratum(QWidget* window, QWidget* boundary, const QList<SeriesBackdrop*>& consumers) {
    // A negative value means that no surface has been looked at yet.
    qreal minSigma = -1;
    QRect rect;
    for (SeriesBackdrop* consumer : consumers) {
        minSigma = minSigma < 0 ? consumer->sigma() : std::min(minSigma, consumer->sigma());
        // The union can include space between surfaces: two of 100 by 50 at x = 0 and x = 200 lead
        // to a capture of 300 by 50.
        rect |= consumer->neededRect();
    }
    if (rect.isEmpty())
        return;
    // The smallest sigma sets the scale for the whole stratum; blurInto converts each surface's
    // sigma to that scale.
    const qreal scale = 1.0 / BoxBlur::downscaleFactor(minSigma);

    BackdropCapture::Result result = BackdropCapture::capture(boundary, rect, scale);
    ++counters_.captures;
    Window& state = windows_[window];
    // These are the values notifyProviderChanged compares against, so they must be replaced after
    // each capture.
    for (auto g = result.providerGenerations.cbegin(); g != result.providerGenerations.cend(); ++g)
        state.providerGenerations.insert(g.key(), g.value());
    for (const QPointer<QAbstractScrollArea>& area : std::as_const(result.scrollAreas)) {
        if (area)
            hookScrollArea(area);
    }

    // Must come before the lookup below, which creates the entry and would make this test fail for
    // a new boundary. The cleanup keeps a later widget at the same address from inheriting old
    // images.
    if (!strata_.contains(boundary)) {
        connect(boundary, &QObject::destroyed, this, [this, boundary] { strata_.remove(boundary); });
    }
    Stratum& stratum = strata_[boundary];
    const quint64 hash = hashImage(result.image, rect, scale);

    QSet<qint64> wanted;
    for (SeriesBackdrop* consumer : consumers)
        wanted.insert(sigmaKey(consumer->sigma()));
    // The null test covers an entry that was just created or has no capture yet, whatever its hash
    // holds.
    const bool changed = stratum.capture.isNull() || stratum.hash != hash;
    if (changed) {
        stratum.capture = std::move(result.image);
        stratum.rect = rect;
        stratum.scale = scale;
        stratum.hash = hash;
        // Blurs made from the previous capture would show outdated content.
        stratum.blurred.clear();
    }
    bool blurred = false;
    for (SeriesBackdrop* consumer : consumers) {
        // Also reached with an unchanged capture, when a surface brings a sigma that has not been
        // blurred yet. Surfaces that share a sigma share the image.
        if (!stratum.blurred.contains(sigmaKey(consumer->sigma()))) {
            blurInto(stratum, consumer->sigma());
            blurred = true;
        }
    }
    if (!changed && !blurred)
        return;  // nothing beneath changed: no blur, no repaint
    // Blurred images of sigmas nobody uses any more go.
    for (auto b = stratum.blurred.begin(); b != stratum.blurred.end();) {
        if (wanted.contains(b.key()))
            ++b;
        else
            b = stratum.blurred.erase(b);
    }
    for (SeriesBackdrop* consumer : consumers) {
        consumer->host()->update();
        ++counters_.consumerRepaints;
    }
}

void BackdropScheduler::blurInto(Stratum& stratum, qreal sigma) {
    // The blur works in place, so it gets a copy; the sharp capture is needed again for other
    // sigmas and by consumerSigmaChanged.
    QImage image = stratum.capture.copy();
    // Sigma is given in logical pixels: 20 at a scale of 0.25 becomes 5 image pixels.
    BoxBlur::blurInPlace(image, sigma * stratum.scale);
    stratum.blurred.insert(sigmaKey(sigma), std::move(image));
    ++counters_.blurs;
}

void BackdropScheduler::hookTheme(QWidget* widget) {
    ScopeValueBase* scope = SeriesScope<ThemeScope>::find(widget);
    // This runs for each visible surface on each pass; without the set, every pass would add
    // another connection and multiply the refresh requests.
    if (!scope || hookedThemes_.contains(scope))
        return;
    hookedThemes_.insert(scope);
    connect(scope, &ScopeValueBase::changed, this, &BackdropScheduler::notifyThemeChange);
    // Forgetting a destroyed scope lets a new one at the same address be connected.
    connect(scope, &QObject::destroyed, this, [this, scope] { hookedThemes_.remove(scope); });
}

void BackdropScheduler::hookScrollArea(QAbstractScrollArea* area) {
    // Captures report the same areas again and again, so each is connected only once while it
    // lives.
    if (hookedAreas_.contains(area))
        return;
    hookedAreas_.insert(area);
    auto refresh = [this, area] { requestRefresh(area); };
    connect(area->verticalScrollBar(), &QAbstractSlider::valueChanged, this, refresh);
    connect(area->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, refresh);
    connect(area, &QObject::destroyed, this, [this, area] { hookedAreas_.remove(area); });
}

bool BackdropScheduler::eventFilter(QObject* watched, QEvent* event) {
    // Returns false on all paths: the filter only observes, and the events continue to their
    // widgets.
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        requestRefresh(widget);
        break;
    case QEvent::Resize:
    case QEvent::Move:
        // Captures use window coordinates, so moving the window itself changes nothing beneath the
        // glass; only a resize matters.
        if (widget->isWindow()) {
            if (event->type() == QEvent::Resize)
                requestRefresh(widget);
            break;
        }
        // A surface that left the area its stratum captured needs a new capture.
        for (SeriesBackdrop* consumer : std::as_const(consumers_)) {
            if (consumer->host() != widget || !widget->isVisible())
                continue;
            // A surface that moves within the captured rect can go on using the stored image and
            // needs no new pass.
            auto it = strata_.find(consumer->stratum());
            if (it == strata_.end() || !it->rect.contains(consumer->neededRect()))
                requestRefresh(widget);
        }
        break;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
    case QEvent::StyleChange:
        // One request at the window covers its surfaces, so the same event on a host inside it is
        // ignored.
        if (widget->isWindow())
            requestRefresh(widget);
        break;
    default:
        break;
    }
    return false;
}

}  // namespace series
