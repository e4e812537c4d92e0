#pragma once

// The formula typesetter of the application, in two notations.
//
// The forgiving notation of handwritten and typed formulas (the constructor): x^{2}, x_1,
// \frac{a}{b}, \sqrt{x}, a table of named symbols (\alpha, \leq ...), with the plain
// forms a/b, √(x), <=, >= and != rewritten first. It has no error path: unknown commands
// show literally, unclosed groups run to the end, nesting deeper than 12 falls back to the
// raw text, and characters from position 2000 on are left out.
//
// The TeX notation of written answers (`typeset`): the same boxes plus scripts on both
// sides of a base, \frac, \dfrac, \tfrac, \binom, roots with an index, \left ...
// \right, \text and the font commands, accents, large operators with limits below and
// above in display style, spacing commands, escaped characters and the environments
// aligned, gathered, cases, matrix, pmatrix and bmatrix. Anything else (an unknown
// command or environment, an unbalanced group, a missing argument) is an error, so that
// the caller can show its own plain rewrite instead.
//
// The text becomes a tree of boxes measured once at construction, painted on a canvas
// and rendered to PNG.

#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

namespace notes {

struct MathBox;

class MathExpressionLayout {
public:
    static constexpr int kMaxSourceLength = 2000;
    static constexpr int kMaxDepth = 12;
    static constexpr int kMargin = 8;
    static constexpr int kMaxImageSide = 4096;
    static constexpr double kMaxImageScale = 3;

    // One text as painted: its baseline origin (left end) and font size.
    struct Piece {
        QString text;
        QPointF baseline;
        double size = 0;
    };
    // One line as painted (fraction bars, root overlines).
    struct Rule {
        QLineF line;
        double width = 0;
    };

    MathExpressionLayout(const QString& text, const QColor& color, double size = 30);

    // The TeX notation. Display style sets large operators with their limits below and
    // above and keeps fractions at full size; text style keeps everything on the line.
    enum class TexStyle { text, display };
    static constexpr int kMaxTexSourceLength = 4000;
    static constexpr int kMaxTexDepth = 24;
    // The typeset formula, or none with `error` set to the reason: an unknown command or
    // environment, an unbalanced group, a missing argument, a source longer than 4000
    // characters or nested deeper than 24.
    static std::unique_ptr<MathExpressionLayout> typeset(const QString& tex, const QColor& color, double size,
                                                         TexStyle style, QString* error = nullptr);
    ~MathExpressionLayout();
    MathExpressionLayout(const MathExpressionLayout&) = delete;
    MathExpressionLayout& operator=(const MathExpressionLayout&) = delete;

    // The plain forms rewritten into the formula notation ("a/b" -> "\frac{a}{b}").
    static QString normalize(const QString& text);

    // The root box's measures: width, height above and below the baseline.
    double rootWidth() const;
    double rootAscent() const;
    double rootDescent() const;

    // The drawing size: the root with a margin of 8 on every side.
    QSizeF size() const;
    // Paints the root with its baseline origin at (8, root ascent + 8).
    void paint(QPainter& canvas) const;
    // What paint draws, in the same coordinates.
    QList<Piece> pieces() const;
    QList<Rule> rules() const;

    // The drawing as PNG bytes at scale min(4096 / width, 4096 / height, 3).
    QFuture<QByteArray> png() const;
    // The pixel size of the PNG for a drawing size: each side ceil(side x scale),
    // clamped to 1 .. 4096.
    static QSize pngPixelSize(QSizeF drawingSize);

private:
    MathExpressionLayout(std::shared_ptr<const MathBox> root, const QColor& color);

    std::shared_ptr<const MathBox> root_;
    QColor color_;
};

}  // namespace notes
