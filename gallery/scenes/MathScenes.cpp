// Scenes of math on the page: an AI figure drawn as a page of ink (a parabola with its
// ticks, a named point with guides and a boundary), a cube with its hidden edges dashed,
// and formulas typeset in the theme's text colour. A figure page keeps its white paper
// in the dark theme too, as the editor shows it. The figure dialog waiting, with a page
// (wide and on a phone) and with a figure that could not be settled.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_notes/aids/MathDrawing.h"
#include "corvelle_notes/aids/MathDrawingDialog.h"
#include "gallery/scenes/NavigatorScene.h"

#include "engine/Futures.h"
#include "corvelle_notes/design/math/MathExpressionLayout.h"

#include <QApplication>
#include <QPainter>
#include <QPromise>
#include <boost/json.hpp>

namespace {

using namespace gallery;

notes::MathDrawing figure(const char* title, const char* items) {
    QList<notes::JsonMap> list;
    const boost::json::value parsed = boost::json::parse(items);
    for (const boost::json::value& item : parsed.as_array())
        list.append(notes::JsonMap(item.as_object()));
    return notes::MathDrawing(QString::fromUtf8(title), list);
}

notes::NotePagePtr figurePage(const notes::MathDrawing& drawing) {
    return drawing.page(notes::MathPageStyle{.color = 0xFF243C37, .linePattern = QStringLiteral("solid"),
                                             .penStyle = QStringLiteral("pen"), .strokeWidth = 2,
                                             .pageWidth = 800, .pageHeight = 1132});
}

class Formulas : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), role(this, &series::ColorScheme::surface));
        const QColor text = role(this, &series::ColorScheme::onSurface);
        const char16_t* formulas[] = {u"x^{2}+y^{2}=r^{2}", u"\\frac{a+b}{c-d}", u"x_1^2-\\sqrt{x+1}",
                                      u"(a+b)/2 >= √(ab)", u"\\sum x_i \\approx \\pi\\theta", u"\\alpha\\foo\\{"};
        double y = 24;
        for (const char16_t* formula : formulas) {
            const notes::MathExpressionLayout layout(QString::fromUtf16(formula), text);
            painter.save();
            painter.translate(32, y);
            layout.paint(painter);
            painter.restore();
            paintText(painter, QRectF(420, y, width() - 440, layout.size().height()), QString::fromUtf16(formula), 14,
                      400, text, Qt::AlignLeft | Qt::AlignVCenter);
            y += layout.size().height() + 12;
        }
    }
};

}  // namespace

GALLERY_SCENE("math figure graph page") {
    const notes::MathDrawing parabola = figure("y=x^2 のグラフ", R"js([{"type":"graph","box":[100,200,700,800],
        "range":[-3,3,-1,10],"coefficients":[0,0,1],"equation":"y=x^2",
        "points":[{"x":2,"y":4,"guides":true}],"boundaries":[{"axis":"x","value":-2,"label":"x=-2"}]},
        {"type":"label","at":[100,880],"text":"頂点 O(0, 0)"}])js");
    return new PageView(figurePage(parabola), false);
}

GALLERY_SCENE("math figure cube page") {
    const notes::MathDrawing cube = figure("立方体ABCD-EFGH", R"js([{"type":"cuboid","origin":[180,300],
        "size":[300,300],"depth":[130,-100],"labels":["A","B","C","D","E","F","G","H"],
        "dimensions":["3 cm","3 cm","3 cm"]},{"type":"ellipse","center":[400,800],"rx":150,"ry":60,"dashed":true},
        {"type":"point","at":[400,800],"label":"P"}])js");
    return new PageView(figurePage(cube), false);
}

GALLERY_SCENE("math formulas") { return new Formulas; }

namespace {

enum class FigureState { Busy, Page, Error };

// The figure dialog over a plain page: waiting for the service, showing the page of a
// parabola, or a figure the service could not settle.
QWidget* figureDialogScene(gallery::SceneContext& scene, FigureState state, std::optional<QSize> frame = std::nullopt) {
    gallery::NavigatorScene s = gallery::navigatorScene(scene, frame);
    scene.settle = [s, state, driver = scene.driver] {
        s.navigator->setGeometry(s.frame->rect());
        QApplication::processEvents();
        static std::shared_ptr<QPromise<QByteArray>> never;
        never = engine::startedPromise<QByteArray>();
        notes::MathDrawingSteps steps{
            .confirmSharing = [](int, bool, bool) { return engine::readyFuture(true); },
            .capture = [state]() -> QFuture<QByteArray> {
                if (state == FigureState::Busy)
                    return never->future();
                return engine::readyFuture(QByteArray("png"));
            },
            .sendImage = [](QString, QByteArray, QString) {
                return engine::readyFuture(QStringLiteral(R"({"needs_clarification":true,"items":[]})"));
            },
            .token = [] { return std::optional<QString>(QStringLiteral("token")); },
            .buildPage = [](const notes::MathDrawing& drawing) { return figurePage(drawing); },
            .save = [](notes::NotePagePtr) { return engine::readyFuture(); },
        };
        std::optional<notes::MathDrawing> existing;
        if (state == FigureState::Page)
            existing = figure("y = x²", R"js([{"type":"graph","box":[100,180,700,800],"range":[-3,3,-1,9],
                "coefficients":[0,0,1],"equation":"y=x²","points":[{"x":0,"y":0,"label":"O(0,0)"}]}])js");
        (void)notes::showMathDrawing(s.navigator->top()->content(), existing, steps,
                                     QStringLiteral("y=x^2のグラフを描いて"));
        for (int i = 0; i < 5; ++i) {
            driver->advanceBy(200);
            QApplication::processEvents();
        }
        gallery::settleGlass();
    };
    return s.host;
}

}  // namespace

GALLERY_SCENE("math figure dialog") { return figureDialogScene(scene, FigureState::Page); }

GALLERY_SCENE("math figure dialog busy") { return figureDialogScene(scene, FigureState::Busy); }

GALLERY_SCENE("math figure dialog error") { return figureDialogScene(scene, FigureState::Error); }

GALLERY_SCENE("math figure dialog phone") { return figureDialogScene(scene, FigureState::Page, QSize(390, 800)); }
