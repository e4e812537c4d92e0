// Reading figures from coach replies, recognising figure requests, checking graphs
// against the request's polynomial, and the failure sentence of a figure.

#include "aids/MathDrawing.h"
#include "aids/PolynomialFunction.h"
#include "model/FormatError.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <stdexcept>

using notes::FormatError;
using notes::MathDrawing;
using notes::PolynomialFunction;
namespace sentences = notes::mathdrawing;

namespace {

// The sentence a parse fails with, or "<parsed>".
QString parseFailure(const QString& reply) {
    // The parsed figure is thrown away because the callers compare only the outcome. An exception
    // other than FormatError is not caught here, so it fails the calling test instead of passing
    // for a sentence.
    try {
        MathDrawing::parse(reply);
    } catch (const FormatError& error) {
        return error.message();
    }
    return QStringLiteral("<parsed>");
}

// Covers the stage after parsing: the figure already exists, and only checking it against the
// request may fail. A figure that passes gives "<verified>", which no sentence in these tests
// equals.
QString verifyFailure(const MathDrawing& figure, const QString& request) {
    try {
        figure.verifiedFunction(request);
    } catch (const FormatError& error) {
        return error.message();
    }
    return QStringLiteral("<verified>");
}

// Holds a label and no graph, so the same scene serves the parser tests and, further down, the
// case that verifiedFunction leaves unchanged.
const char* kScene = R"({"title":"放物線","items":[{"type":"label","at":[100,100],"text":"A"}]})";

// nested(2) is "{{}}": the braces balance, but from depth 2 on the text is no JSON, since an inner
// object would need a key. That makes the brace scan work through the group without finding a
// scene in it.
QString nested(int depth) {
    return QString(depth, QLatin1Char('{')) + QString(depth, QLatin1Char('}'));
}

}  // namespace

TEST(MathDrawingRequestText, NeedsAFigureWordAndADrawingVerb) {
    EXPECT_TRUE(MathDrawing::isRequest(QStringLiteral("y=x^2のグラフを描いて")));
    // There is no word for graph or figure here, so the start of an equation, "y =", has to count
    // as one. The next request puts an ideographic space (U+3000) before the equals sign, which
    // must count as a space too.
    EXPECT_TRUE(MathDrawing::isRequest(QStringLiteral("y = 2x+1 を書いて")));
    EXPECT_TRUE(MathDrawing::isRequest(QStringLiteral("y\u3000=x を作成")));
    EXPECT_TRUE(MathDrawing::isRequest(QStringLiteral("立方体ABCD-EFGHの図を作成")));
    EXPECT_FALSE(MathDrawing::isRequest(QStringLiteral("y=x^2のグラフ")));
    EXPECT_FALSE(MathDrawing::isRequest(QStringLiteral("描いて")));
    EXPECT_FALSE(MathDrawing::isRequest(QStringLiteral("Y=X^2を描いて")));  // case-sensitive
}

