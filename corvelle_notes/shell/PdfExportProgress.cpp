/*
 * Runs a PDF export while a card shows its pages and can cancel it. One shared ProgressRun joins
 * the two sides: the export's progress callback writes its numbers there and passes them to the
 * card, and the card's button sets the cancel flag on the run's control. The order matters: the
 * card's route is pushed, the export starts from a zero timer, the route is popped when the export
 * ends, and the outcome is delivered after the card has left.
 */
#include "shell/PdfExportProgress.h"

#include "shell/NotesActionButton.h"

#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "engine/Futures.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <memory>

namespace notes {

namespace {

// A linear bar of the primary colour on a faint track: at a fraction, or a segment that
// sweeps across while there is no fraction.
class LinearProgress : public QWidget {
public:
    // The sweep loops without end in laps of 1400 ms. A value change merely asks for a repaint,
    // and paintEvent reads the position from the animation.
    explicit LinearProgress(QWidget* parent) : QWidget(parent) {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        sweep_ = new QVariantAnimation(this);
        sweep_->setStartValue(0.0);
        sweep_->setEndValue(1.0);
        sweep_->setDuration(1400);
        sweep_->setLoopCount(-1);
        connect(sweep_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // A fraction stops the sweep, so a bar with a known total costs no repaints between updates.
    // Repeated calls without a fraction leave a running sweep alone.
    void setFraction(std::optional<double> fraction) {
        fraction_ = fraction;
        if (!fraction_ && sweep_->state() != QAbstractAnimation::Running)
            sweep_->start();
        else if (fraction_)
            sweep_->stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor primary = QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.primary);
        QColor track = primary;
        track.setAlphaF(0.18);
        const QRectF r = rect();
        const double radius = r.height() / 2;
        p.setBrush(track);
        p.drawRoundedRect(r, radius, radius);
        p.setBrush(primary);
        if (fraction_) {
            // The fill is at least as wide as the bar is high, so its round ends keep their shape:
            // 1 page of 200 on a bar 400 wide would be 2 pixels and is drawn as 6. At zero nothing
            // is filled.
            const double w = r.width() * std::clamp(*fraction_, 0.0, 1.0);
            if (w > 0)
                p.drawRoundedRect(QRectF(r.left(), r.top(), std::max(w, r.height()), r.height()), radius, radius);
            return;
        }
        const double t = sweep_->currentValue().toDouble();
        const double segment = r.width() * 0.35;
        // Moves the segment from just outside the left edge to just outside the right one, so the
        // jump at the loop's end is not seen. At a width of 400 the segment is 140 wide and runs
        // from -140 to 400.
        const double left = -segment + t * (r.width() + segment);
        p.setClipRect(r);
        p.drawRoundedRect(QRectF(left, r.top(), segment, r.height()), radius, radius);
    }

private:
    std::optional<double> fraction_;
    QVariantAnimation* sweep_ = nullptr;
};

// One export under its card: the control, the shown values and the route.
struct ProgressRun {
    // Shared with notebooksPdf, which gets the same control to watch for the cancel flag.
    PdfExportControlPtr control = std::make_shared<PdfExportControl>();
    int done = 0;
    int total = 0;
    bool cancelling = false;
    // The widgets and routes belong to the user interface and may go before the export ends. These
    // guarded pointers then turn null instead of dangling.
    QPointer<PdfExportProgressCard> card;
    QPointer<series::SeriesNavigator> navigator;
    QPointer<series::SeriesRoute> route;

    // Without a card this does nothing, but the values stay in the run, and the route's builder
    // reads them when it makes a card.
    void show() {
        if (card)
            card->setProgress(done, total, cancelling);
    }
    // Only requests the stop. The card stays up until the export itself has ended.
    void cancel() {
        control->cancel();
        cancelling = true;
        show();
    }
};

}  // namespace

PdfExportProgressCard::PdfExportProgressCard(int done, int total, bool cancelling, std::function<void()> onCancel,
                                             QWidget* parent)
    : QWidget(parent), done_(done), total_(total), cancelling_(cancelling), onCancel_(std::move(onCancel)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    bar_ = new LinearProgress(this);
    bar_->setObjectName(QStringLiteral("pdf-progress-bar"));
    column->addWidget(bar_);
    column->addSpacing(14);
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("pdf-progress-line"));
    QFont font = line_->font();
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    line_->setFont(font);
    column->addWidget(line_);
    column->addSpacing(18);
    cancel_ = new NotesActionButton(NotesActionButton::Kind::Outlined, QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("pdf-progress-cancel"));
    cancel_->setFullyRounded(true);
    cancel_->setMinimumButtonHeight(48);
    cancel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        // A second press before the button is seen as disabled must not call onCancel_ again.
        if (cancelling_)
            return;
        // The text changes and the button goes disabled at once, whoever owns the values.
        setProgress(done_, total_, true);
        if (onCancel_)
            onCancel_();
    });
    column->addWidget(cancel_);
    refresh();
}

// Sets all three values together, so a caller that passes cancelling as false brings the page
// count and the button back.
void PdfExportProgressCard::setProgress(int done, int total, bool cancelling) {
    done_ = done;
    total_ = total;
    cancelling_ = cancelling;
    refresh();
}

