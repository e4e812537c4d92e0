/*
 * Takes a figure from the user's consent to a page in the notebook. `showMathDrawing` waits for
 * the consent, then builds a request and its dialog inside a form sheet; the dialog's constructor
 * starts the request. From there the request's `changed` signal drives both the view and the
 * buttons, which read their state back from the request and keep no copy of it. The sheet closes
 * with a bool that becomes the result of the returned future. The dialog owns the request as a
 * child object, and `QPointer`s elsewhere notice when it is gone.
 */
#include "aids/MathDrawingDialog.h"

#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "ink/InkPainter.h"
#include "shell/LoadingSpinner.h"
#include "shell/NotesActionButton.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesRoute.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// Prefers the media size, then the widget's screen, then a fixed 800, so the height computed from
// it never rests on a missing or zero size.
double screenHeightOf(const QWidget* widget) {
    const series::SeriesMedia media = series::SeriesMedia::of(widget);
    if (std::isfinite(media.size.height()) && media.size.height() > 0)
        return media.size.height();
    if (widget && widget->screen())
        return widget->screen()->size().height();
    return 800;
}

}  // namespace

// MathFigureView ------------------------------------------------------------------------

MathFigureView::MathFigureView(MathDrawingRequest* request, QWidget* parent) : QWidget(parent), request_(request) {
    setObjectName(QStringLiteral("math-figure-view"));
    spinner_ = new LoadingSpinner(this);
    spinner_->setFixedSize(36, 36);
    spinner_->setVisible(request->busy());
    connect(request, &MathDrawingRequest::changed, this, [this] {
        // A request that no longer exists counts as busy here, and painting then leaves the area
        // empty.
        spinner_->setVisible(!request_ || request_->busy());
        update();
    });
}

int MathFigureView::heightFor(double screenHeight) {
    // A screen height of 800 gives 416; 300 gives 156, raised to 180; 1200 gives 624, lowered to
    // 520.
    return std::clamp(int(std::lround(kHeightShare * screenHeight)), kMinHeight, kMaxHeight);
}

QSize MathFigureView::sizeHint() const { return {kWidth, heightFor(screenHeightOf(this))}; }

// Without a page the text is the failure that fills the area; with a page it is an error to show
// beneath it. `paintEvent` relies on this split for its layout.
QString MathFigureView::shownText() const {
    if (!request_ || request_->busy())
        return {};
    if (!request_->preview())
        return request_->failureText();
    return request_->error().value_or(QString());
}

void MathFigureView::paintEvent(QPaintEvent*) {
    const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
    // Centring at each paint follows size changes without a resize handler.
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    if (!request_ || request_->busy())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont textFont = font();
    textFont.setPixelSize(14);
    painter.setFont(textFont);
    const NotePagePtr page = request_->preview();
    if (!page) {
        painter.setPen(QColor::fromRgba(scheme.onSurface));
        painter.drawText(QRectF(rect()).adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, shownText());
        return;
    }
    const QString error = shownText();
    const int errorHeight = error.isEmpty() ? 0 : 44;
    const QRectF room = QRectF(rect()).adjusted(0, 0, 0, -errorHeight);
    // Fits the page by height first and by width if that is too wide. In a view of 520 x 416, a
    // page of 800 x 1000 has aspect 0.8 and becomes 332.8 x 416, with its left edge at 93.6. An
    // aspect of 2 would give a width of 832, so it becomes 520 x 260, placed 78 from the top.
    const double aspect = page->height > 0 ? page->width / page->height : 0.8;
    QSizeF size(room.height() * aspect, room.height());
    if (size.width() > room.width())
        size = QSizeF(room.width(), room.width() / aspect);
    const QRectF box(room.center().x() - size.width() / 2, room.top() + (room.height() - size.height()) / 2,
                     size.width(), size.height());
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (box.size() * ratio).toSize();
    // The page is compared by pointer, so a page altered in place would keep its old raster.
    // `pixels` includes the device ratio, so moving to a screen with another density repaints too.
    if (raster_.isNull() || raster_.size() != pixels || rasterPage_ != page) {
        // The page is painted once per page and size; repaints reuse the raster.
        raster_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter is opened, so the ink is drawn in logical units and `box.size()`
        // fits the raster at any density.
        raster_.setDevicePixelRatio(ratio);
        // A new `QImage` of this kind holds undefined pixels until it is filled.
        raster_.fill(Qt::white);
        QPainter ink(&raster_);
        ink.setRenderHint(QPainter::Antialiasing);
        InkPainter(page).paint(ink, box.size());
        rasterPage_ = page;
        ++rasterPaints_;
    }
    painter.drawImage(box.topLeft(), raster_);
    // A hairline so the white page stands apart from a light dialog.
    painter.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(-0.5, -0.5, 0.5, 0.5));
    if (!error.isEmpty()) {
        painter.setPen(QColor::fromRgba(scheme.error));
        painter.drawText(QRectF(0, height() - errorHeight + 4, width(), errorHeight - 4),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, error);
    }
}

// MathDrawingDialog ---------------------------------------------------------------------