TEST(MathDrawingParse, FindsTheSceneWhereverTheReplyHoldsIt) {
    const QString scene = QString::fromUtf8(kScene);
    // Serializing a string value puts the scene in quotes and escapes its inner quotes. The result
    // can be spliced in as the value of "answer" and can also stand as a whole reply.
    const QString escaped = QString::fromStdString(boost::json::serialize(boost::json::value(kScene)));
    const QString replies[] = {
        scene,
        QStringLiteral("```json\n") + scene + QStringLiteral("\n```"),
        QStringLiteral("json\n") + scene,
        QStringLiteral("図はこちらです。\n") + scene + QStringLiteral("\n以上です。"),
        QStringLiteral(R"({"category":"study","answer":)") + escaped + QStringLiteral(R"(,"actions":[]})"),
        QStringLiteral(R"({"drawing":)") + scene + QStringLiteral("}"),
        escaped,
        // A first brace group that is no scene, with braces inside a string, then one.
        QStringLiteral(R"(メモ {"note":"{{{ not a scene"} そして )") + scene,
    };
    for (const QString& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        const MathDrawing figure = MathDrawing::parse(reply);
        EXPECT_EQ(figure.title(), QStringLiteral("放物線"));
        // ASSERT leaves the test when the count is wrong, so items()[0] below is never read from
        // an empty list.
        ASSERT_EQ(figure.items().size(), 1);
        EXPECT_EQ(figure.items()[0].textValue(u"type"), QStringLiteral("label"));
    }
}

TEST(MathDrawingParse, RefusesWithTheSentenceOfEachFault) {
    QString items97 = QStringLiteral(R"({"items":[)");
    // The comma goes before each item but the first, which keeps the list valid JSON. Parsing
    // accepts even {} as an item, as the title test shows, so the number of items is what gets
    // this reply refused.
    for (int i = 0; i < 97; ++i)
        items97 += (i ? QStringLiteral(",") : QString()) + QStringLiteral(R"({"type":"label"})");
    items97 += QStringLiteral("]}");
    // Some replies have two faults, and the expected sentence shows which one wins. 150,001 spaces
    // hold no scene, yet the size is reported; a clarification reply has an empty item list, yet
    // it is not called a bad shape. In the bad item case the second entry, 3, is no object.
    const struct {
        QString reply;
        QString sentence;
    } cases[] = {
        {QString(150'001, QLatin1Char(' ')), sentences::kTooLarge},
        {QStringLiteral(R"({"needs_clarification":true,"items":[]})"), sentences::kNeedsClarification},
        {QStringLiteral(R"({"items":[]})"), sentences::kBadShape},
        {items97, sentences::kBadShape},
        {QStringLiteral(R"({"items":[{"type":"path"}, 3]})"), sentences::kBadItem},
        {QStringLiteral("図は描けませんでした"), sentences::kNotFound},
        {QStringLiteral("[1,2,3]"), sentences::kNotFound},
        {QStringLiteral(R"({"answer":"まだ考え中です"})"), sentences::kNotFound},
        // 25 braces deep in text that is no JSON: the scan gives up.
        {QStringLiteral("x ") + nested(25) + QStringLiteral(" ") + QString::fromUtf8(kScene), sentences::kNotFound},
        // Strings nested five times: the search stops at depth 4.
        {[] {
             // Each round turns the value into a string holding the JSON text of the round before,
             // and the last serialize makes the reply. Five strings must therefore be opened one
             // after another before the scene object appears, one more than the search allows.
             boost::json::value value = boost::json::parse(kScene);
             for (int i = 0; i < 5; ++i)
                 value = boost::json::value(boost::json::serialize(value));
             return QString::fromStdString(boost::json::serialize(value));
         }(),
         sentences::kNotFound},
    };
    for (const auto& [reply, sentence] : cases) {
        // Only the first 80 characters go into the trace, since one of the replies is over 150,000
        // characters long.
        SCOPED_TRACE(reply.left(80).toStdString());
        EXPECT_EQ(parseFailure(reply), sentence);
    }
    // 24 deep is still scanned (and the scene after it found).
    EXPECT_EQ(parseFailure(QStringLiteral("x ") + nested(24) + QStringLiteral(" ") + QString::fromUtf8(kScene)),
              QStringLiteral("<parsed>"));
}

TEST(MathDrawingParse, TitleAndSourceEquation) {
    // This character takes one UTF-16 unit, so left(100) below is exactly 100 characters of the
    // 150. The title is cut to that length and not refused.
    const QString longTitle = QString(150, QChar(u'あ'));
    const MathDrawing cut = MathDrawing::parse(QStringLiteral(R"({"title":")") + longTitle +
                                               QStringLiteral(R"(","source_equation":"y=x^2","items":[{}]})"));
    EXPECT_EQ(cut.title(), longTitle.left(100));
    EXPECT_EQ(cut.sourceEquation(), QStringLiteral("y=x^2"));

    // A missing title and a source equation of the wrong type are no faults: the title falls back
    // to a default and the number 5 counts as no equation.
    const MathDrawing untitled = MathDrawing::parse(QStringLiteral(R"({"source_equation":5,"items":[{}]})"));
    EXPECT_EQ(untitled.title(), QStringLiteral("数学の図"));
    EXPECT_FALSE(untitled.sourceEquation().has_value());

    // Emoji are cut whole, never between the halves of a pair.
    const QString emoji = QString(120, QChar(u'x')).replace(QLatin1String("x"), QStringLiteral("😀"));
    const MathDrawing pictured =
        MathDrawing::parse(QStringLiteral(R"({"title":")") + emoji + QStringLiteral(R"(","items":[{}]})"));
    // Each emoji takes two UTF-16 units, so the 120 emoji fill 240 units and left(200) holds 100
    // of them. The title limit thus counts whole characters, not units.
    EXPECT_EQ(pictured.title(), emoji.left(200));
}

TEST(PolynomialFunction, ReadsPolynomialsUpToDegreeSix) {
    // Coefficients run from the constant upwards, with zeros for absent powers: 2x² − 3 gives {-3,
    // 0, 2}. Like terms are added, so .5x+x gives 1.5 at index 1, while the equation keeps the
    // terms as written. Spaces, superscripts and "f(x)=" are brought to the plain "y=" form.
    const struct {
        const char16_t* text;
        std::optional<QList<double>> coefficients;
        const char16_t* equation;
    } cases[] = {
        {u"y = 2x² − 3", QList<double>{-3, 0, 2}, u"y=2x^2-3"},
        {u"y=3", QList<double>{3}, u"y=3"},
        {u"f(x)=-x^6+.5x+x", QList<double>{0, 1.5, 0, 0, 0, 0, -1}, u"y=-x^6+.5x+x"},
        {u"Y＝ｘ^3×2", std::nullopt, nullptr},  // "x^3*2": a factor after x is no term
        {u"y=2*x^2+x-1", QList<double>{-1, 1, 2}, u"y=2*x^2+x-1"},
        {u"y=x^7", std::nullopt, nullptr},
        {u"y=x^2+", std::nullopt, nullptr},
        {u"y=1000001x", std::nullopt, nullptr},
        {u"y=sin(x)", std::nullopt, nullptr},
        {u"x=3", std::nullopt, nullptr},
        {u"y=1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", std::nullopt, nullptr},  // 17 terms
    };
    for (const auto& [text, coefficients, equation] : cases) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        const std::optional<PolynomialFunction> read = PolynomialFunction::parse(QString::fromUtf16(text));
        // Leaves the test when only one side has a value. Past this line a successful read means
        // that the expected coefficients are set and the equation is no null pointer, so both can
        // be used below.
        ASSERT_EQ(read.has_value(), coefficients.has_value());
        if (read) {
            EXPECT_EQ(read->coefficients(), *coefficients);
            EXPECT_EQ(read->equation(), QString::fromUtf16(equation));
        }
    }
    // Sixteen terms are still read, where the seventeen in the table above are refused. The sum is
    // a constant, so its value is 16 at any x.
    const std::optional<PolynomialFunction> sixteen =
        PolynomialFunction::parse(QStringLiteral("y=1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1"));
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->value(123), 16);
    const std::optional<PolynomialFunction> cubic = PolynomialFunction::parse(QStringLiteral("y=x^3-2x+1"));
    ASSERT_TRUE(cubic);
    // Worked out at x = 2: 8 - 4 + 1 = 5.
    EXPECT_DOUBLE_EQ(cubic->value(2), 5);

    // fromText gets a whole sentence and has to find where the equation begins and ends; the
    // Japanese words around it must not reach the result.
    const std::optional<PolynomialFunction> written =
        PolynomialFunction::fromText(QStringLiteral("関数 y = 2x² − 3 のグラフを描いて"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->equation(), QStringLiteral("y=2x^2-3"));
    EXPECT_FALSE(PolynomialFunction::fromText(QStringLiteral("y=sin(x)のグラフを描いて")));
    // The spaces, the equals sign and the x are all full-width here and the square is a
    // superscript, yet the equation comes out in plain ASCII.
    const std::optional<PolynomialFunction> spaced = PolynomialFunction::fromText(QStringLiteral("関数y\u3000＝\u3000ｘ²のグラフ"));
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->equation(), QStringLiteral("y=x^2"));
    // "y=3" alone is a valid constant function, but here the y ends a longer word, so it must not
    // be taken for the start of an equation.
    EXPECT_FALSE(PolynomialFunction::fromText(QStringLiteral("day=3")));
}

namespace {

MathDrawing figureOf(const char* json) { return MathDrawing::parse(QString::fromUtf8(json)); }

// The first graph is made to contradict the polynomial request below in its function, equation and
// points. The label between the graphs shows that items of other types stay when the second graph
// is dropped.
const char* kTwoGraphs = R"js({"title":"もとの題","source_equation":"y=sin(x)","items":[
    {"type":"graph","function":"sin","equation":"y=sin(x)","points":[{"x":1,"y":5},{"x":1,"y":-1},{"x":"a","y":0}]},
    {"type":"label","at":[1,1],"text":"L"},
    {"type":"graph","coefficients":[1]}]})js";

}  // namespace

