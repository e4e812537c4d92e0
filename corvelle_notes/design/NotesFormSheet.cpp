/*
 * Assembles the routes and wrapper widgets that show form content as a dialog or a bottom sheet.
 * showNotesFormSheet asks notesFormSheetRoute for a route and pushes it on the root navigator;
 * when the route builds, the content is wrapped in a scroll surface, for bottom sheets a rounded
 * shape, then a drag surface and a NotesSafeArea. NotesSafeArea edits the media above it for its
 * subtree, and its mediaChanged signal keeps a bottom sheet's inset scope and keyboard inset up to
 * date. notesPopSheet goes from content back to its route and ends it with a result. The remaining
 * widgets size or shift one child by geometry alone.
 */
#include "design/NotesFormSheet.h"

#include "design/NotesSheetDrag.h"
#include "corvelle_ui/context/HeaderScroll.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "engine/Futures.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace notes {

using series::SeriesMedia;
using series::SeriesNavigator;
using series::SeriesRoute;
using series::SeriesScope;

namespace {

// Lays one child over the whole widget.
class Holder : public QWidget {
public:
    explicit Holder(QWidget* child, QWidget* parent = nullptr) : QWidget(parent), child_(child) {
        child->setParent(this);
    }
    QSize sizeHint() const override { return child_ ? child_->sizeHint() : QSize(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (child_)
            child_->setGeometry(rect());
    }

private:
    QPointer<QWidget> child_;
};

// The phone sheet's shape: the top corners rounded to 32, the bottom ones square. The
// widget fills the shape in the sheet colour with anti-aliased edges, and masks the
// content to the pixels that lie wholly inside it, so the corners stay smooth where the
// content shows the sheet colour (headers and sheet backgrounds do).
class SheetShape : public QWidget {
public:
    explicit SheetShape(QWidget* child, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("notes-form-sheet-shape"));
        // The content sits in a holder of its own because the mask is set there; masking this
        // widget would also cut off the smooth edge it paints.
        inner_ = new Holder(child, this);
    }

    static QPainterPath shape(const QRectF& rect, qreal radius) {
        QPainterPath path;
        // Only the top corners are round, so the radius may use half the width but the whole
        // height: a rect 40 wide gets 20, where the two arcs meet.
        const qreal r = std::min({radius, rect.width() / 2, rect.height()});
        path.moveTo(rect.left(), rect.bottom());
        path.lineTo(rect.left(), rect.top() + r);
        path.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
        path.lineTo(rect.right() - r, rect.top());
        path.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(rect.right(), rect.bottom());
        path.closeSubpath();
        return path;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        inner_->setGeometry(rect());
        // The mask changes with the size only; a drag moves the whole shape.
        const QPainterPath inside = shape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0), kNotesSheetCornerRadius - 0.5);
        inner_->setMask(QRegion(inside.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape(rect(), kNotesSheetCornerRadius), notesFormSheetColor(this));
    }

private:
    Holder* inner_;
};

// The drag surface and the scroll surface around the content, innermost last.
QWidget* dragAndScroll(QWidget* content, bool dismissible, bool phoneShape) {
    auto scroll = new NotesSheetScrollSurface;
    scroll->setChild(content);
    QWidget* moved = scroll;
    if (phoneShape)
        moved = new SheetShape(scroll);
    auto drag = new NotesSheetDragSurface;
    drag->setDismissible(dismissible);
    drag->setChild(moved);
    return drag;
}

}  // namespace

// NotesSafeArea -------------------------------------------------------------------------------

NotesSafeArea::NotesSafeArea(QWidget* child, Qt::Edges applied, Qt::Edges removed, QWidget* parent)
    : QWidget(parent), child_(child), applied_(applied), removed_(removed | applied) {
    if (child)
        child->setParent(this);
    // A widget made without a parent, as the routes below make it, finds no media above it yet;
    // the later ParentChange event calls follow again.
    follow();
}

SeriesMedia NotesSafeArea::media() const {
    if (const auto* own = SeriesScope<SeriesMedia>::on(this))
        return own->value();
    return SeriesMedia::of(this);
}

