#include "corvelle_ui/controls/SeriesNotesSheet.h"

#include "corvelle_ui/glass/SeriesGlassPane.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/routes/SeriesSheetDrag.h"

#include <QPointer>
#include <QResizeEvent>
#include <QWidget>

namespace series {

namespace {

// The sheet: the content over the kit's glass, sized by the content's own height.
class NotesSheetBody : public QWidget {
public:
    explicit NotesSheetBody(QWidget* content) : content_(content) {
        glass_ = new SeriesGlassPane(this, 30, kSeriesNotesSheetRadius);
        if (content)
            content->setParent(this);
    }
    QSize sizeHint() const override {
        return content_ ? content_->sizeHint() : QSize(kSeriesNotesSheetMaxWidth, 200);
    }
    bool hasHeightForWidth() const override { return content_ && content_->hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        return content_ && content_->hasHeightForWidth() ? content_->heightForWidth(width) : sizeHint().height();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The bottom corners lie below the window's edge.
        glass_->setGeometry(rect().adjusted(0, 0, 0, kSeriesNotesSheetRadius));
        if (content_)
            content_->setGeometry(rect());
    }

private:
    SeriesGlassPane* glass_;
    QPointer<QWidget> content_;
};

// The whole sheet drags down to dismiss; it reports its body's height.
class NotesSheetDrag : public SeriesSheetDragSurface {
public:
    explicit NotesSheetDrag(QWidget* body) {
        setChild(body);
        SeriesSheetDragHeader::attach(body);
    }
    QSize sizeHint() const override { return child() ? child()->sizeHint() : QSize(); }
    bool hasHeightForWidth() const override { return child() && child()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return child() ? child()->heightForWidth(width) : 0; }
};

}  // namespace

SeriesRoute* seriesNotesSheetRoute(QWidget* context, std::function<QWidget*()> builder) {
    RouteSettings settings = SeriesBottomSheetRoute::defaultSettings();
    settings.name = QStringLiteral("series-notes-sheet");
    settings.barrierColor = Qt::transparent;
    settings.barrierDismissible = true;
    settings.transitionMs = kSeriesNotesSheetEnterMs;
    settings.reverseTransitionMs = kSeriesNotesSheetExitMs;
    settings.keepsDurationWhenReduced = false;
    auto route = new SeriesBottomSheetRoute(
        [builder = std::move(builder)](SeriesRoute&) -> QWidget* { return new NotesSheetDrag(new NotesSheetBody(builder())); },
        settings);
    route->setMaxWidth(kSeriesNotesSheetMaxWidth);
    route->setFullHeight(false);
    route->captureThemeFrom(context);
    return route;
}

QFuture<QVariant> showSeriesNotesSheet(QWidget* context, std::function<QWidget*()> builder) {
    return SeriesNavigator::of(context)->push(seriesNotesSheetRoute(context, std::move(builder)));
}

}  // namespace series
