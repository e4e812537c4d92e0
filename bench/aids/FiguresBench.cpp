// The chart editor and the figure dialog as the user meets them.
//
// BM_ChartEditorKeystroke: one keystroke in the first value field (the preview and the
// enabled states are refreshed) and the preview card painted, with 30 rows against 1
// (the counter "ratio" of /30 is its median keystroke over /1's, taken in turn; goal at
// most 1.5).
// BM_MathFigureRepaint: a repaint of the open figure dialog's content with the page of a
// 96-item figure against a blank page, the page raster kept (the counter "ratio" of /96
// is its median repaint over /0's, taken in turn; goal at most 1.2; "raster_paints"
// stays 1).

#include "aids/ChartEditor.h"
#include "aids/MathDrawing.h"
#include "aids/MathDrawingDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace notes;

struct ChartScene {
    std::unique_ptr<QWidget> window;
    ChartEditor* editor = nullptr;
    QImage screen;
    bool typed = false;

    explicit ChartScene(int rows) {
        window = std::make_unique<QWidget>();
        window->resize(ChartEditor::kWidth, 1200);
        editor = new ChartEditor(std::nullopt, window.get());
        while (editor->rowCount() > rows)
            editor->removeRow(editor->rowCount() - 1);
        while (editor->rowCount() < rows)
            editor->addRow();
        editor->resize(editor->sizeHint().expandedTo(QSize(ChartEditor::kWidth, 1200)));
        window->show();
        editor->valueField(0)->setFocus();
        editor->valueField(0)->setCursorPosition(editor->valueField(0)->text().size());
        QApplication::processEvents();
        screen = QImage(editor->preview()->size(), QImage::Format_ARGB32_Premultiplied);
        editor->preview()->render(&screen);
    }

    // A digit typed, then taken back on the next keystroke, so the value never grows.
    void keystroke() {
        QLineEdit* field = editor->valueField(0);
        QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_5, Qt::NoModifier,
                        typed ? QString() : QStringLiteral("5"));
        QApplication::sendEvent(field, &press);
        typed = !typed;
        editor->preview()->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
};

double median(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// The ratio of the median times of two scenes' steps, taken in turn (so that the load of
// the machine falls on both alike).
template <typename Scene>
double medianRatio(Scene& large, Scene& small, void (Scene::*step)(), int rounds) {
    std::vector<double> times[2];
    for (int i = 0; i < rounds; ++i)
        for (int k = 0; k < 2; ++k) {
            QElapsedTimer timer;
            timer.start();
            ((k == 0 ? large : small).*step)();
            times[k].push_back(double(timer.nsecsElapsed()) / 1e9);
        }
    return median(times[0]) / std::max(1e-9, median(times[1]));
}

void BM_ChartEditorKeystroke(benchmark::State& state) {
    ChartScene scene(int(state.range(0)));
    for (auto _ : state)
        scene.keystroke();
    if (state.range(0) == 30) {
        ChartScene one(1);
        state.counters["ratio"] = medianRatio(scene, one, &ChartScene::keystroke, 400);
    }
    state.counters["rows"] = scene.editor->rowCount();
}
BENCHMARK(BM_ChartEditorKeystroke)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);

// 30 paths of 512 points, a graph, 65 named points: the 96 items a figure may hold.
MathDrawing figureOf(int items) {
    boost::json::array list;
    for (int p = 0; p < 30 && int(list.size()) < items; ++p) {
        boost::json::array points;
        for (int i = 0; i < 512; ++i)
            points.push_back(boost::json::array{60 + i * 1.3, 60 + p * 10 + (i % 7)});
        list.push_back(boost::json::object{{"type", "path"}, {"points", std::move(points)}, {"dashed", p % 2 == 0}});
    }
    if (int(list.size()) < items)
        list.push_back(boost::json::object{{"type", "graph"},
                                           {"box", boost::json::array{100, 420, 700, 900}},
                                           {"range", boost::json::array{0, 16, 0, 16}},
                                           {"coefficients", boost::json::array{1, 0.5, -0.02}},
                                           {"equation", "y=1+0.5x-0.02x^2"}});
    for (int i = 0; int(list.size()) < items; ++i)
        list.push_back(boost::json::object{{"type", "point"},
                                           {"at", boost::json::array{70 + (i % 13) * 50, 930 + (i / 13) * 12}},
                                           {"label", std::to_string(i)}});
    QList<JsonMap> parsed;
    for (const boost::json::value& item : list)
        parsed.append(JsonMap(item.as_object()));
    return MathDrawing(QStringLiteral("図"), parsed);
}

struct FigureScene {
    std::unique_ptr<QWidget> window;
    MathDrawingDialog* dialog = nullptr;
    QImage screen;

    explicit FigureScene(int items) {
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        MathDrawingSteps steps;
        // No items: a blank page of the same size.
        steps.buildPage = [items](const MathDrawing& figure) {
            return items == 0 ? std::make_shared<NotePage>(NotePageOptions{.width = 800, .height = 1132})
                              : figure.page(MathPageStyle{.color = 0xFF243C37, .pageWidth = 800, .pageHeight = 1132});
        };
        steps.save = [](NotePagePtr) { return QFuture<void>(); };
        auto* request = new MathDrawingRequest(QStringLiteral("図"), figureOf(items), steps);
        dialog = new MathDrawingDialog(request, window.get(), window.get());
        dialog->resize(740, 780);
        window->show();
        QApplication::processEvents();
        MathFigureView* view = dialog->view();
        screen = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
        view->render(&screen);
    }

    void repaint() {
        screen.fill(Qt::transparent);
        dialog->view()->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
};

void BM_MathFigureRepaint(benchmark::State& state) {
    FigureScene scene(int(state.range(0)));
    for (auto _ : state)
        scene.repaint();
    if (state.range(0) == 96) {
        FigureScene blank(0);
        state.counters["ratio"] = medianRatio(scene, blank, &FigureScene::repaint, 400);
    }
    state.counters["raster_paints"] = scene.dialog->view()->rasterPaints();
    state.counters["items"] = double(scene.dialog->request()->preview() ? scene.dialog->request()->preview()->ink.size() : 0);
}
BENCHMARK(BM_MathFigureRepaint)->Arg(0)->Arg(96)->Unit(benchmark::kMicrosecond);

}  // namespace