void NotesSafeArea::follow() {
    series::ScopeValueBase* upstream = parentWidget() ? SeriesScope<SeriesMedia>::find(parentWidget()) : nullptr;
    // The provider above can differ after a move in the widget tree; the old one must be let go,
    // or its changes would go on refreshing this widget.
    if (upstream != upstream_) {
        if (upstream_)
            disconnect(upstream_, nullptr, this, nullptr);
        upstream_ = upstream;
        if (upstream)
            connect(upstream, &series::ScopeValueBase::changed, this, [this] { refresh(); });
    }
    refresh();
}

void NotesSafeArea::refresh() {
    // Read from the parent, not from this widget: the media provided here has already lost the
    // removed edges, and editing it again would find no padding to inset the child by.
    SeriesMedia media = parentWidget() ? SeriesMedia::of(parentWidget()) : SeriesMedia::of(this);
    const QMarginsF padding = media.padding;
    insets_ = QMarginsF(applied_ & Qt::LeftEdge ? padding.left() : 0, applied_ & Qt::TopEdge ? padding.top() : 0,
                        applied_ & Qt::RightEdge ? padding.right() : 0,
                        applied_ & Qt::BottomEdge ? padding.bottom() : 0);
    // Padding taken away here is gone for the subtree; the view padding loses as much.
    if (removed_ & Qt::LeftEdge) {
        // With view padding 34 and padding 34 nothing is left; with padding 0 the view padding
        // stays 34.
        media.viewPadding.setLeft(std::max(0.0, media.viewPadding.left() - padding.left()));
        media.padding.setLeft(0);
    }
    if (removed_ & Qt::TopEdge) {
        media.viewPadding.setTop(std::max(0.0, media.viewPadding.top() - padding.top()));
        media.padding.setTop(0);
    }
    if (removed_ & Qt::RightEdge) {
        media.viewPadding.setRight(std::max(0.0, media.viewPadding.right() - padding.right()));
        media.padding.setRight(0);
    }
    if (removed_ & Qt::BottomEdge) {
        media.viewPadding.setBottom(std::max(0.0, media.viewPadding.bottom() - padding.bottom()));
        media.padding.setBottom(0);
    }
    const auto* before = SeriesScope<SeriesMedia>::on(this);
    // Worked out before provide replaces the old value. The signal comes last, so that listeners
    // calling media() get the new one.
    const bool changed = !before || !(before->value() == media);
    SeriesScope<SeriesMedia>::provide(this, media);
    place();
    if (changed)
        Q_EMIT mediaChanged();
}

void NotesSafeArea::place() {
    // toAlignedRect rounds outward: a top inset of 24.5 starts the child at 24. The intersection
    // keeps the result within the widget.
    if (child_)
        child_->setGeometry(QRectF(rect()).marginsRemoved(insets_).toAlignedRect() & rect());
}

QSize NotesSafeArea::sizeHint() const {
    const QSize inner = child_ ? child_->sizeHint() : QSize(0, 0);
    return inner.grownBy(insets_.toMargins());
}

QSize NotesSafeArea::minimumSizeHint() const {
    const QSize inner = child_ ? child_->minimumSizeHint() : QSize(0, 0);
    return inner.grownBy(insets_.toMargins());
}

bool NotesSafeArea::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        follow();
    return QWidget::event(event);
}

void NotesSafeArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without media above, the media follows the window, which this widget fills.
    if (!upstream_)
        refresh();
    else
        place();
}

// Routes ------------------------------------------------------------------------------------

