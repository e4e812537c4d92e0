// Reading a figure from a coach reply, recognising figure requests, checking a graph
// against the request's polynomial, and the failure sentence of a figure.

#include "aids/MathDrawing.h"

#include "aids/MathDrawingText.h"
#include "aids/PolynomialFunction.h"
#include "model/FormatError.h"

#include <QRegularExpression>
#include <boost/json.hpp>

#include <cmath>
#include <string_view>

namespace notes {

namespace {

using jsonfield::find;


// An object that is a scene itself: it has a list of items or asks for clarification.
bool isScene(const boost::json::object& object) {
    // Decides what the whole search accepts. An empty `items` array still counts as a scene here,
    // so the search stops at it and `parse` rejects it later with the shape sentence instead of
    // the not-found one. With `needs_clarification` true, `items` may be absent.
    const boost::json::value* items = find(object, "items");
    return (items != nullptr && items->is_array()) || jsonfield::isTrue(object, "needs_clarification");
}

// Being `[[noreturn]]`, it can end functions that must return an object. The callers that try
// several candidates catch this error and go on; at the outermost level it becomes the sentence
// the user sees.
[[noreturn]] void notFound() { throw FormatError(mathdrawing::kNotFound); }

boost::json::object findScene(const QString& text, int depth);

// Scans the text for balanced brace groups (braces inside JSON strings do not count)
// and searches each in turn; the first that holds a scene wins.
boost::json::object scanBraces(const QString& text, int depth) {
    // `start` is the index of the current group's opening brace and is valid only while `nesting`
    // is above 0. Quotes outside a group are skipped with the prose, so a stray quotation mark
    // before the figure cannot hide its brace.
    const qsizetype length = text.size();
    qsizetype start = -1;
    int nesting = 0;
    bool inString = false;
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text[i];
        if (nesting == 0) {
            if (c == QLatin1Char('{')) {
                start = i;
                nesting = 1;
                inString = false;
            }
            continue;
        }
        if (inString) {
            // A backslash skips the character after it, so in "a\"}" the escaped quote does not
            // end the string and the brace stays text.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('{')) {
            // This throw lies outside the `try` below, so a 25th open brace ends the scan of this
            // text altogether instead of moving on to the next group.
            if (++nesting > MathDrawing::kMaxBraceNesting)
                notFound();
        } else if (c == QLatin1Char('}')) {
            if (--nesting == 0) {
                try {
                    // The depth must grow here: a group that is not valid JSON comes back to
                    // `scanBraces` as the same text, and only the depth limit ends that recursion.
                    // After a failure `nesting` is already 0, so the loop continues behind the
                    // closing brace.
                    return findScene(text.mid(start, i - start + 1), depth + 1);
                } catch (const FormatError&) {
                    // Not a scene: go on after this group.
                }
            }
        }
    }
    notFound();
}

boost::json::object findScene(const QString& text, int depth) {
    // Depths 0 to 4 are searched and depth 5 fails. `parse` starts at 0, and each string or brace
    // group that is opened adds one.
    if (depth > MathDrawing::kMaxSearchDepth || text.size() > MathDrawing::kMaxReplyLength)
        notFound();
    QString body = text.trimmed();
    // Handles a language name left on its own line. The fence pattern in `parse` is
    // case-sensitive, so for "```JSON" it removes just the backticks, and this one drops the
    // remaining "JSON" line.
    static const QRegularExpression jsonLine(
        QStringLiteral("^json\\s*\\n"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    body.remove(jsonLine);

    const QByteArray utf8 = body.toUtf8();
    boost::system::error_code error;
    // The parser accepts only a text that is one complete JSON value. Prose before or after the
    // object sets `error`, which leads to the brace scan.
    boost::json::value decoded =
        boost::json::parse(std::string_view(utf8.constData(), size_t(utf8.size())), error);
    if (error)
        return scanBraces(body, depth);

    // A reply can be JSON encoded as a JSON string; its unescaped content is searched as a text of
    // its own.
    if (decoded.is_string())
        return findScene(jsonfield::fromJsonString(decoded.get_string()), depth + 1);
    if (!decoded.is_object())
        notFound();
    boost::json::object& object = decoded.get_object();
    if (isScene(object))
        return std::move(object);
    // The wrapper keys are tried in this order and the first scene wins. A nested object must be a
    // scene itself, whereas a string is searched like a full reply, so a scene quoted inside
    // "answer" is found even with prose around it.
    for (const std::string_view key : {"scene", "drawing", "answer", "text", "content"}) {
        const boost::json::value* value = find(object, key);
        if (value == nullptr)
            continue;
        if (value->is_object() && isScene(value->get_object()))
            return value->get_object();
        if (value->is_string()) {
            try {
                return findScene(jsonfield::fromJsonString(value->get_string()), depth + 1);
            } catch (const FormatError&) {
                // Try the next key.
            }
        }
    }
    notFound();
}

bool containsAny(const QString& text, std::initializer_list<const char16_t*> words) {
    for (const char16_t* word : words) {
        if (text.contains(QString::fromUtf16(word)))
            return true;
    }
    return false;
}

// Tests for one UTF-16 unit in the kana or ideograph ranges; 図 (U+56F3) is enough to make a
// message count as Japanese.
bool hasJapanese(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF))
            return true;
    }
    return false;
}

}  // namespace

