/*
 * Shows a short message in the middle of an overlay and reports its end through a future. The call
 * creates the toast, hands the overlay a layout function that centres it, and starts a timer that
 * removes the entry. The timer and the toast's destruction share one completion object, so
 * whichever comes first finishes the future and the other does nothing. The widget is larger than
 * the visible capsule by a margin that holds the shadow.
 */
#include "design/GlassToast.h"

#include "design/GlassForeground.h"
#include "design/NotesCardSurface.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/gestures/GestureTimer.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>

#include <cmath>
#include <memory>

namespace notes {

namespace {

// Finishes the toast's future exactly once, also when the toast dies with its overlay.
struct ToastDone {
    QPromise<void> promise;
    bool finished = false;
    ToastDone() { promise.start(); }
    // Runs before the promise member is destroyed; a promise destroyed unfinished would cancel its
    // future instead of finishing it.
    ~ToastDone() { finish(); }
    void finish() {
        if (finished)
            return;
        finished = true;
        promise.finish();
    }
};

// The toast's sentence, centred over the card surface.
class ToastText : public QWidget {
public:
    explicit ToastText(const GlassToast* toast) : toast_(toast) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Font and colour are asked for at each paint, so the text follows the theme and backdrop
        // of that moment.
        painter.setFont(toast_->textFont());
        painter.setPen(toast_->textColor());
        painter.drawText(rect(), Qt::AlignCenter, GlassToast::message());
    }

private:
    const GlassToast* toast_;
};

}  // namespace

GlassToast::GlassToast(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("glass-toast"));
    setAccessibleName(message());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The card's shadow is painted here, in the margin around it: overlay entries have no
    // shadow host above them, and the toast takes no pointer, so the margin costs nothing.
    series::ShadowRegistration::markHost(this);
    auto* surface = new NotesCardSurface(999, false, this);
    surface->setChild(new ToastText(this));
    surface_ = surface;
}

void GlassToast::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    surface_->setGeometry(rect().marginsRemoved(QMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin)));
}

QString GlassToast::message() { return QStringLiteral("すでに追加済みです"); }

QColor GlassToast::textColor() const {
    return GlassForeground::darkBackdropOf(this) ? QColor(Qt::white) : QColor(Qt::black);
}

QFont GlassToast::textFont() const {
    const series::TextStyle style = series::Theme::of(this).textTheme.titleMedium;
    QFont f = font();
    // A theme size of 16, also the fallback when none is set, gives a 12 point font.
    f.setPointSizeF(style.size.value_or(16) * 0.75);
    f.setWeight(QFont::Weight(style.weight.value_or(500)));
    return f;
}

// Measures with the same font the text is painted in, rounding up so that no fraction is cut off.
// A text of 144 by 21 gives 284 by 137, and resizeEvent then leaves a capsule of 204 by 57.
QSize GlassToast::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    return QSize(int(std::ceil(metrics.horizontalAdvance(message()))) + 2 * (kPaddingH + kShadowMargin),
                 int(std::ceil(metrics.height())) + 2 * (kPaddingV + kShadowMargin));
}

QFuture<void> glassToast(QWidget* context) {
    auto done = std::make_shared<ToastDone>();
    QFuture<void> future = done->promise.future();
    series::SeriesOverlay* overlay = series::SeriesOverlay::of(context);
    if (!overlay) {
        // Without an overlay no toast is made, and the caller gets a future that is already
        // finished.
        done->finish();
        return future;
    }
    auto* toast = new GlassToast(overlay->host());
    QPointer<GlassToast> guard(toast);
    series::SeriesOverlayEntry* entry =
        overlay->insert(toast, {.passThrough = true, .layout = [guard](QSize host, const series::SeriesMedia&) {
                                    if (!guard)
                                        return QRect();
                                    // In a host of 800 by 600 a toast of 284 by 137 lands at (258,
                                    // 231); a smaller host cuts the toast to its own size.
                                    const QSize size = guard->sizeHint().boundedTo(host);
                                    return QRect(QPoint((host.width() - size.width()) / 2,
                                                        (host.height() - size.height()) / 2),
                                                 size);
                                }});
    QPointer<series::SeriesOverlayEntry> mine(entry);
    auto* timer = series::GestureTimer::create(toast);
    QObject::connect(timer, &series::GestureTimer::timeout, toast, [mine, done] {
        // The entry may have been taken out of the overlay earlier, so it is removed only while it
        // still exists and is inserted.
        if (mine && mine->isInserted())
            mine->remove();
        done->finish();
    });
    QObject::connect(toast, &QObject::destroyed, [done] { done->finish(); });
    timer->start(GlassToast::kShownMs);
    return future;
}

}  // namespace notes