SeriesRoute* notesFormSheetRoute(QWidget* context, NotesSheetBuilder builder, bool dismissible, bool bottomOnWide) {
    const QColor scrim = notesModalScrim(context);
    if (!notesPhone(context) && !bottomOnWide) {
        series::RouteSettings settings = series::SeriesDialogRoute::defaultSettings();
        settings.name = QStringLiteral("notes-form-sheet");
        settings.barrierColor = scrim;
        settings.barrierDismissible = dismissible;
        settings.barrierLabel = QStringLiteral("Dismiss");
        settings.transitionMs = kNotesSheetTransitionMs;
        settings.keepsDurationWhenReduced = true;
        auto route = new series::SeriesDialogRoute(
            [builder = std::move(builder), dismissible](SeriesRoute&) -> QWidget* {
                auto safe = new NotesSafeArea(dragAndScroll(builder(), dismissible, false));
                NotesFormSheetScope::provide(safe, std::nullopt);
                return safe;
            },
            settings);
        // The route is shown under the navigator rather than under context, so a theme set between
        // the two has to be carried over.
        route->captureThemeFrom(context);
        return route;
    }

    series::RouteSettings settings = series::SeriesBottomSheetRoute::defaultSettings();
    settings.name = QStringLiteral("notes-form-sheet");
    settings.barrierColor = scrim;
    settings.barrierDismissible = dismissible;
    settings.barrierLabel = QStringLiteral("Close Bottom Sheet");
    auto route = new series::SeriesBottomSheetRoute({}, settings);
    // The gap below the root's top padding, fixed when the route is made.
    const SeriesMedia rootMedia = SeriesMedia::of(SeriesNavigator::root(context) ? SeriesNavigator::root(context) : context);
    // lround has no defined result for infinity or NaN, so such a padding counts as 0. A padding
    // of 47 makes the gap 47 + 12 = 59.
    const double topPadding = std::isfinite(rootMedia.viewPadding.top()) ? rootMedia.viewPadding.top() : 0.0;
    route->setTopGap(int(std::lround(topPadding)) + kNotesSheetTopGap);
    route->setMaxWidth(notesPhone(context) ? 0 : kNotesSheetMaxWideWidth);
    route->setFullHeight(true);
    // The keyboard may be up already; this value serves until the sheet's own media reports a
    // change.
    route->setKeyboardInset(int(std::lround(SeriesMedia::of(context).viewInsets.bottom())));
    route->setBuilder([builder = std::move(builder), dismissible](SeriesRoute& self) -> QWidget* {
        // The sheet box (keyed for tests) clips to its rect; below it the media loses its top
        // padding and the scope carries the sheet's own bottom padding.
        auto sheet = new NotesSafeArea(dragAndScroll(builder(), dismissible, true), {}, Qt::TopEdge);
        sheet->setObjectName(QStringLiteral("notes-form-sheet"));
        // The scope keeps the bottom padding as it is at the sheet, so that
        // notesSheetCenterCompensation can tell deeper down how much of it has been taken away
        // since.
        const auto provideInset = [sheet] {
            NotesFormSheetScope::provide(sheet, sheet->media().padding.bottom());
        };
        // mediaChanged was first emitted in the constructor, before anyone could connect, so the
        // first value is set by hand.
        provideInset();
        // The keyboard shrinks the sheet from below (the route animates it).
        QPointer<series::SeriesBottomSheetRoute> sheetRoute = qobject_cast<series::SeriesBottomSheetRoute*>(&self);
        QObject::connect(sheet, &NotesSafeArea::mediaChanged, sheet, [sheet, sheetRoute, provideInset] {
            provideInset();
            if (sheetRoute)
                sheetRoute->setKeyboardInset(int(std::lround(sheet->media().viewInsets.bottom())));
        });
        return sheet;
    });
    route->captureThemeFrom(context);
    return route;
}

QFuture<QVariant> showNotesFormSheet(QWidget* context, NotesSheetBuilder builder, NotesFormSheetOptions options) {
    SeriesNavigator* navigator = SeriesNavigator::root(context);
    // A widget outside every navigator (one being torn down, say) has nowhere to show the
    // sheet: it ends at once, as a sheet dismissed without a result.
    if (!navigator)
        return engine::readyFuture(QVariant());
    return navigator->push(notesFormSheetRoute(context, std::move(builder), options.dismissible, options.bottomOnWide));
}

QFuture<QVariant> showNotesAuthenticationSheet(QWidget* context, NotesSheetBuilder builder, bool preview) {
    return showNotesFormSheet(context, std::move(builder), {.dismissible = preview, .bottomOnWide = true});
}

