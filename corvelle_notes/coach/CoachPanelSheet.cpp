/*
 * Builds the sheet in one go, from card and header to scrolling body, then drives its place from
 * one value, slide_, which runs from 0 to 1. The slide's ticks and the panel's resizes both end in
 * place(), which recomputes the card's rectangle. The ways out, namely the close button, the
 * barrier, Escape and the builder's callback, meet in finish(), which answers the futures handed
 * out by result() and schedules the deletion. A sheet destroyed without finish() answers them from
 * its destructor.
 */
#include "coach/CoachPanelSheet.h"

#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesSheetHeader.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesSheetTitle.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace notes {

namespace {

// The card: the form-sheet colour with rounded top corners.
class SheetCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const double r = CoachPanelSheet::kRadius;
        QPainterPath path;
        // Only the top corners are rounded. The path runs one pixel past the bottom edge, so
        // antialiasing leaves no soft line there.
        path.moveTo(box.left(), box.bottom() + 1);
        path.lineTo(box.left(), box.top() + r);
        path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
        path.lineTo(box.right() - r, box.top());
        path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(box.right(), box.bottom() + 1);
        path.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(notesFormSheetColor(this));
        painter.drawPath(path);
    }
};

}  // namespace

CoachPanelSheet::CoachPanelSheet(QWidget* panel, const QString& title, const Builder& builder)
    : QWidget(panel), title_(title) {
    setObjectName(QStringLiteral("coach-panel-sheet"));
    setAccessibleName(kDismissLabel);
    setFocusPolicy(Qt::StrongFocus);

    card_ = new SheetCard(this);
    card_->setObjectName(QStringLiteral("coach-contained-action-sheet"));
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(card_);
    header->setFixedHeight(kHeaderHeight);
    series::SeriesHeaderTitle* heading = notesSheetTitle(title);
    heading->setParent(header);
    heading->setObjectName(QStringLiteral("coach-sheet-title"));
    series::SeriesGlassIconButtonOptions close;
    close.tooltip = kDismissLabel;
    close.onPressed = [this] { finish(std::nullopt); };
    auto* closeButton = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("close")), close, header);
    closeButton->setObjectName(QStringLiteral("coach-sheet-close"));
    auto* headerRow = new QHBoxLayout(header);
    // With a 44 px wide close button, for example, the spacing below is 62 - 8 - 44 = 10 px, so 62
    // px are taken on either side of the title.
    headerRow->setContentsMargins(kTitleInset, 0, 8, 0);
    headerRow->setSpacing(0);
    headerRow->addWidget(heading, 1, Qt::AlignVCenter);
    // The close button sits 8 px from the right; the title stays centred in the card.
    headerRow->addSpacing(std::max(0, kTitleInset - 8 - closeButton->sizeHint().width()));
    headerRow->addWidget(closeButton, 0, Qt::AlignVCenter);
    column->addWidget(header);

    auto* scroll = new QScrollArea(card_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body lies on the card's colour.
    QPalette clear = scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll->setPalette(clear);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setPalette(clear);
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget();
    holder->setPalette(clear);
    holder->setAutoFillBackground(false);
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(10, 0, 10, 12);
    holderColumn->setSpacing(0);
    // The body may keep this callback longer than the sheet lives; the guard turns a late call
    // into nothing.
    QPointer<CoachPanelSheet> guard(this);
    body_ = builder([guard](std::optional<QString> value) {
        if (guard)
            guard->finish(std::move(value));
    });
    if (body_)
        holderColumn->addWidget(body_);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);

    connect(&slide_, &series::AnimatedValueBase::changed, this, [this] { place(); });
    // The sheet is not in a layout of the panel, so eventFilter() has to pass on the panel's
    // resizes.
    panel->installEventFilter(this);
    setGeometry(panel->rect());
    show();
    raise();
    // Without the focus, Escape would not reach keyPressEvent().
    setFocus(Qt::OtherFocusReason);
    slide_.animateTo(1.0, kSlideMs);
    // Puts the card at its starting place without relying on a first tick of the slide.
    place();
}

CoachPanelSheet::~CoachPanelSheet() {
    // A sheet that goes with its panel answers nothing.
    for (const auto& promise : std::as_const(waiting_)) {
        promise->addResult(std::optional<QString>());
        promise->finish();
    }
}

QFuture<std::optional<QString>> CoachPanelSheet::result() {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> future = promise->future();
    // Asked after closing, the future is ready at once and holds nothing, not the value the sheet
    // closed with.
    if (finished_) {
        promise->addResult(std::optional<QString>());
        promise->finish();
    } else {
        waiting_.append(std::move(promise));
    }
    return future;
}

void CoachPanelSheet::finish(std::optional<QString> value) {
    if (finished_)
        return;
    // Set before any promise is answered, so a continuation that calls finish() again returns at
    // once.
    finished_ = true;
    const QList<std::shared_ptr<QPromise<std::optional<QString>>>> waiting = std::exchange(waiting_, {});
    hide();
    // Deletion waits for the event loop because the call may come from the sheet's own button or
    // mouse handler. The loop below uses only locals.
    deleteLater();
    for (const auto& promise : waiting) {
        promise->addResult(value);
        promise->finish();
    }
}

QRect CoachPanelSheet::cardGeometry() const {
    // The card is at least 120 px high but leaves 48 px of the panel free; in a panel under 168 px
    // the second rule wins. In an 800 px panel, a 300 px card has its top at 800 at slide 0, 650
    // at 0.5 and 500 at 1.
    const int cardHeight = std::min(std::max(card_->sizeHint().height(), kHeaderHeight + 48), height() - 48);
    const int top = int(std::round(height() - cardHeight * slide_.value()));
    return QRect(0, top, width(), cardHeight);
}

void CoachPanelSheet::place() { card_->setGeometry(cardGeometry()); }

bool CoachPanelSheet::eventFilter(QObject* watched, QEvent* event) {
    // The new geometry leads to resizeEvent(), which places the card again. The event itself still
    // goes on to the panel.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(static_cast<QWidget*>(watched)->rect());
    return QWidget::eventFilter(watched, event);
}

void CoachPanelSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(std::round(255 * kBarrierOpacity))));
}

void CoachPanelSheet::mousePressEvent(QMouseEvent* event) {
    // Presses on the card that none of its widgets takes arrive here too, so the position decides
    // whether to close.
    if (!card_->geometry().contains(event->position().toPoint())) {
        finish(std::nullopt);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CoachPanelSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CoachPanelSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

}  // namespace notes