MathDrawingDialog::MathDrawingDialog(MathDrawingRequest* request, const QWidget* context, QWidget* parent)
    : QWidget(parent), request_(request) {
    setObjectName(QStringLiteral("math-figure-dialog"));
    // From here the request is deleted with the dialog.
    request->setParent(this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    view_ = new MathFigureView(request);
    // The height comes from `context`, because this dialog is not yet inside the sheet while it is
    // being constructed.
    view_->setFixedHeight(MathFigureView::heightFor(screenHeightOf(context)));
    view_->setMinimumWidth(0);
    view_->setMaximumWidth(MathFigureView::kWidth);
    column->addWidget(view_, 0, Qt::AlignHCenter);

    const bool phone = series::notesPhone(context);
    add_ = new NotesActionButton(NotesActionButton::Kind::Filled, kAdd);
    add_->setObjectName(QStringLiteral("math-figure-add"));
    add_->setFullyRounded(true);
    add_->setMinimumButtonHeight(kAddHeight);
    add_->setFixedHeight(kAddHeight);
    if (!phone)
        add_->setFixedWidth(kAddWidth);
    connect(add_, &QAbstractButton::clicked, this, &MathDrawingDialog::add);
    // An empty alignment lets the button fill the column on phones; in wide layouts it keeps its
    // fixed width and is centred.
    column->addWidget(add_, 0, phone ? Qt::Alignment() : Qt::AlignHCenter);

    QList<QWidget*> actions;
    if (!phone) {
        close_ = new NotesActionButton(NotesActionButton::Kind::Text, kClose);
        close_->setObjectName(QStringLiteral("math-figure-close"));
        connect(close_, &QAbstractButton::clicked, this, [this] { notesPopSheet(this, false); });
        actions.append(close_);
    }
    closeIcon_ = NotesSheetDialog::makeCloseButton(kClose);
    GlassDialogOptions options = NotesSheetDialog::optionsFor(kTitle, body, actions, closeIcon_);
    options.maxWidth = 740;
    options.maxHeight = 780;
    options.padding = QMarginsF(22, 22, 22, 22);
    options.expand = false;
    fill->addWidget(new GlassDialog(options));

    // Connected before `start`, so a change reported during the start is not lost; the direct
    // `refresh` call sets the buttons for the state before it.
    connect(request, &MathDrawingRequest::changed, this, &MathDrawingDialog::refresh);
    refresh();
    request->start();
}

// Runs while the child request still exists, as children are deleted later by the base class.
// `showMathDrawing` may already have called `dispose` when the sheet closed, so the call can come
// twice.
MathDrawingDialog::~MathDrawingDialog() {
    // The request's own client ends with the dialog.
    if (request_)
        request_->dispose();
}

// Saving blocks closing in every layout, so the dialog stays until the outcome is known. A request
// still at work can be left on phones, but in wide layouts it has to finish first.
bool MathDrawingDialog::mayClose() const {
    if (!request_)
        return true;
    if (request_->saving())
        return false;
    return series::notesPhone(this) || !request_->busy();
}

void MathDrawingDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (guarded_)
        return;
    // The route is looked up on showing, when the dialog sits in its sheet. Without a route
    // `guarded_` stays false and the next show tries again. The guard holds a `QPointer`, since
    // the route may ask after the dialog is gone, and then permits the pop.
    if (series::SeriesRoute* route = series::SeriesRoute::of(this)) {
        QPointer<MathDrawingDialog> self(this);
        route->setPopGuard([self] { return !self || self->mayClose(); });
        guarded_ = true;
    }
}

void MathDrawingDialog::refresh() {
    if (!request_)
        return;
    const bool saving = request_->saving();
    add_->setText(saving ? kSaving : kAdd);
    add_->setEnabled(request_->canAdd());
    // `close_` is null on phones, where just the icon exists.
    if (close_)
        close_->setEnabled(!request_->busy() && !saving);
    closeIcon_->setEnabled(!saving);
    view_->update();
}

void MathDrawingDialog::add() {
    if (!request_ || !request_->canAdd())
        return;
    QPointer<MathDrawingDialog> self(this);
    // Only a yes closes the sheet. After any other outcome the dialog stays open, so the page and
    // the error remain visible.
    engine::whenDone(request_->add(), self, [self](QFuture<bool> done) {
        if (engine::answeredYes(done))
            notesPopSheet(self, true);
    });
}

// showMathDrawing -----------------------------------------------------------------------

QFuture<bool> showMathDrawing(QWidget* context, std::optional<MathDrawing> existing, MathDrawingSteps steps,
                              const QString& request) {
    auto promise = engine::startedPromise<bool>();
    QPointer<QWidget> caller(context);
    const bool newFigure = !existing.has_value();
    engine::whenDone(MathDrawingRequest::confirm(request, newFigure, steps),
                     [promise, caller, existing, steps, request](QFuture<bool> agreed) mutable {
                         // The caller may have been destroyed or hidden while the consent was
                         // pending. No request object exists on this path, so `steps.dispose` is
                         // called directly before the future is answered with false.
                         if (!engine::answeredYes(agreed) || !caller || !caller->isVisible()) {
                             if (steps.dispose)
                                 steps.dispose();
                             engine::finishWith(promise, false);
                             return;
                         }
                         if (QWidget* focused = QApplication::focusWidget())
                             focused->clearFocus();
                         QWidget* context = caller;
                         // The builder runs later inside the sheet code, so this shared holder
                         // carries the request from there to the closing callback. It reads as
                         // null if no request was built or if the dialog has already deleted it.
                         auto made = std::make_shared<QPointer<MathDrawingRequest>>();
                         auto builder = [context, existing, steps, request, made]() -> QWidget* {
                             auto* work = new MathDrawingRequest(request, existing, steps);
                             *made = work;
                             return new MathDrawingDialog(work, context);
                         };
                         engine::whenDone(showNotesFormSheetFor<bool>(context, builder),
                                          [promise, made](QFuture<std::optional<bool>> done) {
                                              // The request's client closes with the dialog.
                                              if (*made)
                                                  (*made)->dispose();
                                              // The failure is tested first because `result()`
                                              // would rethrow a stored exception. A sheet closed
                                              // without a value counts as not added.
                                              const bool added = !engine::failureOf(done) && done.result().value_or(false);
                                              engine::finishWith(promise, added);
                                          });
                     });
    return promise->future();
}

}  // namespace notes