bool notesPopSheet(const QWidget* content, const QVariant& result) {
    // A widget outside a route, or a route outside a navigator, gives false. The route is named to
    // popRoute, so the request concerns the sheet around the content and not simply the topmost
    // one.
    SeriesRoute* route = SeriesRoute::of(content);
    SeriesNavigator* navigator = route ? route->navigator() : nullptr;
    return navigator && navigator->popRoute(route, result);
}

// Sizes -------------------------------------------------------------------------------------

double notesSettingsSheetHeightFor(double windowHeight, double keyboardInset) {
    // A window of 900 gives 804, cut to 660; 700 with a keyboard of 300 gives 304; 400 with the
    // same keyboard gives 4, raised to 160.
    const double height = windowHeight - keyboardInset - 96;
    // clamp would let NaN through, since its comparisons with NaN are all false.
    if (std::isnan(height))
        return 660;
    return std::clamp(height, 160.0, 660.0);
}

double notesSettingsSheetHeight(const QWidget* context) {
    const SeriesMedia media = SeriesMedia::of(context);
    return notesSettingsSheetHeightFor(media.size.height(), media.viewInsets.bottom());
}

double notesSheetCenterCompensation(const QWidget* context) {
    if (!NotesFormSheetScope::of(context) || !notesPhone(context))
        return 0;
    // Taking space away at the bottom moves the centre by half of it: with 34 at the sheet and 0
    // left here the answer is 17. The maximum keeps a larger local padding from turning it
    // negative.
    const double taken = NotesFormSheetScope::bottomInsetOf(context) - SeriesMedia::of(context).padding.bottom();
    return std::max(0.0, taken / 2);
}

QWidget* captureNotesHeaderScroll(const QWidget* context, QWidget* child) {
    if (child)
        series::SeriesHeaderScroll::capture(context, child);
    return child;
}

// NotesSettingsCardSize ---------------------------------------------------------------------

NotesSettingsCardSize::NotesSettingsCardSize(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    if (child)
        child->setParent(this);
}

QSize NotesSettingsCardSize::childSize() const {
    if (notesPhone(this))
        return size();
    const int height = int(std::lround(notesSettingsSheetHeight(this)));
    return QSize(kWideWidth, height);
}

QSize NotesSettingsCardSize::sizeHint() const {
    if (notesPhone(this))
        return child_ ? child_->sizeHint() : QSize();
    // The child's own hint is left out on wide windows, so the card does not change size with the
    // page it holds.
    return QSize(kWideWidth, int(std::lround(notesSettingsSheetHeight(this))));
}

void NotesSettingsCardSize::place() {
    if (!child_)
        return;
    QRect box(QPoint(), childSize());
    box.moveCenter(rect().center());
    // In phone layout the child fills the widget. Otherwise the box is centred, so in a widget
    // 1000 wide the child starts at x = 230.
    child_->setGeometry(notesPhone(this) ? rect() : box);
}

void NotesSettingsCardSize::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// NotesSheetPageMotion ----------------------------------------------------------------------

NotesSheetPageMotion::NotesSheetPageMotion(QWidget* child, qreal shift, QWidget* parent)
    : QWidget(parent), child_(child), shift_(shift) {
    if (child)
        child->setParent(this);
}

void NotesSheetPageMotion::setShift(qreal shift) {
    if (shift == shift_)
        return;
    shift_ = shift;
    place();
}

QSize NotesSheetPageMotion::sizeHint() const { return child_ ? child_->sizeHint() : QSize(); }

// The offset is a fraction of the width, so a resize has to work it out again: a shift of 0.25 in
// a widget 400 wide puts the child at x = 100, and a shift of 1 or -1 moves it out of sight.
void NotesSheetPageMotion::place() {
    if (!child_)
        return;
    // The child keeps its size, so a new shift moves it without a new layout; the widget's
    // own bounds clip it.
    child_->setGeometry(QRect(QPoint(int(std::lround(shift_ * width())), 0), size()));
}

void NotesSheetPageMotion::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

}  // namespace notes
