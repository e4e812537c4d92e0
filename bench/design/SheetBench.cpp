#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "design/NotesSheetDrag.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QApplication>
#include <QResizeEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

// One drag step of a phone form sheet holding a settings-like dialog: the header drag
// moves the sheet (a move of the whole sheet, no new layout of its content), then the
// event loop turns so the move is painted. The counters give the layouts and resizes
// that widgets inside the sheet saw per step; both must stay 0.

namespace {

using namespace notes;

// Counts layout requests and resizes delivered to widgets inside one subtree.
class LayoutCounter : public QObject {
public:
    explicit LayoutCounter(QWidget* root) : root_(root) { qApp->installEventFilter(this); }
    ~LayoutCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::LayoutRequest || type == QEvent::Resize) && object->isWidgetType()
            && root_->isAncestorOf(static_cast<QWidget*>(object))) {
            if (type == QEvent::LayoutRequest)
                ++layouts;
            else if (static_cast<QResizeEvent*>(event)->oldSize().isValid())  // not a first show
                ++resizes;
        }
        return false;
    }
    qint64 layouts = 0;
    qint64 resizes = 0;

private:
    QWidget* root_;
};

QWidget* settingsBody() {
    auto column = new QWidget;
    auto layout = new QVBoxLayout(column);
    for (int i = 0; i < 40; ++i)
        layout->addWidget(new QLabel(QStringLiteral("設定の項目 %1").arg(i + 1)));
    return column;
}

void BM_SheetDragStep(benchmark::State& state) {
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(480, 900);
    series::SeriesMedia::track(window.get());
    auto navigator = new series::SeriesNavigator(window.get());
    navigator->setGeometry(window->rect());
    auto page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new QWidget; });
    page->settings().transitionMs = 0;
    navigator->push(page);
    window->show();
    QApplication::processEvents();
    NotesSheetDialog* dialog = nullptr;
    series::SeriesRoute* route = notesFormSheetRoute(navigator->top()->content(), [&] {
        return dialog = new NotesSheetDialog(QStringLiteral("アプリ設定"), settingsBody());
    }, true);
    route->settings().transitionMs = 0;
    route->settings().reverseTransitionMs = 0;
    navigator->push(route);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    NotesSheetDragSurface* surface = NotesSheetDragSurface::of(dialog);
    surface->dragStart();
    QApplication::processEvents();

    LayoutCounter counter(surface);
    qreal direction = 1;
    qint64 steps = 0;
    for (auto _ : state) {
        // Back and forth between 0 and 40 px.
        if (surface->offset() >= 40)
            direction = -1;
        else if (surface->offset() <= 0)
            direction = 1;
        surface->dragUpdate(direction);
        QApplication::processEvents();
        ++steps;
    }
    surface->dragCancel();
    state.counters["layouts_per_step"] = double(counter.layouts) / double(std::max<qint64>(1, steps));
    state.counters["resizes_per_step"] = double(counter.resizes) / double(std::max<qint64>(1, steps));
}
BENCHMARK(BM_SheetDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