MathDrawing::MathDrawing(QString title, QList<JsonMap> items, std::optional<QString> sourceEquation)
    : title_(std::move(title)), items_(std::move(items)), sourceEquation_(std::move(sourceEquation)) {}

bool MathDrawing::isRequest(const QString& text) {
    // A formula can stand in for the figure word, but a verb is still needed: "y = 2x を書いて" is a
    // request, while "y=x^2のグラフ" alone is not.
    static const QRegularExpression equation(QStringLiteral("y\\s*="), QRegularExpression::UseUnicodePropertiesOption);
    const bool figure = containsAny(text, {u"グラフ", u"立体", u"図", u"三角形", u"四角形", u"立方体", u"直方体", u"円",
                                           u"球", u"座標", u"放物線", u"作図"}) ||
                        equation.match(text).hasMatch();
    return figure && containsAny(text, {u"描", u"書", u"かいて", u"作って", u"作成", u"出力"});
}

MathDrawing MathDrawing::parse(const QString& reply) {
    // The limit counts UTF-16 units of the untrimmed reply and is checked before any pattern or
    // parser runs over it.
    if (reply.size() > kMaxReplyLength)
        throw FormatError(mathdrawing::kTooLarge);
    QString text = reply.trimmed();
    static const QRegularExpression openingFence(QStringLiteral("^```(?:json)?\\s*"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression closingFence(QStringLiteral("\\s*```$"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    text.remove(openingFence);
    text.remove(closingFence);

    const boost::json::object scene = findScene(text, 0);
    // Checked before the items, so a reply asking for clarification gets its own sentence even
    // when its list is empty or filled.
    if (jsonfield::isTrue(scene, "needs_clarification"))
        throw FormatError(mathdrawing::kNeedsClarification);
    const boost::json::value* items = find(scene, "items");
    if (items == nullptr || !items->is_array() || items->get_array().empty() ||
        items->get_array().size() > size_t(kMaxItems))
        throw FormatError(mathdrawing::kBadShape);

    QList<JsonMap> kept;
    kept.reserve(qsizetype(items->get_array().size()));
    for (const boost::json::value& item : items->get_array()) {
        // One element that is not an object fails the whole figure; nothing is skipped silently.
        if (!item.is_object())
            throw FormatError(mathdrawing::kBadItem);
        kept.append(JsonMap(item.get_object()));
    }
    const boost::json::value* title = find(scene, "title");
    const QString titleText = title == nullptr || title->is_null() ? QStringLiteral("数学の図")
                                                                   : mathtext::textForm(*title);
    const boost::json::value* source = find(scene, "source_equation");
    std::optional<QString> sourceEquation;
    if (source != nullptr && source->is_string())
        sourceEquation = jsonfield::fromJsonString(source->get_string());
    return MathDrawing(mathtext::firstCodePoints(titleText, kMaxTitleLength), std::move(kept),
                       std::move(sourceEquation));
}

// Works on the first graph only and returns a new figure, leaving this one as it was. The formula
// comes from the request if it holds a polynomial, otherwise from `sourceEquation_`, and last from
// the graph's own "equation".
MathDrawing MathDrawing::verifiedFunction(const QString& request) const {
    qsizetype firstGraph = -1;
    for (qsizetype i = 0; i < items_.size() && firstGraph < 0; ++i) {
        if (items_[i].textValue(u"type") == QLatin1String("graph"))
            firstGraph = i;
    }
    if (firstGraph < 0 || containsAny(request, {u"交点", u"比較", u"連立", u"方程式", u"解を", u"解いて"}))
        return *this;

    std::optional<PolynomialFunction> polynomial = PolynomialFunction::fromText(request);
    const JsonMap& graph = items_[firstGraph];
    QString equation;
    if (polynomial) {
        equation = polynomial->equation();
    } else if (sourceEquation_) {
        equation = *sourceEquation_;
    } else if (const boost::json::value* written = find(graph.object(), "equation")) {
        equation = mathtext::textForm(*written);
    }
    const QString normalized = PolynomialFunction::normalize(equation);
    static const QRegularExpression head(QStringLiteral("^(?:y|f\\(x\\))="));
    if (!head.match(normalized).hasMatch())
        throw FormatError(mathdrawing::kUnsettledFormula);
    // A formula taken from the reply may still be a polynomial. If it is not, the graph keeps the
    // reply's data and the figure keeps its title.
    if (!polynomial)
        polynomial = PolynomialFunction::parse(normalized);

    JsonMap checked = graph;
    if (polynomial) {
        boost::json::object& object = checked.mutableObject();
        boost::json::array coefficients;
        for (const double c : polynomial->coefficients())
            coefficients.emplace_back(c);
        object["coefficients"] = std::move(coefficients);
        object.erase("function");
        const QByteArray written = polynomial->equation().toUtf8();
        object["equation"] = std::string_view(written.constData(), size_t(written.size()));
        // The lookup follows the edits above because inserting or erasing members can move the
        // others and leave an earlier pointer dangling.
        if (boost::json::value* points = object.if_contains("points"); points != nullptr && points->is_array()) {
            boost::json::array onCurve;
            for (const boost::json::value& point : points->get_array()) {
                if (!point.is_object())
                    continue;
                const std::optional<double> x = jsonfield::finiteNumberOrNone(find(point.get_object(), "x"));
                const std::optional<double> y = jsonfield::finiteNumberOrNone(find(point.get_object(), "y"));
                // For y=x^2 the point (2, 4) stays and (2, 4.1) is dropped, since it is 0.1 off
                // the curve. Points without two finite numbers go as well.
                if (x && y && std::abs(*y - polynomial->value(*x)) < 0.00001)
                    onCurve.push_back(point);
            }
            *points = std::move(onCurve);
        }
    }

    // The checked graph moves to the front and the other kinds keep their order: label, graph A,
    // graph B, point becomes graph A, label, point.
    QList<JsonMap> items{checked};
    for (const JsonMap& item : items_) {
        if (item.textValue(u"type") != QLatin1String("graph"))
            items.append(item);
    }
    const QString title = polynomial ? mathtext::firstCodePoints(polynomial->equation() + QStringLiteral(" のグラフ"),
                                                                 kMaxTitleLength)
                                     : title_;
    return MathDrawing(title, std::move(items), equation);
}

QString mathDrawingGenericFailure() {
    return QStringLiteral("図の回答を読み取れませんでした。通信状況を確認してください。自動での再送信は行っていません。");
}

// Rethrowing is how the type behind the pointer is found. A null pointer, another exception type
// and a `FormatError` without Japanese text all reach the generic sentence at the end.
QString mathDrawingFailureMessage(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const FormatError& failure) {
        if (hasJapanese(failure.message()))
            return failure.message();
    } catch (...) {
    }
    return mathDrawingGenericFailure();
}

}  // namespace notes
