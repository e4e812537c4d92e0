/*
 * Finds a polynomial in text, turns it into coefficients indexed by power, and evaluates it.
 * fromText picks an equation out of free text and passes its right-hand side to parse. parse
 * normalises the string, cuts it into signed terms and adds each term's number to the coefficient
 * of its power. Text outside this small grammar gives no result at all, not a partial polynomial,
 * so a returned object covers its whole equation.
 */
#include "aids/PolynomialFunction.h"

#include <QRegularExpression>

#include <cmath>

namespace notes {

namespace {

// A number of a term: finite and within the coefficient limit, else none.
std::optional<double> termNumber(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > PolynomialFunction::kMaxCoefficient)
        return std::nullopt;
    return value;
}

}  // namespace

PolynomialFunction::PolynomialFunction(QString equation, QList<double> coefficients)
    : equation_(std::move(equation)), coefficients_(std::move(coefficients)) {}

QString PolynomialFunction::normalize(const QString& text) {
    QString result = text;
    result.replace(QStringLiteral("²"), QStringLiteral("^2"))
        .replace(QStringLiteral("³"), QStringLiteral("^3"))
        .replace(QStringLiteral("−"), QStringLiteral("-"))
        .replace(QStringLiteral("－"), QStringLiteral("-"))
        .replace(QStringLiteral("＋"), QStringLiteral("+"))
        .replace(QStringLiteral("＝"), QStringLiteral("="))
        .replace(QStringLiteral("ｘ"), QStringLiteral("x"))
        .replace(QStringLiteral("ｙ"), QStringLiteral("y"))
        .replace(QStringLiteral("×"), QStringLiteral("*"));
    static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    result.remove(space);
    return result.toLower();
}

std::optional<PolynomialFunction> PolynomialFunction::fromText(const QString& text) {
    // White space in the Unicode sense (an ideographic space too); the word boundary
    // before "y" in the ASCII sense, so that "関数y=" is read.
    static const QRegularExpression written(
        QStringLiteral("(?:(?<![A-Za-z0-9_])y|f\\(x\\))\\s*[=＝]\\s*([+\\-−－＋0-9.xｘX^²³*×\\s]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Takes the first equation only: if parse refuses it, later ones are not tried. The capture
    // ends at the first character outside the class, so "y = 2x + 1 です" yields "2x + 1 ".
    const QRegularExpressionMatch match = written.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return parse(QStringLiteral("y=") + match.captured(1).trimmed());
}

std::optional<PolynomialFunction> PolynomialFunction::parse(const QString& text) {
    const QString normalized = normalize(text);
    static const QRegularExpression head(QStringLiteral("^(?:y|f\\(x\\))="));
    const QRegularExpressionMatch start = head.match(normalized);
    if (!start.hasMatch())
        return std::nullopt;
    const QString body = normalized.mid(start.capturedLength());
    if (body.isEmpty() || body.size() > kMaxBodyLength)
        return std::nullopt;

    static const QRegularExpression termPattern(QStringLiteral("[+-]?[^+-]+"));
    QStringList terms;
    QString joined;
    for (QRegularExpressionMatchIterator it = termPattern.globalMatch(body); it.hasNext();) {
        const QString term = it.next().captured(0);
        terms.append(term);
        joined += term;
    }
    // globalMatch skips what it cannot match. "2x+-3" gives "2x" and "-3", which join to "2x-3",
    // and the difference exposes the stray sign.
    if (joined != body || terms.size() > kMaxTerms)
        return std::nullopt;

    // The exponent is a single digit from 0 to 6, which keeps the index used below inside the list
    // of kMaxDegree + 1 entries.
    static const QRegularExpression powerTerm(
        QStringLiteral("^([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)?)(?:\\*)?x(?:\\^([0-6]))?$"));
    QList<double> coefficients(kMaxDegree + 1, 0.0);
    for (const QString& term : terms) {
        if (term.contains(QLatin1Char('x'))) {
            const QRegularExpressionMatch match = powerTerm.match(term);
            if (!match.hasMatch())
                return std::nullopt;
            const QString factor = match.captured(1);
            double coefficient = 1;
            if (factor == QLatin1String("-")) {
                coefficient = -1;
            } else if (!factor.isEmpty() && factor != QLatin1String("+")) {
                const std::optional<double> number = termNumber(factor);
                if (!number)
                    return std::nullopt;
                coefficient = *number;
            }
            const QString power = match.captured(2);
            // Terms of equal power add up: "x^2+2x^2-3" ends as {-3, 0, 3}. An x without an
            // exponent counts as power 1.
            coefficients[power.isEmpty() ? 1 : power.toInt()] += coefficient;
        } else {
            const std::optional<double> number = termNumber(term);
            if (!number)
                return std::nullopt;
            coefficients[0] += *number;
        }
    }
    // Cancelled top terms are dropped but one entry stays: "x-x" leaves {0}.
    while (coefficients.size() > 1 && coefficients.last() == 0)
        coefficients.removeLast();
    return PolynomialFunction(QStringLiteral("y=") + body, std::move(coefficients));
}

double PolynomialFunction::value(double x) const {
    double result = 0;
    // For {-3, 0, 2} at x = 2 the result runs 2, then 2*2+0 = 4, then 4*2-3 = 5.
    for (qsizetype i = coefficients_.size() - 1; i >= 0; --i)
        result = result * x + coefficients_[i];
    return result;
}

}  // namespace notes