TEST(MathDrawingVerify, TheRequestsPolynomialRulesTheFirstGraph) {
    // The equation in the request outranks what the figure says about itself: the title, the
    // source equation and the first graph's formula are all replaced, although the figure
    // consistently claims a sine.
    const MathDrawing checked = figureOf(kTwoGraphs).verifiedFunction(QStringLiteral("y = 2x² − 3 のグラフを描いて"));
    EXPECT_EQ(checked.title(), QStringLiteral("y=2x^2-3 のグラフ"));
    EXPECT_EQ(checked.sourceEquation(), QStringLiteral("y=2x^2-3"));
    ASSERT_EQ(checked.items().size(), 2);
    const boost::json::object& graph = checked.items()[0].object();
    const boost::json::array& coefficients = graph.at("coefficients").as_array();
    ASSERT_EQ(coefficients.size(), 3u);
    // to_number converts integers and doubles alike, so the check does not depend on how the
    // coefficient is stored; as_double would throw for a stored integer.
    EXPECT_EQ(coefficients[0].to_number<double>(), -3);
    EXPECT_EQ(coefficients[1].to_number<double>(), 0);
    EXPECT_EQ(coefficients[2].to_number<double>(), 2);
    // A leftover "sin" would contradict the new coefficients, so the key has to go.
    EXPECT_FALSE(graph.contains("function"));
    EXPECT_EQ(graph.at("equation"), "y=2x^2-3");
    // At x = 1 the polynomial gives 2 - 3 = -1, so (1, 5) is dropped and (1, -1) stays; the point
    // with "a" as its x has no number to check. Boost.JSON writes a double 1 as 1E0, so this text
    // also shows that the point kept its integers.
    EXPECT_EQ(boost::json::serialize(graph.at("points")), R"([{"x":1,"y":-1}])");
    EXPECT_EQ(checked.items()[1].textValue(u"type"), QStringLiteral("label"));
}

