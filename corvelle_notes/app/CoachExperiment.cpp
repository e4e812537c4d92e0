/*
 * Builds fixed sample material around the parabola y = x² and opens it in one of two existing
 * sheets. The drawing state goes to the figure dialog with steps that are stubbed or harmless,
 * while the other two states go to the study coach panel in preview. Both routes take their
 * picture from the same sample page, rendered on request. Either sheet's result is dropped and
 * turned into a plain future that finishes when the sheet is done.
 */
#include "app/CoachExperiment.h"

#include "aids/MathDrawing.h"
#include "aids/MathDrawingDialog.h"
#include "coach/CoachPage.h"
#include "coach/StudyCoachPanel.h"
#include "design/NotesFormSheet.h"
#include "documents/RenderNotePage.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "model/JsonMap.h"
#include "model/NoteText.h"

#include <boost/json.hpp>

#include <stdexcept>

namespace notes {

namespace {

constexpr quint32 kSampleColor = 0xFF243C37;

}  // namespace

NotePagePtr coachExperimentPage() {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("grid"), .width = 600, .height = 600});
    page->texts.append(std::make_shared<NoteText>(QStringLiteral("y = x²"), kSampleColor, 120, 230,
                                                  NoteTextOptions{.width = 360, .height = 100, .fontSize = 64}));
    return page;
}

CoachPage coachExperimentQuestion() {
    CoachPage page;
    page.source = CoachSource{QStringLiteral("experiment"), QStringLiteral("sample"),
                              QStringLiteral("サンプルノート · 選択範囲"), QStringLiteral("y=x²")};
    // The page is built and rendered on each call of loadImage, not while the question is put
    // together, so creating the question stays cheap and the lambda has nothing to keep alive.
    page.loadImage = [] { return renderNotePage(coachExperimentPage(), RenderNotePageOptions{.maxDimension = 900, .pixelRatio = 2}); };
    page.imageQuestion = true;
    page.wholePage = false;
    return page;
}

QString coachExperimentAnswer() {
    return QStringLiteral("\\(y=x^2\\) は上に開く放物線です。頂点は \\((0,0)\\)、軸は \\(x=0\\) です。\\(x=1\\) と \\(x=-1\\) のとき、どちらも \\(y=1\\) になります。");
}

MathDrawing coachExperimentFigure() {
    // The coefficients run from the constant term upwards: 0 + 0·x + 1·x² is the equation given
    // below them. At x = -3 and x = 3 the curve reaches 9, the last number of the range.
    boost::json::object item{{"type", "graph"},
                             {"box", boost::json::array{100, 180, 700, 800}},
                             {"range", boost::json::array{-3, 3, -1, 9}},
                             {"coefficients", boost::json::array{0, 0, 1}},
                             {"equation", "y=x²"}};
    return MathDrawing(QStringLiteral("y = x²"), {JsonMap(item)});
}

QFuture<void> showCoachExperiment(QWidget* context, CoachExperimentState state) {
    auto closed = engine::startedPromise<void>();
    if (state == CoachExperimentState::drawing) {
        // An existing figure: no consent is asked and nothing is requested.
        MathDrawingSteps steps;
        // The next three steps refuse independently: consent answers no, sending fails at once and
        // the token is empty. Keep all three when changing one, so that no single edit lets the
        // sample reach a service.
        steps.confirmSharing = [](int, bool, bool) { return engine::readyFuture(false); };
        steps.sendImage = [](QString, QByteArray, QString) {
            return engine::failedFuture<QString>(std::make_exception_ptr(std::runtime_error("sample")));
        };
        steps.token = [] { return std::optional<QString>(); };
        steps.capture = [] { return renderNotePage(coachExperimentPage(), RenderNotePageOptions{.maxDimension = 900, .pixelRatio = 2}); };
        steps.buildPage = [](const MathDrawing& figure) {
            return figure.page(MathPageStyle{.color = kSampleColor,
                                             .linePattern = QStringLiteral("solid"),
                                             .penStyle = QStringLiteral("pen"),
                                             .strokeWidth = 2,
                                             .pageWidth = 800,
                                             .pageHeight = 1000});
        };
        // Nothing is added to any note.
        steps.save = [](NotePagePtr) { return engine::readyFuture(); };
        // The callback holds the promise by value, which keeps it alive after this function has
        // returned.
        engine::whenDone(showMathDrawing(context, coachExperimentFigure(), std::move(steps),
                                         QStringLiteral("y=x²のグラフを描いて")),
                         [closed](QFuture<bool>) { closed->finish(); });
        return closed->future();
    }
    StudyCoachPanelOptions options;
    options.pages = {coachExperimentQuestion()};
    options.initialPage = 0;
    options.preview = true;
    // Only the answer state fills in a reply; for the question state the field keeps its default.
    if (state == CoachExperimentState::answer)
        options.previewAnswer = coachExperimentAnswer();
    options.onOpenSource = [](const CoachSource&) {};
    options.onPaste = [](const QString&, const CoachSource&, CoachPasteKind) { return engine::readyFuture(); };
    // The builder copies the options because it may run after this function's locals are gone, and
    // each call of it makes a new panel.
    engine::whenDone(showNotesFormSheet(context, [options] { return new StudyCoachPanel(options); }),
                     [closed](QFuture<QVariant>) { closed->finish(); });
    return closed->future();
}

}  // namespace notes
