#pragma once

// A polynomial y = f(x) of degree at most 6 read from the text of a figure request
// ("y = 2x² − 3"), used to check the function graph of an AI-made figure.

#include <QList>
#include <QString>

#include <optional>

namespace notes {

class PolynomialFunction {
public:
    static constexpr int kMaxDegree = 6;
    static constexpr int kMaxTerms = 16;
    static constexpr int kMaxBodyLength = 120;
    static constexpr double kMaxCoefficient = 1'000'000;

    // "y=" followed by the normalised right-hand side.
    const QString& equation() const { return equation_; }
    // Constant term first, trailing zeros removed, at least one entry.
    const QList<double>& coefficients() const { return coefficients_; }

    // Full-width and typographic signs made plain ("²" -> "^2", "−" -> "-", "ｘ" -> "x"),
    // white space removed, lower case.
    static QString normalize(const QString& text);
    // The first "y = ..." or "f(x) = ..." written in a text, read as a polynomial.
    static std::optional<PolynomialFunction> fromText(const QString& text);
    // "y=<body>" or "f(x)=<body>" with a body of at most 16 terms c*x^k (k <= 6) and
    // numbers; none for anything else.
    static std::optional<PolynomialFunction> parse(const QString& text);

    // Horner's rule from the highest coefficient down.
    double value(double x) const;

private:
    PolynomialFunction(QString equation, QList<double> coefficients);

    QString equation_;
    QList<double> coefficients_;
};

}  // namespace notes