TEST(MathDrawingVerify, OtherFunctionsAndUnsettledFormulas) {
    // Intersections keep every graph as it came.
    const MathDrawing crossing = figureOf(kTwoGraphs).verifiedFunction(QStringLiteral("y=x^2とy=xの交点を描いて"));
    EXPECT_EQ(crossing.items().size(), 3);
    EXPECT_EQ(crossing.title(), QStringLiteral("もとの題"));

    // A sine: no polynomial, the first graph kept with its function, the second dropped.
    const MathDrawing sine = figureOf(kTwoGraphs).verifiedFunction(QStringLiteral("y=sin(x)のグラフを描いて"));
    EXPECT_EQ(sine.title(), QStringLiteral("もとの題"));
    ASSERT_EQ(sine.items().size(), 2);
    EXPECT_EQ(sine.items()[0].textValue(u"function"), QStringLiteral("sin"));
    // Without a polynomial there is nothing to compute y from, so all three points stay, even the
    // one whose x is a letter.
    EXPECT_EQ(sine.items()[0].object().at("points").as_array().size(), 3u);

    // The source equation without "y=" settles nothing.
    const MathDrawing unsettled =
        figureOf(R"({"source_equation":"x^2+1","items":[{"type":"graph","equation":"y=x^2+1"}]})");
    // The graph's own equation could be read, but it is not used as a fallback while a source
    // equation is present. The request names no formula either, so the check fails.
    EXPECT_EQ(verifyFailure(unsettled, QStringLiteral("このグラフを描いて")), sentences::kUnsettledFormula);
    // Without a source equation the graph's own equation is read.
    const MathDrawing own = figureOf(R"({"items":[{"type":"graph","equation":"f(x)=x+1"}]})")
                                .verifiedFunction(QStringLiteral("このグラフを描いて"));
    EXPECT_EQ(own.title(), QStringLiteral("y=x+1 のグラフ"));

    // No graph: unchanged.
    const MathDrawing labels = figureOf(kScene).verifiedFunction(QStringLiteral("図を描いて"));
    EXPECT_EQ(labels.title(), QStringLiteral("放物線"));
}

TEST(MathDrawingFailure, OwnSentencesPassOthersBecomeTheGenericOne) {
    const QString generic = notes::mathDrawingGenericFailure();
    EXPECT_TRUE(generic.contains(QStringLiteral("読み取れません")));
    EXPECT_TRUE(generic.contains(QStringLiteral("通信")));
    EXPECT_TRUE(generic.contains(QStringLiteral("再送信")));
    // The parameter is taken by value with its concrete type, so the exception_ptr holds exactly
    // that type and the function under test can tell a FormatError from the others.
    auto messageOf = [](auto error) { return notes::mathDrawingFailureMessage(std::make_exception_ptr(error)); };
    EXPECT_EQ(messageOf(FormatError(sentences::kNotFound)), sentences::kNotFound);
    EXPECT_EQ(messageOf(FormatError(QStringLiteral("図が複雑すぎます。"))), QStringLiteral("図が複雑すぎます。"));
    EXPECT_EQ(messageOf(FormatError(QStringLiteral("回答が空でした。"))), QStringLiteral("回答が空でした。"));
    // Being a FormatError is not enough to be shown: this one has an English technical message and
    // is replaced, unlike the Japanese sentences above.
    EXPECT_EQ(messageOf(FormatError(QStringLiteral("Unexpected character"))), generic);
    EXPECT_EQ(messageOf(std::runtime_error("connection refused")), generic);
    EXPECT_EQ(messageOf(boost::system::system_error(boost::json::make_error_code(boost::json::error::syntax))), generic);
    // Rethrowing a null exception_ptr is undefined behaviour, so null needs an answer of its own,
    // and that is the generic sentence.
    EXPECT_EQ(notes::mathDrawingFailureMessage(nullptr), generic);
}
