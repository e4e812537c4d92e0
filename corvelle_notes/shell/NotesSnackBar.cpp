#include "shell/NotesSnackBar.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace notes {

namespace {

constexpr int kPaddingH = 16;
constexpr int kPaddingV = 14;
constexpr double kRadius = 4;

QFont messageFont(const QWidget* context) {
    QFont font = context->font();
    font.setPointSizeF(14 * series::SeriesMedia::of(context).textScale * 0.75);
    return font;
}

}  // namespace

NotesSnackBar::NotesSnackBar(const QString& message, int durationMs, QWidget* parent)
    : QWidget(parent), message_(message), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("notes-snack-bar"));
    setAccessibleName(message);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &NotesSnackBar::expired);
    timer_->start(durationMs > 0 ? durationMs : kDefaultDurationMs);
}

NotesSnackBar::~NotesSnackBar() { timer_->stop(); }

bool NotesSnackBar::timerActive() const { return timer_->isActive(); }

QRect NotesSnackBar::placeIn(QSize host, double bottomPadding) const {
    const int width = std::min(kMaxWidth, host.width() - 2 * kMargin);
    const QFontMetricsF metrics(messageFont(this));
    const QRectF text = metrics.boundingRect(QRectF(0, 0, std::max(1, width - 2 * kPaddingH), 10000),
                                             Qt::TextWordWrap, message_);
    const int height = int(std::ceil(text.height())) + 2 * kPaddingV;
    const int bottom = host.height() - kMargin - int(std::ceil(bottomPadding));
    return QRect((host.width() - width) / 2, bottom - height, width, height);
}

QSize NotesSnackBar::sizeHint() const { return placeIn(QSize(kMaxWidth + 2 * kMargin, 10000), 0).size(); }

void NotesSnackBar::paintEvent(QPaintEvent*) {
    const series::Theme theme = series::Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, QColor::fromRgba(theme.colorScheme.inverseSurface));
    painter.setPen(QColor::fromRgba(theme.colorScheme.onInverseSurface));
    painter.setFont(messageFont(this));
    painter.drawText(rect().adjusted(kPaddingH, kPaddingV, -kPaddingH, -kPaddingV),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, message_);
}

NotesSnackBar* showNotesSnackBar(QWidget* context, const QString& message, int durationMs) {
    series::SeriesOverlay* overlay = context ? series::SeriesOverlay::of(context) : nullptr;
    if (!overlay)
        return nullptr;
    auto* bar = new NotesSnackBar(message, durationMs);
    QPointer<series::SeriesOverlayEntry> entry = overlay->insert(
        bar, {.layout = [bar](QSize host, const series::SeriesMedia& media) {
            return bar->placeIn(host, media.padding.bottom());
        }});
    // Queued: the bar goes away after its timer's signal has returned.
    QObject::connect(
        bar, &NotesSnackBar::expired, bar,
        [entry] {
            if (entry)
                entry->remove();
        },
        Qt::QueuedConnection);
    return bar;
}

}  // namespace notes
