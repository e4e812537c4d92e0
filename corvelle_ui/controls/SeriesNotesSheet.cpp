/*
 * Builds a bottom-sheet route whose page is the caller's content inside a glass surface, itself
 * inside a drag surface, and pushes it on request. The route keeps the builder and runs it when it
 * asks for its page, so making the route creates no content yet.
 */
#include "corvelle_ui/controls/SeriesNotesSheet.h"

#include "corvelle_ui/controls/SeriesNotesSurface.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/routes/SeriesSheetDrag.h"

#include <QPointer>
#include <QWidget>

namespace series {

namespace {

// The whole sheet drags down to dismiss; it reports its body's height.
class NotesSheetDrag : public SeriesSheetDragSurface {
public:
    explicit NotesSheetDrag(QWidget* body) {
        setChild(body);
        SeriesSheetDragHeader::attach(body);
    }
    // The size queries go straight to the glass body, so the sheet is as tall as its content needs
    // at the given width; without a child they give an invalid size or 0.
    QSize sizeHint() const override { return child() ? child()->sizeHint() : QSize(); }
    bool hasHeightForWidth() const override { return child() && child()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return child() ? child()->heightForWidth(width) : 0; }
};

}  // namespace

SeriesRoute* seriesNotesSheetRoute(QWidget* context, std::function<QWidget*()> builder) {
    // Starts from the route's defaults, so settings not assigned below keep their usual values.
    RouteSettings settings = SeriesBottomSheetRoute::defaultSettings();
    settings.name = QStringLiteral("series-notes-sheet");
    settings.barrierColor = Qt::transparent;
    settings.barrierDismissible = true;
    settings.transitionMs = kSeriesNotesSheetEnterMs;
    settings.reverseTransitionMs = kSeriesNotesSheetExitMs;
    settings.keepsDurationWhenReduced = false;
    auto route = new SeriesBottomSheetRoute(
        [builder = std::move(builder)](SeriesRoute&) -> QWidget* { // The content on the kit's glass with rounded top corners.
            return new NotesSheetDrag(new SeriesNotesSurface(builder(), SeriesCornerRadii::top(kSeriesNotesSheetRadius))); },
        settings);
    route->setMaxWidth(kSeriesNotesSheetMaxWidth);
    route->setFullHeight(false);
    route->captureThemeFrom(context);
    return route;
}

QFuture<QVariant> showSeriesNotesSheet(QWidget* context, std::function<QWidget*()> builder) {
    // The context needs a navigator, as the result of `of` is used directly.
    return SeriesNavigator::of(context)->push(seriesNotesSheetRoute(context, std::move(builder)));
}

}  // namespace series