QString PdfExportProgressCard::line() const {
    if (cancelling_)
        return QStringLiteral("取り消しています…");
    return QString::number(done_) + QLatin1Char('/') + QString::number(total_) + QStringLiteral("ページ");
}

void PdfExportProgressCard::refresh() {
    // Without pages there is no fraction, which also avoids dividing by zero; 3 of 12 pages gives
    // 0.25. The cast holds because the constructor makes bar_ a LinearProgress, a type the header
    // does not know.
    static_cast<LinearProgress*>(bar_)->setFraction(total_ < 1 ? std::nullopt
                                                                : std::optional<double>(double(done_) / total_));
    const QString shown = line();
    // Compared before the label is overwritten, so lineChanged is sent for a new text and not for
    // every report. It goes out last, when the bar and button already match.
    const bool changed = line_->text() != shown;
    line_->setText(shown);
    cancel_->setEnabled(!cancelling_);
    if (changed)
        Q_EMIT lineChanged(shown);
}

QWidget* PdfExportProgressCard::dialog(PdfExportProgressCard* card) {
    GlassDialogOptions options;
    options.title = QStringLiteral("PDF作成中");
    options.content = card;
    options.maxWidth = kWidth;
    options.scrollable = false;
    return new GlassDialog(options);
}

QFuture<QByteArray> createPdfWithProgress(QWidget* context, QList<NotebookPtr> notebooks, PdfExportOptions options) {
    auto run = std::make_shared<ProgressRun>();
    // A null notebook counts as no pages. This total fills the card until the export's first
    // report replaces it.
    for (const NotebookPtr& notebook : notebooks)
        run->total += notebook ? int(notebook->pages.size()) : 0;

    run->navigator = context ? series::SeriesNavigator::root(context) : nullptr;
    if (run->navigator) {
        // The route's builder and the cancel handler hold the run weakly, so a lingering route
        // does not keep it alive. Once the run is gone, cancelling does nothing.
        std::weak_ptr<ProgressRun> weak = run;
        series::SeriesRoute* route = notesFormSheetRoute(
            context,
            [weak] {
                const std::shared_ptr<ProgressRun> shown = weak.lock();
                auto* card = new PdfExportProgressCard(shown ? shown->done : 0, shown ? shown->total : 0,
                                                       shown && shown->cancelling, [weak] {
                                                           if (const auto r = weak.lock())
                                                               r->cancel();
                                                       });
                if (shown)
                    shown->card = card;
                return PdfExportProgressCard::dialog(card);
            },
            false);
        // The export ends the card; the back action does not.
        route->setPopGuard([] { return false; });
        run->route = route;
        (void)run->navigator->push(route);
    }

    auto promise = engine::startedPromise<QByteArray>();
    QFuture<QByteArray> future = promise->future();

    // Removes the card, waits for it to close, then hands the outcome on.
    auto end = [run, promise](QFuture<QByteArray> done) {
        // The transition's end and the route's destruction can both call deliver, and the promise
        // may be finished only once. The flag is shared because each connection holds its own copy
        // of the lambda.
        auto delivered = std::make_shared<bool>(false);
        auto deliver = [run, promise, done, delivered] {
            if (*delivered)
                return;
            *delivered = true;
            run->card = nullptr;
            engine::forwardOutcome(done, *promise);
        };
        // A route that is missing or no longer active has no exit to wait for, so the outcome goes
        // straight to the caller below.
        if (run->navigator && run->route && run->route->isActive()) {
            // The card is gone once the route's exit transition has run out (or the route
            // itself went).
            series::SeriesRoute* route = run->route;
            QObject::connect(route, &series::SeriesRoute::progressChanged, qApp, [route, deliver] {
                if (route->progress() <= 0)
                    deliver();
            });
            // Covers a route that is destroyed before its progress reaches zero; without it the
            // caller's future would never complete. Both connections are made before the pop, so
            // an exit that ends at once is still noticed.
            QObject::connect(route, &QObject::destroyed, qApp, deliver);
            run->navigator->popRoute(route);
            return;
        }
        deliver();
    };

    // One turn of the event loop first, so the card shows before the first page renders.
    QTimer::singleShot(0, qApp, [run, notebooks = std::move(notebooks), options, end] {
        // The progress callback holds the run weakly, while the end step holds it strongly until
        // the outcome has been forwarded.
        std::weak_ptr<ProgressRun> weak = run;
        QFuture<QByteArray> pdf;
        try {
            pdf = notebooksPdf(notebooks, run->control,
                               [weak](int done, int total) {
                                   if (const auto r = weak.lock()) {
                                       r->done = done;
                                       r->total = total;
                                       // Read from the control rather than assumed false, so a
                                       // page report that arrives after a cancel does not put the
                                       // count back on the card.
                                       r->cancelling = r->control->cancelled();
                                       r->show();
                                   }
                               },
                               options);
        } catch (...) {
            // A failure thrown before there is a future becomes a failed one, so it takes the same
            // way through end and the card is still removed.
            pdf = engine::failedFuture<QByteArray>(std::current_exception());
        }
        engine::whenDone(pdf, [end](QFuture<QByteArray> done) { end(done); });
    });
    return future;
}

}  // namespace notes
