/*
 * Typesets a formula into a tree of boxes and draws that tree with a painter, as lists of text
 * pieces and rules, or into a PNG. MathParser reads the forgiving notation after normalize() and
 * has no failure path; TexParser reads TeX strictly and throws TexError, which typeset() turns
 * into null and a message. Parsing fixes all measures, and every box keeps a paint closure that
 * holds its parts by shared pointer, so drawing repeats no layout. Ascent and descent are
 * distances from the baseline, while y offsets grow downwards, so what lies above the baseline has
 * a negative offset.
 */
#include "design/math/MathExpressionLayout.h"

#include "engine/Futures.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace notes {

// What a box draws onto: the painter, or a recorder of the pieces and rules.
struct MathSink {
    virtual ~MathSink() = default;
    // Carries what both kinds of sink need: the painter uses the glyph runs and the line ascent,
    // the recorder the plain text and the size.
    virtual void text(const QString& text, const QList<QGlyphRun>& glyphs, double lineAscent, QPointF baseline,
                      double size) = 0;
    virtual void line(QLineF line, double width) = 0;
};

// One box of the formula: measures about its baseline and a paint operation that takes
// the left end of the baseline as origin.
struct MathBox {
    // The width is the distance to the next box in a row. It can be negative, as for the space \!
    // makes, which pulls the next box to the left.
    double width = 0;
    double ascent = 0;
    double descent = 0;
    // A large operator whose scripts go below and above it in display style.
    bool limits = false;
    // Must own all it uses, since it runs long after the parser is gone. The closures capture
    // child boxes and numbers by value for that reason.
    std::function<void(MathSink&, QPointF)> paint;
};

namespace {

using BoxPtr = std::shared_ptr<const MathBox>;

// Font sizes are logical pixels. QFont keeps fractional sizes only as points, so text is
// laid out for a device of 72 dpi, where a point is a pixel, and drawn as glyph runs.
const QPaintDevice& layoutDevice() {
    // 72 dots per inch are 72 / 0.0254 = 2834.6 dots per metre, rounded to 2835. The image is
    // static because fonts and layouts are made for it again and again; its pixels are not drawn
    // on.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

// The faces of the boxes: the serif of the forgiving notation; the math face of TeX,
// upright or slanted (single letters).
enum class MathFace { serif, math, mathItalic };

QFont serifFont(double size, MathFace face = MathFace::serif) {
    QFont font;
    // The families are tried in order, so a character absent from the first face can come from a
    // later one, such as Japanese text from the CJK face.
    if (face == MathFace::serif)
        font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("Times New Roman"), QStringLiteral("serif")});
    else
        font.setFamilies({QStringLiteral("DejaVu Math TeX Gyre"), QStringLiteral("DejaVu Serif"),
                          QStringLiteral("Noto Sans CJK JP"), QStringLiteral("serif")});
    font.setStyleHint(QFont::Serif);
    font.setItalic(face == MathFace::mathItalic);
    // Qt accepts only point sizes above zero, so a size of zero or less is raised to 0.01.
    font.setPointSizeF(std::max(size, 0.01));
    return QFont(font, &layoutDevice());
}

// The commands of the forgiving notation that stand for one sign. MathParser writes a name absent
// from this table out with its backslash, so a missing entry shows in the drawing and is not an
// error.
const QHash<QString, QString>& commandSymbols() {
    static const QHash<QString, QString> table{
        {QStringLiteral("times"), QStringLiteral("×")},    {QStringLiteral("div"), QStringLiteral("÷")},
        {QStringLiteral("pi"), QStringLiteral("π")},       {QStringLiteral("theta"), QStringLiteral("θ")},
        {QStringLiteral("alpha"), QStringLiteral("α")},    {QStringLiteral("beta"), QStringLiteral("β")},
        {QStringLiteral("gamma"), QStringLiteral("γ")},    {QStringLiteral("delta"), QStringLiteral("δ")},
        {QStringLiteral("lambda"), QStringLiteral("λ")},   {QStringLiteral("mu"), QStringLiteral("μ")},
        {QStringLiteral("sigma"), QStringLiteral("σ")},    {QStringLiteral("omega"), QStringLiteral("ω")},
        {QStringLiteral("infty"), QStringLiteral("∞")},    {QStringLiteral("leq"), QStringLiteral("≤")},
        {QStringLiteral("geq"), QStringLiteral("≥")},      {QStringLiteral("neq"), QStringLiteral("≠")},
        {QStringLiteral("sum"), QStringLiteral("∑")},      {QStringLiteral("int"), QStringLiteral("∫")},
        {QStringLiteral("pm"), QStringLiteral("±")},       {QStringLiteral("approx"), QStringLiteral("≈")},
        {QStringLiteral("rightarrow"), QStringLiteral("→")},
    };
    return table;
}

// A text laid out on one line in the serif font, line height 1.1 of the size, the extra
// height shared above and below in proportion to the font's ascent and descent.
BoxPtr textBox(const QString& text, double size, MathFace face = MathFace::serif) {
    // The line is laid out once here, and the glyph runs are kept for drawing. With a font ascent
    // of 18 and descent of 6 at size 20, the line height of 22 is shared as 18 * 22 / 24 = 16.5
    // above and 5.5 below the baseline.
    const QFont font = serifFont(size, face);
    auto layout = std::make_shared<QTextLayout>(text, font, &layoutDevice());
    layout->beginLayout();
    QTextLine line = layout->createLine();
    double width = 0;
    double lineAscent = 0;
    if (line.isValid()) {
        // A width far beyond any formula keeps the text on one line; the natural width is then the
        // advance of the text itself.
        line.setLineWidth(1e7);
        line.setPosition(QPointF(0, 0));
        width = line.naturalTextWidth();
        lineAscent = line.ascent();
    }
    layout->endLayout();
    const QFontMetricsF metrics(font, &layoutDevice());
    const double fontHeight = std::max(metrics.ascent() + metrics.descent(), 1e-9);
    const double height = 1.1 * size;
    auto box = std::make_shared<MathBox>();
    box->width = width;
    box->ascent = metrics.ascent() * height / fontHeight;
    box->descent = height - box->ascent;
    // Empty text has no glyphs and no width but keeps the height of a line, so it can serve as the
    // base of a script.
    const QList<QGlyphRun> glyphs = text.isEmpty() ? QList<QGlyphRun>() : layout->glyphRuns();
    // The glyph runs are captured by value, so the layout can be released when this function
    // returns. The line ascent goes with them because their positions count from the top of the
    // line and not from the baseline.
    box->paint = [text, glyphs, lineAscent, size](MathSink& sink, QPointF origin) {
        sink.text(text, glyphs, lineAscent, origin, size);
    };
    return box;
}

// Sets boxes side by side on one baseline: widths add up, while ascent and descent take the
// largest. Parts of widths 5, 3 and 4 start at 0, 5 and 8. An empty list gives a box of no size
// that draws nothing.
BoxPtr rowBox(const QList<BoxPtr>& boxes) {
    auto box = std::make_shared<MathBox>();
    for (const BoxPtr& part : boxes) {
        box->width += part->width;
        box->ascent = std::max(box->ascent, part->ascent);
        box->descent = std::max(box->descent, part->descent);
    }
    box->paint = [boxes](MathSink& sink, QPointF origin) {
        double x = 0;
        for (const BoxPtr& part : boxes) {
            part->paint(sink, origin + QPointF(x, 0));
            x += part->width;
        }
    };
    return box;
}

// Reads the forgiving notation from left to right into one row. Input it cannot interpret is drawn
// as text, and groups go to new parsers with the depth raised by one.
class MathParser {
public:
    MathParser(QString source, double size, int depth) : source_(std::move(source)), size_(size), depth_(depth) {}

    BoxPtr parse() {
        QList<BoxPtr> row;
        // The limit is tested between items. An item that starts before it is still read whole, so
        // the position may pass it.
        const qsizetype end = std::min<qsizetype>(source_.size(), MathExpressionLayout::kMaxSourceLength);
        while (position_ < end) {
            const QChar c = source_[position_];
            if (c == QLatin1Char('^') || c == QLatin1Char('_')) {
                ++position_;
                // A script belongs to the last box alone: in "ab^2" the 2 is raised over the b.
                // With nothing before it, an empty text box gives the script a line to stand on.
                // In "x^2_1" the second script takes the finished "x^2" as its base, so the two
                // stand one after the other.
                const BoxPtr base = row.isEmpty() ? textBox(QString(), size_) : row.takeLast();
                const BoxPtr script = sub(readGroup(), 0.65 * size_);
                row.append(scriptBox(base, script, c == QLatin1Char('^')));
            } else if (c == QLatin1Char('\\')) {
                ++position_;
                const qsizetype start = position_;
                while (position_ < source_.size() && isLetter(source_[position_]))
                    ++position_;
                const QString name = source_.mid(start, position_ - start);
                // A backslash with no letters after it is drawn as such, and the next character is
                // then taken literally. "\{" therefore draws both signs and opens no group.
                if (name.isEmpty()) {
                    row.append(textBox(QStringLiteral("\\"), size_));
                    if (position_ < source_.size())
                        row.append(textBox(nextCharacter(), size_));
                } else if (name == QLatin1String("frac")) {
                    // The two groups are read in separate statements because the order matters:
                    // both move the same position. Without braces a group is one character, so
                    // "\frac12" is one half.
                    const BoxPtr numerator = sub(readGroup(), 0.85 * size_);
                    const BoxPtr denominator = sub(readGroup(), 0.85 * size_);
                    row.append(fractionBox(numerator, denominator));
                } else if (name == QLatin1String("sqrt")) {
                    row.append(rootBox(sub(readGroup(), size_)));
                } else if (const auto symbol = commandSymbols().constFind(name); symbol != commandSymbols().cend()) {
                    row.append(textBox(*symbol, size_));
                } else {
                    // An unknown command stays readable as its own source text.
                    row.append(textBox(QStringLiteral("\\") + name, size_));
                }
            } else if (c == QLatin1Char('{')) {
                row.append(sub(readGroup(), size_));
            } else {
                row.append(textBox(nextCharacter(), size_));
            }
        }
        return rowBox(row);
    }

private:
    QString source_;
    double size_;
    int depth_;
    qsizetype position_ = 0;

    static bool isLetter(QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    }

    // One character; a surrogate pair stays whole.
    QString nextCharacter() {
        // Callers make sure that a character is left before they call.
        const qsizetype start = position_++;
        if (source_[start].isHighSurrogate() && position_ < source_.size() && source_[position_].isLowSurrogate())
            ++position_;
        return source_.mid(start, position_ - start);
    }

    // Returns the text of a brace group without its outer braces, or one character when no brace
    // is there. From "{a{b}c}d" it returns "a{b}c" and leaves the position at d. At the end of the
    // source it returns an empty string.
    QString readGroup() {
        if (position_ >= source_.size())
            return QString();
        if (source_[position_] != QLatin1Char('{'))
            return nextCharacter();
        const qsizetype start = ++position_;
        int nesting = 1;
        while (position_ < source_.size()) {
            const QChar c = source_[position_];
            if (c == QLatin1Char('{')) {
                ++nesting;
            } else if (c == QLatin1Char('}') && --nesting == 0) {
                const QString group = source_.mid(start, position_ - start);
                ++position_;
                return group;
            }
            ++position_;
        }
        // A group that is not closed runs to the end of the source. The position is already there,
        // so the caller's loop ends.
        return source_.mid(start);
    }

    // Bounds the recursion: at the depth limit the text is drawn as it stands, commands and braces
    // included, and no further parser is made.
    BoxPtr sub(const QString& text, double size) const {
        if (depth_ + 1 >= MathExpressionLayout::kMaxDepth)
            return textBox(text.left(MathExpressionLayout::kMaxSourceLength), size);
        return MathParser(text, size, depth_ + 1).parse();
    }

    // A raised script moves up by 0.72 of the base's ascent. For a base ascent of 10 and a script
    // ascent of 6, the shift is -7.2 and the box's ascent becomes 13.2. A lowered script goes down
    // by the base's descent and 0.7 of its own ascent: with a descent of 4 that is 8.2.
    static BoxPtr scriptBox(BoxPtr base, BoxPtr script, bool raised) {
        const double shift = raised ? -0.72 * base->ascent : base->descent + 0.7 * script->ascent;
        auto box = std::make_shared<MathBox>();
        box->width = base->width + script->width;
        box->ascent = std::max(base->ascent, script->ascent - shift);
        box->descent = std::max(base->descent, script->descent + shift);
        box->paint = [base, script, shift](MathSink& sink, QPointF origin) {
            base->paint(sink, origin);
            script->paint(sink, origin + QPointF(base->width, shift));
        };
        return box;
    }

    // The width leaves 5 pixels on both sides of the wider part. At size 20 the numerator ends 4.4
    // above the baseline, the rule lies 1.4 above it and the denominator starts 3.2 below it. The
    // ascent and descent are slightly larger than these offsets require, which leaves a little air
    // outside.
    BoxPtr fractionBox(BoxPtr numerator, BoxPtr denominator) const {
        const double s = size_;
        const double w = std::max(numerator->width, denominator->width) + 10;
        auto box = std::make_shared<MathBox>();
        box->width = w;
        box->ascent = numerator->ascent + numerator->descent + 0.3 * s;
        box->descent = denominator->ascent + denominator->descent + 0.2 * s;
        box->paint = [numerator, denominator, w, s](MathSink& sink, QPointF origin) {
            numerator->paint(sink, origin + QPointF((w - numerator->width) / 2, -0.22 * s - numerator->descent));
            denominator->paint(sink, origin + QPointF((w - denominator->width) / 2, 0.16 * s + denominator->ascent));
            sink.line(QLineF(origin + QPointF(1, -0.07 * s), origin + QPointF(w - 1, -0.07 * s)), 1.3);
        };
        return box;
    }

    // The sign has a fixed size of 1.2 times the text and does not grow with the radicand. The 4
    // pixels added to the ascent hold the rule, which lies 3 above the radicand and is 1.2 thick.
    BoxPtr rootBox(BoxPtr radicand) const {
        const BoxPtr sign = textBox(QStringLiteral("√"), 1.2 * size_);
        auto box = std::make_shared<MathBox>();
        box->width = sign->width + radicand->width + 4;
        box->ascent = std::max(sign->ascent, radicand->ascent + 4);
        box->descent = std::max(sign->descent, radicand->descent);
        const double width = box->width;
        box->paint = [sign, radicand, width](MathSink& sink, QPointF origin) {
            sign->paint(sink, origin);
            radicand->paint(sink, origin + QPointF(sign->width, 0));
            const double y = -radicand->ascent - 3;
            // The rule starts one pixel inside the sign so that no gap shows between them.
            sink.line(QLineF(origin + QPointF(sign->width - 1, y), origin + QPointF(width, y)), 1.2);
        };
        return box;
    }
};

// ---- The TeX notation ----

struct TexError {
    // Thrown by TexParser at the first fault and caught in typeset(). Boxes built up to then are
    // released as the stack unwinds.
    QString message;
};

// The single signs of the TeX notation. readDelimiter() takes its signs from here as well and
// would get an empty string for a missing name, which means no delimiter at all, so the names it
// lists must stay in this table.
const QHash<QString, QString>& texSymbols() {
    static const QHash<QString, QString> table{
        {QStringLiteral("alpha"), QStringLiteral("α")},   {QStringLiteral("beta"), QStringLiteral("β")},
        {QStringLiteral("gamma"), QStringLiteral("γ")},   {QStringLiteral("delta"), QStringLiteral("δ")},
        {QStringLiteral("epsilon"), QStringLiteral("ϵ")}, {QStringLiteral("varepsilon"), QStringLiteral("ε")},
        {QStringLiteral("zeta"), QStringLiteral("ζ")},    {QStringLiteral("eta"), QStringLiteral("η")},
        {QStringLiteral("theta"), QStringLiteral("θ")},   {QStringLiteral("vartheta"), QStringLiteral("ϑ")},
        {QStringLiteral("iota"), QStringLiteral("ι")},    {QStringLiteral("kappa"), QStringLiteral("κ")},
        {QStringLiteral("lambda"), QStringLiteral("λ")},  {QStringLiteral("mu"), QStringLiteral("μ")},
        {QStringLiteral("nu"), QStringLiteral("ν")},      {QStringLiteral("xi"), QStringLiteral("ξ")},
        {QStringLiteral("pi"), QStringLiteral("π")},      {QStringLiteral("rho"), QStringLiteral("ρ")},
        {QStringLiteral("sigma"), QStringLiteral("σ")},   {QStringLiteral("tau"), QStringLiteral("τ")},
        {QStringLiteral("upsilon"), QStringLiteral("υ")}, {QStringLiteral("phi"), QStringLiteral("ϕ")},
        {QStringLiteral("varphi"), QStringLiteral("φ")},  {QStringLiteral("chi"), QStringLiteral("χ")},
        {QStringLiteral("psi"), QStringLiteral("ψ")},     {QStringLiteral("omega"), QStringLiteral("ω")},
        {QStringLiteral("Gamma"), QStringLiteral("Γ")},   {QStringLiteral("Delta"), QStringLiteral("Δ")},
        {QStringLiteral("Theta"), QStringLiteral("Θ")},   {QStringLiteral("Lambda"), QStringLiteral("Λ")},
        {QStringLiteral("Xi"), QStringLiteral("Ξ")},      {QStringLiteral("Pi"), QStringLiteral("Π")},
        {QStringLiteral("Sigma"), QStringLiteral("Σ")},   {QStringLiteral("Phi"), QStringLiteral("Φ")},
        {QStringLiteral("Psi"), QStringLiteral("Ψ")},     {QStringLiteral("Omega"), QStringLiteral("Ω")},
        {QStringLiteral("times"), QStringLiteral("×")},   {QStringLiteral("div"), QStringLiteral("÷")},
        {QStringLiteral("cdot"), QStringLiteral("·")},    {QStringLiteral("pm"), QStringLiteral("±")},
        {QStringLiteral("mp"), QStringLiteral("∓")},      {QStringLiteral("ast"), QStringLiteral("∗")},
        {QStringLiteral("circ"), QStringLiteral("∘")},    {QStringLiteral("neq"), QStringLiteral("≠")},
        {QStringLiteral("ne"), QStringLiteral("≠")},      {QStringLiteral("leq"), QStringLiteral("≤")},
        {QStringLiteral("le"), QStringLiteral("≤")},      {QStringLiteral("geq"), QStringLiteral("≥")},
        {QStringLiteral("ge"), QStringLiteral("≥")},      {QStringLiteral("leqq"), QStringLiteral("≦")},
        {QStringLiteral("geqq"), QStringLiteral("≧")},    {QStringLiteral("approx"), QStringLiteral("≈")},
        {QStringLiteral("sim"), QStringLiteral("∼")},     {QStringLiteral("simeq"), QStringLiteral("≃")},
        {QStringLiteral("equiv"), QStringLiteral("≡")},   {QStringLiteral("propto"), QStringLiteral("∝")},
        {QStringLiteral("ll"), QStringLiteral("≪")},      {QStringLiteral("gg"), QStringLiteral("≫")},
        {QStringLiteral("in"), QStringLiteral("∈")},      {QStringLiteral("notin"), QStringLiteral("∉")},
        {QStringLiteral("ni"), QStringLiteral("∋")},      {QStringLiteral("subset"), QStringLiteral("⊂")},
        {QStringLiteral("subseteq"), QStringLiteral("⊆")}, {QStringLiteral("supset"), QStringLiteral("⊃")},
        {QStringLiteral("supseteq"), QStringLiteral("⊇")}, {QStringLiteral("cup"), QStringLiteral("∪")},
        {QStringLiteral("cap"), QStringLiteral("∩")},     {QStringLiteral("emptyset"), QStringLiteral("∅")},
        {QStringLiteral("varnothing"), QStringLiteral("∅")}, {QStringLiteral("forall"), QStringLiteral("∀")},
        {QStringLiteral("exists"), QStringLiteral("∃")},  {QStringLiteral("neg"), QStringLiteral("¬")},
        {QStringLiteral("land"), QStringLiteral("∧")},    {QStringLiteral("lor"), QStringLiteral("∨")},
        {QStringLiteral("wedge"), QStringLiteral("∧")},   {QStringLiteral("vee"), QStringLiteral("∨")},
        {QStringLiteral("infty"), QStringLiteral("∞")},   {QStringLiteral("partial"), QStringLiteral("∂")},
        {QStringLiteral("nabla"), QStringLiteral("∇")},   {QStringLiteral("angle"), QStringLiteral("∠")},
        {QStringLiteral("triangle"), QStringLiteral("△")}, {QStringLiteral("perp"), QStringLiteral("⊥")},
        {QStringLiteral("parallel"), QStringLiteral("∥")}, {QStringLiteral("degree"), QStringLiteral("°")},
        {QStringLiteral("prime"), QStringLiteral("′")},   {QStringLiteral("therefore"), QStringLiteral("∴")},
        {QStringLiteral("because"), QStringLiteral("∵")}, {QStringLiteral("to"), QStringLiteral("→")},
        {QStringLiteral("rightarrow"), QStringLiteral("→")}, {QStringLiteral("leftarrow"), QStringLiteral("←")},
        {QStringLiteral("Rightarrow"), QStringLiteral("⇒")}, {QStringLiteral("Leftarrow"), QStringLiteral("⇐")},
        {QStringLiteral("leftrightarrow"), QStringLiteral("↔")}, {QStringLiteral("Leftrightarrow"), QStringLiteral("⇔")},
        {QStringLiteral("iff"), QStringLiteral("⟺")},     {QStringLiteral("implies"), QStringLiteral("⟹")},
        {QStringLiteral("mapsto"), QStringLiteral("↦")},  {QStringLiteral("uparrow"), QStringLiteral("↑")},
        {QStringLiteral("downarrow"), QStringLiteral("↓")}, {QStringLiteral("cdots"), QStringLiteral("⋯")},
        {QStringLiteral("ldots"), QStringLiteral("…")},   {QStringLiteral("dots"), QStringLiteral("…")},
        {QStringLiteral("vdots"), QStringLiteral("⋮")},   {QStringLiteral("ddots"), QStringLiteral("⋱")},
        {QStringLiteral("hbar"), QStringLiteral("ℏ")},    {QStringLiteral("ell"), QStringLiteral("ℓ")},
        {QStringLiteral("langle"), QStringLiteral("⟨")},  {QStringLiteral("rangle"), QStringLiteral("⟩")},
        {QStringLiteral("lfloor"), QStringLiteral("⌊")},  {QStringLiteral("rfloor"), QStringLiteral("⌋")},
        {QStringLiteral("lceil"), QStringLiteral("⌈")},   {QStringLiteral("rceil"), QStringLiteral("⌉")},
        {QStringLiteral("mid"), QStringLiteral("∣")},     {QStringLiteral("vert"), QStringLiteral("|")},
        {QStringLiteral("Vert"), QStringLiteral("‖")},    {QStringLiteral("backslash"), QStringLiteral("\\")},
        {QStringLiteral("circledcirc"), QStringLiteral("⊚")}, {QStringLiteral("star"), QStringLiteral("⋆")},
    };
    return table;
}

// Operators set upright; those marked take their scripts below and above in display style.
const QHash<QString, bool>& texFunctions() {
    // The value goes into MathBox::limits, and scripts() reads it together with the display
    // setting: \lim_{n} has its script below in display style and beside it elsewhere. A name in
    // this table is drawn as its own letters, except bmod, which command() draws as "mod".
    static const QHash<QString, bool> table{
        {QStringLiteral("sin"), false},    {QStringLiteral("cos"), false},    {QStringLiteral("tan"), false},
        {QStringLiteral("sec"), false},    {QStringLiteral("csc"), false},    {QStringLiteral("cot"), false},
        {QStringLiteral("arcsin"), false}, {QStringLiteral("arccos"), false}, {QStringLiteral("arctan"), false},
        {QStringLiteral("sinh"), false},   {QStringLiteral("cosh"), false},   {QStringLiteral("tanh"), false},
        {QStringLiteral("log"), false},    {QStringLiteral("ln"), false},     {QStringLiteral("exp"), false},
        {QStringLiteral("deg"), false},    {QStringLiteral("dim"), false},    {QStringLiteral("arg"), false},
        {QStringLiteral("lim"), true},     {QStringLiteral("max"), true},     {QStringLiteral("min"), true},
        {QStringLiteral("sup"), true},     {QStringLiteral("inf"), true},     {QStringLiteral("det"), true},
        {QStringLiteral("gcd"), true},     {QStringLiteral("bmod"), false},
    };
    return table;
}

// Large operators: the sign and whether its limits go below and above in display style.
const QHash<QString, std::pair<QString, bool>>& texLargeOperators() {
    // The integrals are marked false, so their bounds stand beside the sign even in display style.
    static const QHash<QString, std::pair<QString, bool>> table{
        {QStringLiteral("sum"), {QStringLiteral("∑"), true}},     {QStringLiteral("prod"), {QStringLiteral("∏"), true}},
        {QStringLiteral("coprod"), {QStringLiteral("∐"), true}},  {QStringLiteral("bigcup"), {QStringLiteral("⋃"), true}},
        {QStringLiteral("bigcap"), {QStringLiteral("⋂"), true}},  {QStringLiteral("int"), {QStringLiteral("∫"), false}},
        {QStringLiteral("iint"), {QStringLiteral("∬"), false}},   {QStringLiteral("iiint"), {QStringLiteral("∭"), false}},
        {QStringLiteral("oint"), {QStringLiteral("∮"), false}},
    };
    return table;
}

// Accents: the mark set above the base, or a rule ("" here) for the bars.
const QHash<QString, QString>& texAccents() {
    // accent() tests the mark for emptiness to choose between a sign and a rule, so an empty entry
    // is a meaning of its own here and not a gap.
    static const QHash<QString, QString> table{
        {QStringLiteral("hat"), QStringLiteral("ˆ")},   {QStringLiteral("widehat"), QStringLiteral("ˆ")},
        {QStringLiteral("check"), QStringLiteral("ˇ")}, {QStringLiteral("tilde"), QStringLiteral("˜")},
        {QStringLiteral("widetilde"), QStringLiteral("˜")}, {QStringLiteral("vec"), QStringLiteral("→")},
        {QStringLiteral("overrightarrow"), QStringLiteral("→")}, {QStringLiteral("dot"), QStringLiteral("˙")},
        {QStringLiteral("ddot"), QStringLiteral("¨")},  {QStringLiteral("acute"), QStringLiteral("ˊ")},
        {QStringLiteral("grave"), QStringLiteral("ˋ")}, {QStringLiteral("breve"), QStringLiteral("˘")},
        {QStringLiteral("bar"), QString()},             {QStringLiteral("overline"), QString()},
    };
    return table;
}

// Spacing commands in ems.
const QHash<QString, double>& texSpaces() {
    // At size 20, "\quad" is 20 wide and "\!" is -3.4, which moves what follows to the left. The
    // names include single punctuation marks and the blank, since readCommandName() returns one
    // such character as a name.
    static const QHash<QString, double> table{
        {QStringLiteral(","), 0.17},   {QStringLiteral(":"), 0.22}, {QStringLiteral(">"), 0.22},
        {QStringLiteral(";"), 0.28},   {QStringLiteral("!"), -0.17}, {QStringLiteral(" "), 0.25},
        {QStringLiteral("quad"), 1.0}, {QStringLiteral("qquad"), 2.0}, {QStringLiteral("enspace"), 0.5},
        {QStringLiteral("thinspace"), 0.17},
    };
    return table;
}

// Commands that change nothing of the drawing.
bool texIgnored(const QString& name) {
    // These are accepted so that a formula using them does not fail as unknown. Size and script
    // placement still come from the parser's display setting and the operator tables.
    static const QSet<QString> names{QStringLiteral("displaystyle"), QStringLiteral("textstyle"),
                                     QStringLiteral("scriptstyle"),  QStringLiteral("limits"),
                                     QStringLiteral("nolimits"),     QStringLiteral("nonumber"),
                                     QStringLiteral("notag")};
    return names.contains(name);
}

// Relations and binary operators get space on both sides.
double operatorSpace(const QString& sign) {
    // The two results also tell the kinds apart: spaced() drops the space of an opening sign below
    // 0.25, so relations must stay above that value and binary operators below it. The minus here
    // is the true minus sign, which character() puts in place of the hyphen.
    static const QSet<QString> relations{
        QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("≤"), QStringLiteral("≥"),
        QStringLiteral("≠"), QStringLiteral("≈"), QStringLiteral("≡"), QStringLiteral("∼"), QStringLiteral("≃"),
        QStringLiteral("→"), QStringLiteral("⇒"), QStringLiteral("⇔"), QStringLiteral("⟺"), QStringLiteral("⟹"),
        QStringLiteral("∈"), QStringLiteral("⊂"), QStringLiteral("⊆"), QStringLiteral("≦"), QStringLiteral("≧"),
        QStringLiteral("∝"), QStringLiteral("←"), QStringLiteral("↔"), QStringLiteral("∉")};
    static const QSet<QString> binaries{QStringLiteral("+"), QStringLiteral("−"), QStringLiteral("×"),
                                        QStringLiteral("÷"), QStringLiteral("·"), QStringLiteral("±"),
                                        QStringLiteral("∓"), QStringLiteral("∪"), QStringLiteral("∩")};
    if (relations.contains(sign))
        return 0.28;
    if (binaries.contains(sign))
        return 0.22;
    return 0;
}

// Has no height, so it does not change the measures of the row it stands in.
BoxPtr spaceBox(double width) {
    auto box = std::make_shared<MathBox>();
    box->width = width;
    box->paint = [](MathSink&, QPointF) {};
    return box;
}

// Rows of cells stacked about the math axis; each column aligned by `align` (-1 left,
// 0 centre, 1 right), `gap(i)` the space after column i.
BoxPtr gridBox(const QList<QList<BoxPtr>>& rows, const std::function<int(int)>& align,
               const std::function<double(int)>& gap, double rowGap, double axis) {
    // Rows may have different lengths; the longest one sets the number of columns, and missing
    // cells are left blank. A first pass finds the width of the columns and the height of the
    // rows, a second adds them up, and the closure then needs only finished numbers.
    int columns = 0;
    for (const auto& row : rows)
        columns = std::max(columns, int(row.size()));
    QList<double> widths(columns, 0.0);
    QList<double> ascents, descents;
    for (const auto& row : rows) {
        double a = 0, d = 0;
        for (int c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], row[c]->width);
            a = std::max(a, row[c]->ascent);
            d = std::max(d, row[c]->descent);
        }
        ascents << a;
        descents << d;
    }
    QList<double> lefts;
    double width = 0;
    for (int c = 0; c < columns; ++c) {
        lefts << width;
        // The gap belongs between columns, so none follows the last one.
        width += widths[c] + (c + 1 < columns ? gap(c) : 0);
    }
    double height = 0;
    for (int r = 0; r < rows.size(); ++r)
        height += ascents[r] + descents[r] + (r ? rowGap : 0);
    auto box = std::make_shared<MathBox>();
    box->width = width;
    // Centres the grid on the math axis and not on the baseline. A height of 40 with the axis at 5
    // gives an ascent of 25 and a descent of 15.
    box->ascent = height / 2 + axis;
    box->descent = height / 2 - axis;
    const double top = -box->ascent;
    // The alignments are worked out now, so the closure does not have to keep the callback, which
    // is only borrowed.
    QList<int> alignments;
    for (int c = 0; c < columns; ++c)
        alignments << align(c);
    box->paint = [rows, widths, lefts, ascents, descents, alignments, top, rowGap](MathSink& sink, QPointF origin) {
        // y walks from the top: adding a row's ascent gives its baseline, and adding its descent
        // then gives its lower edge.
        double y = top;
        for (int r = 0; r < rows.size(); ++r) {
            y += (r ? rowGap : 0) + ascents[r];
            for (int c = 0; c < rows[r].size(); ++c) {
                const BoxPtr& cell = rows[r][c];
                const double free = widths[c] - cell->width;
                // In a column 30 wide, a cell of 20 has 10 free: it starts 0, 5 or 10 into the
                // column for left, centre or right.
                const double x = lefts[c] + (alignments[c] < 0 ? 0 : alignments[c] == 0 ? free / 2 : free);
                cell->paint(sink, origin + QPointF(x, y));
            }
            y += descents[r];
        }
    };
    return box;
}

// Reads one TeX source at one size and fails on whatever it does not know. Groups, arguments and
// environments are cut out as text and given to new parsers one level deeper; an argument that is
// a command runs command() on such a parser directly. A parser is used for one pass, because its
// position is not reset.
class TexParser {
public:
    // The depth is checked here, so all ways of nesting are bounded, including chains of arguments
    // without braces.
    TexParser(QString source, double size, bool display, int depth)
        : source_(std::move(source)), size_(size), display_(display), depth_(depth) {
        if (depth_ > MathExpressionLayout::kMaxTexDepth)
            fail(QStringLiteral("nested too deeply"));
    }

    // A source with neither "&" nor "\\" is one cell and is returned without a grid, so it keeps
    // its natural baseline. Other sources become a grid centred on the axis.
    BoxPtr parse() {
        const QList<QList<BoxPtr>> rows = parseGrid();
        if (rows.size() == 1 && rows[0].size() == 1)
            return rows[0][0];
        // Rows outside an environment: each row's cells side by side, rows centred.
        QList<QList<BoxPtr>> lines;
        // The cells of a row are joined first, so an "&" outside an environment aligns nothing.
        for (const auto& row : rows)
            lines.append({rowBox(row)});
        return gridBox(lines, [](int) { return 0; }, [](int) { return 0.0; }, 0.3 * size_, axis());
    }

    // The rows ("\\") of cells ("&") of the source.
    QList<QList<BoxPtr>> parseGrid() {
        // The result has at least one row, and a row at least one cell, even for an empty source.
        // "a&b\\c" gives a row of two cells and a row of one.
        QList<QList<BoxPtr>> rows;
        QList<BoxPtr> cells;
        QList<BoxPtr> items;
        auto endCell = [&] {
            // rowBox() makes a new box without the limits mark. The scripts after a group such as
            // {\sum}_n therefore stand beside it, even in display style.
            cells.append(rowBox(items));
            items.clear();
        };
        while (position_ < source_.size()) {
            const QChar c = source_[position_];
            if (c.isSpace()) {
                // Blanks in the source have no width; space comes from operators and from spacing
                // commands.
                ++position_;
            } else if (c == QLatin1Char('^') || c == QLatin1Char('_')) {
                // scripts() gets the list itself because it takes the last item away and puts it
                // back with its scripts.
                scripts(items);
            } else if (c == QLatin1Char('{')) {
                items.append(sub(readGroupText(), size_));
            } else if (c == QLatin1Char('}')) {
                // Groups are consumed whole, so a closing brace met here has no partner.
                fail(QStringLiteral("unbalanced }"));
            } else if (c == QLatin1Char('&')) {
                ++position_;
                endCell();
            } else if (c == QLatin1Char('~')) {
                ++position_;
                items.append(spaceBox(0.33 * size_));
            } else if (c == QLatin1Char('\\') && position_ + 1 < source_.size() &&
                       source_[position_ + 1] == QLatin1Char('\\')) {
                // The double backslash is tested before the single one. command() would read it as
                // a command named by a backslash and fail.
                position_ += 2;
                endCell();
                rows.append(cells);
                cells.clear();
            } else if (c == QLatin1Char('\\')) {
                command(items);
            } else {
                // Whether the list is still empty tells character() if a sign opens the cell,
                // which decides about its space.
                items.append(character(nextCharacter(), items.isEmpty()));
            }
        }
        // The last cell and row have no mark that ends them, so they are closed here. After a
        // final "\\" this adds a row with one empty cell.
        endCell();
        rows.append(cells);
        return rows;
    }

private:
    QString source_;
    double size_;
    bool display_;
    int depth_;
    qsizetype position_ = 0;

    // It does not return, so callers need no value after it.
    [[noreturn]] static void fail(const QString& message) { throw TexError{message}; }

    // The height of the centre line above the baseline. Fraction rules and grids both use it,
    // which keeps them level with each other in a row.
    double axis() const { return 0.25 * size_; }

    static bool isLetter(QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    }

    void skipSpace() {
        while (position_ < source_.size() && source_[position_].isSpace())
            ++position_;
    }

    QString nextCharacter() {
        const qsizetype start = position_++;
        if (source_[start].isHighSurrogate() && position_ < source_.size() && source_[position_].isLowSurrogate())
            ++position_;
        return source_.mid(start, position_ - start);
    }

    // After a backslash: a run of letters, or one other character.
    QString readCommandName() {
        // Expects the position on the backslash. From "\alpha x" it returns "alpha" and stops at
        // the blank; from "\," it returns ",". A backslash at the very end fails.
        ++position_;
        if (position_ >= source_.size())
            fail(QStringLiteral("a lone backslash"));
        const qsizetype start = position_;
        if (!isLetter(source_[position_]))
            return nextCharacter();
        while (position_ < source_.size() && isLetter(source_[position_]))
            ++position_;
        return source_.mid(start, position_ - start);
    }

    // The text of the brace group at the position (escaped braces do not count).
    QString readGroupText() {
        // Skips blanks, requires an opening brace and returns the text between it and its partner,
        // leaving the position after the closing brace. The inner text is not examined here; the
        // parser that gets it reports its faults.
        skipSpace();
        if (position_ >= source_.size() || source_[position_] != QLatin1Char('{'))
            fail(QStringLiteral("a group is missing"));
        const qsizetype start = ++position_;
        int nesting = 1;
        while (position_ < source_.size()) {
            const QChar c = source_[position_];
            if (c == QLatin1Char('\\')) {
                // May step past the end after a final backslash; the loop then stops and the group
                // counts as unclosed.
                position_ += 2;
                continue;
            }
            if (c == QLatin1Char('{')) {
                ++nesting;
            } else if (c == QLatin1Char('}') && --nesting == 0) {
                const QString group = source_.mid(start, position_ - start);
                ++position_;
                return group;
            }
            ++position_;
        }
        fail(QStringLiteral("unbalanced {"));
    }

    // Without a display value the new parser takes over this one's setting.
    BoxPtr sub(const QString& text, double size, std::optional<bool> display = std::nullopt) const {
        return TexParser(text, size, display.value_or(display_), depth_ + 1).parse();
    }

    // One argument: a group, a command, or one character.
    BoxPtr readArgument(double size, std::optional<bool> display = std::nullopt) {
        // A script or cell mark cannot be an argument, so "\frac^2" fails here and does not take
        // the mark as text.
        skipSpace();
        if (position_ >= source_.size())
            fail(QStringLiteral("an argument is missing"));
        const QChar c = source_[position_];
        if (c == QLatin1Char('{'))
            return sub(readGroupText(), size, display);
        if (c == QLatin1Char('}') || c == QLatin1Char('^') || c == QLatin1Char('_') || c == QLatin1Char('&'))
            fail(QStringLiteral("an argument is missing"));
        if (c == QLatin1Char('\\')) {
            const qsizetype start = position_;
            // Called for its check alone: it fails on a lone backslash. The new parser starts
            // again at that backslash and reads the name itself.
            readCommandName();
            // The command with its own arguments: parse it alone.
            TexParser single(source_.mid(start), size, display.value_or(display_), depth_ + 1);
            QList<BoxPtr> items;
            single.command(items);
            // The inner parser counts from its own start, so the two positions are added. In
            // "\frac\pi2" the argument starts at 5 and the inner parser stops at 3, which leads on
            // to 8, the digit 2.
            position_ = start + single.position_;
            return rowBox(items);
        }
        // Even one character goes through a parser, so letters are slanted and signs replaced as
        // they are elsewhere.
        return TexParser(nextCharacter(), size, display.value_or(display_), depth_ + 1).parse();
    }

    BoxPtr text(const QString& text, double size, MathFace face = MathFace::math) const {
        return textBox(text, size, face);
    }

    // One character of the formula: letters slanted, "-" as the minus sign, operators spaced.
    BoxPtr character(QString c, bool first) const {
        // The replacement comes before spaced(), whose tables hold the minus sign and not the
        // hyphen. Only single Latin letters are slanted; digits and other signs stay upright.
        if (c == QLatin1String("-"))
            c = QStringLiteral("−");
        else if (c == QLatin1String("'"))
            c = QStringLiteral("′");
        else if (c == QLatin1String("*"))
            c = QStringLiteral("∗");
        return spaced(text(c, size_, c.size() == 1 && isLetter(c[0]) ? MathFace::mathItalic : MathFace::math), c,
                      first);
    }

    // A binary sign that opens a cell is taken as a sign of its operand: "-x" is set tight, while
    // "a-b" gets 0.22 em on both sides of the minus. Relations keep their space even at the start,
    // which suits cells that open with "=".
    BoxPtr spaced(BoxPtr box, const QString& sign, bool first) const {
        const double space = operatorSpace(sign);
        if (space == 0 || (first && space < 0.25))
            return box;
        return rowBox({spaceBox(space * size_), box, spaceBox(space * size_)});
    }

    void scripts(QList<BoxPtr>& items) {
        // A script with nothing before it hangs on a box of no size.
        const BoxPtr base = items.isEmpty() ? spaceBox(0) : items.takeLast();
        BoxPtr upper, lower;
        // Collects at most one upper and one lower script in either order, so "x_1^2" and "x^2_1"
        // give the same box. A second "^" ends the loop, and parseGrid() then calls again with the
        // finished box as the base.
        while (position_ < source_.size()) {
            skipSpace();
            if (position_ >= source_.size())
                break;
            const QChar c = source_[position_];
            if (c == QLatin1Char('^') && !upper) {
                ++position_;
                // Scripts are read outside display style, so a sum inside a script keeps its own
                // bounds beside it.
                upper = readArgument(0.7 * size_, false);
            } else if (c == QLatin1Char('_') && !lower) {
                ++position_;
                lower = readArgument(0.7 * size_, false);
            } else {
                break;
            }
        }
        items.append(base->limits && display_ ? limitsBox(base, upper, lower) : scriptsBox(base, upper, lower));
    }

    // Sets both scripts at the right of the base, starting at the same x. At size 20, with a base
    // ascent of 16 and an upper descent of 4, the upper one rises by max(11.52, 4 + 7) = 11.52.
    // The second value keeps its lower edge at least 0.35 of the size above the baseline, however
    // low the base is.
    BoxPtr scriptsBox(const BoxPtr& base, const BoxPtr& upper, const BoxPtr& lower) const {
        const double up = upper ? -std::max(0.72 * base->ascent, upper->descent + 0.35 * size_) : 0;
        // With a base descent of 3 and a lower ascent of 11 at size 20, the drop is max(3, 4) +
        // 3.85 = 7.85.
        const double down = lower ? std::max(base->descent, 0.2 * size_) + 0.35 * lower->ascent : 0;
        // Starts from a copy of the base for its measures; the copied paint closure is replaced
        // below.
        auto box = std::make_shared<MathBox>(*base);
        box->limits = false;
        box->width = base->width + std::max(upper ? upper->width : 0, lower ? lower->width : 0);
        if (upper) {
            box->ascent = std::max(box->ascent, upper->ascent - up);
            box->descent = std::max(box->descent, upper->descent + up);
        }
        if (lower) {
            box->ascent = std::max(box->ascent, lower->ascent - down);
            box->descent = std::max(box->descent, lower->descent + down);
        }
        box->paint = [base, upper, lower, up, down](MathSink& sink, QPointF origin) {
            base->paint(sink, origin);
            if (upper)
                upper->paint(sink, origin + QPointF(base->width, up));
            if (lower)
                lower->paint(sink, origin + QPointF(base->width, down));
        };
        return box;
    }

    // Stacks the scripts above and below and centres all on the widest part. The baseline stays
    // that of the operator, so the row around it does not shift.
    BoxPtr limitsBox(const BoxPtr& base, const BoxPtr& upper, const BoxPtr& lower) const {
        const double gap = 0.12 * size_;
        double width = base->width;
        if (upper)
            width = std::max(width, upper->width);
        if (lower)
            width = std::max(width, lower->width);
        auto box = std::make_shared<MathBox>();
        box->width = width;
        // A missing script adds neither its height nor the gap.
        box->ascent = base->ascent + (upper ? gap + upper->ascent + upper->descent : 0);
        box->descent = base->descent + (lower ? gap + lower->ascent + lower->descent : 0);
        box->paint = [base, upper, lower, width, gap](MathSink& sink, QPointF origin) {
            base->paint(sink, origin + QPointF((width - base->width) / 2, 0));
            if (upper)
                upper->paint(sink, origin + QPointF((width - upper->width) / 2,
                                                    -base->ascent - gap - upper->descent));
            if (lower)
                lower->paint(sink, origin + QPointF((width - lower->width) / 2, base->descent + gap + lower->ascent));
        };
        return box;
    }

    // Places the rule on the axis and leaves 0.15 of the size on both sides of it. At size 20 the
    // rule lies 5 above the baseline, the numerator ends 8 above it and the denominator starts 2
    // above it. Without the rule the measures are the same, as a binomial needs.
    BoxPtr fraction(const BoxPtr& numerator, const BoxPtr& denominator, bool rule) const {
        const double s = size_;
        const double w = std::max(numerator->width, denominator->width) + 0.3 * s;
        const double bar = axis();
        auto box = std::make_shared<MathBox>();
        box->width = w;
        box->ascent = bar + 0.15 * s + numerator->ascent + numerator->descent;
        box->descent = -bar + 0.15 * s + denominator->ascent + denominator->descent;
        box->paint = [numerator, denominator, w, s, bar, rule](MathSink& sink, QPointF origin) {
            numerator->paint(sink, origin + QPointF((w - numerator->width) / 2, -bar - 0.15 * s - numerator->descent));
            denominator->paint(sink,
                               origin + QPointF((w - denominator->width) / 2, -bar + 0.15 * s + denominator->ascent));
            if (rule)
                sink.line(QLineF(origin + QPointF(0.08 * s, -bar), origin + QPointF(w - 0.08 * s, -bar)),
                          std::max(0.06 * s, 0.8));
        };
        return box;
    }

    // Scales the sign to the radicand, lines up their lower edges and draws the rule from the sign
    // to the right end. The index is optional and stands at the upper left.
    BoxPtr root(const BoxPtr& radicand, const BoxPtr& index) const {
        const double height = radicand->ascent + radicand->descent + 0.2 * size_;
        // A text box is 1.1 times its size high, so dividing by 1.1 gives a sign box of the wanted
        // height. For a height of 29.7 the size is 27. The sign is not made smaller than the text.
        const BoxPtr sign = textBox(QStringLiteral("√"), std::max(size_, height / 1.1), MathFace::math);
        const double signShift = radicand->descent - sign->descent;
        // The index may overlap the first 35 percent of the sign, so a narrow index adds no width.
        const double indexWidth = index ? std::max(0.0, index->width - 0.35 * sign->width) : 0;
        auto box = std::make_shared<MathBox>();
        box->width = indexWidth + sign->width + radicand->width + 0.1 * size_;
        const double top = radicand->ascent + 0.12 * size_;
        box->ascent = std::max(sign->ascent - signShift, top + 0.05 * size_);
        box->descent = std::max(sign->descent + signShift, radicand->descent);
        // Taken from the ascent before the index is counted; the line below then raises the ascent
        // if the index reaches higher.
        const double indexLift = index ? 0.45 * box->ascent : 0;
        if (index)
            box->ascent = std::max(box->ascent, indexLift + index->ascent + index->descent);
        const double width = box->width;
        const double line = std::max(0.05 * size_, 0.8);
        box->paint = [sign, radicand, index, indexWidth, signShift, top, width, line, indexLift](MathSink& sink,
                                                                                                   QPointF origin) {
            if (index)
                index->paint(sink, origin + QPointF(0, -indexLift - index->descent));
            sign->paint(sink, origin + QPointF(indexWidth, signShift));
            radicand->paint(sink, origin + QPointF(indexWidth + sign->width, 0));
            // Starts one line width inside the sign so that the two join without a gap.
            sink.line(QLineF(origin + QPointF(indexWidth + sign->width - line, -top), origin + QPointF(width, -top)),
                      line);
        };
        return box;
    }

    // An empty mark draws a rule over the whole base, and any other mark is centred above it. The
    // copy keeps the base's descent, and the baseline stays where it was.
    BoxPtr accent(const BoxPtr& base, const QString& mark) const {
        auto box = std::make_shared<MathBox>(*base);
        box->limits = false;
        if (mark.isEmpty()) {
            const double y = base->ascent + 0.06 * size_;
            // Leaves room above the centre of the rule for half its thickness and a little air.
            box->ascent = y + 0.08 * size_;
            box->paint = [base, y, s = size_](MathSink& sink, QPointF origin) {
                base->paint(sink, origin);
                sink.line(QLineF(origin + QPointF(0, -y), origin + QPointF(base->width, -y)), std::max(0.05 * s, 0.8));
            };
            return box;
        }
        const BoxPtr sign = textBox(mark, 0.8 * size_, MathFace::math);
        // Lowers the mark's box so that 0.55 of its ascent overlaps the base; resting it on top
        // would leave the accent too far away.
        const double lift = base->ascent - 0.55 * sign->ascent;
        box->width = std::max(base->width, sign->width);
        box->ascent = std::max(base->ascent, lift + sign->ascent);
        // The mark can be wider than the base, so both are centred in the common width.
        box->paint = [base, sign, lift, w = box->width](MathSink& sink, QPointF origin) {
            base->paint(sink, origin + QPointF((w - base->width) / 2, 0));
            sign->paint(sink, origin + QPointF((w - sign->width) / 2, -lift));
        };
        return box;
    }

    // A delimiter after \left, \right or \big: a sign, or none for ".".
    QString readDelimiter() {
        // Returns an empty string for ".", which delimiter() turns into a narrow space: "\left."
        // takes part in the pairing but shows no sign.
        skipSpace();
        if (position_ >= source_.size())
            fail(QStringLiteral("a delimiter is missing"));
        const QChar c = source_[position_];
        if (c == QLatin1Char('\\')) {
            // A command moves the position itself, while the plain signs below move it by one
            // after the check.
            const QString name = readCommandName();
            if (name == QLatin1String("{") || name == QLatin1String("lbrace"))
                return QStringLiteral("{");
            if (name == QLatin1String("}") || name == QLatin1String("rbrace"))
                return QStringLiteral("}");
            if (name == QLatin1String("|"))
                return QStringLiteral("‖");
            static const QSet<QString> signs{QStringLiteral("langle"), QStringLiteral("rangle"),
                                             QStringLiteral("lfloor"), QStringLiteral("rfloor"),
                                             QStringLiteral("lceil"),  QStringLiteral("rceil"),
                                             QStringLiteral("vert"),   QStringLiteral("Vert")};
            if (signs.contains(name))
                return texSymbols().value(name);
            if (name == QLatin1String("lvert") || name == QLatin1String("rvert"))
                return QStringLiteral("|");
            fail(QStringLiteral("unknown delimiter \\") + name);
        }
        static const QString plain = QStringLiteral("()[]|/<>.");
        if (!plain.contains(c))
            fail(QStringLiteral("unknown delimiter"));
        ++position_;
        if (c == QLatin1Char('.'))
            return QString();
        // Angle brackets typed as "<" and ">" become the taller bracket signs, not relations.
        if (c == QLatin1Char('<'))
            return QStringLiteral("⟨");
        if (c == QLatin1Char('>'))
            return QStringLiteral("⟩");
        return QString(c);
    }

    // A delimiter sized to a content of the given measures, centred on it.
    BoxPtr delimiter(const QString& sign, double ascent, double descent) const {
        // Picks a glyph size from the height of the content and moves the glyph so that both have
        // the same centre.
        if (sign.isEmpty())
            return spaceBox(0.1 * size_);
        const double height = ascent + descent;
        // Dividing by 1.05 makes the glyph's box slightly higher than the content: a content of 42
        // gives size 40 and a box of 44.
        const BoxPtr glyph = textBox(sign, std::max(size_, height / 1.05), MathFace::math);
        // The centre of a box lies at (descent - ascent) / 2. A content of 30 and 12 has it at -9,
        // a glyph of 33 and 11 at -11, so the glyph goes down by 2.
        const double shift = (descent - ascent) / 2 - (glyph->descent - glyph->ascent) / 2;
        auto box = std::make_shared<MathBox>();
        box->width = glyph->width;
        box->ascent = glyph->ascent - shift;
        box->descent = glyph->descent + shift;
        box->paint = [glyph, shift](MathSink& sink, QPointF origin) { glyph->paint(sink, origin + QPointF(0, shift)); };
        return box;
    }

    BoxPtr delimited(const QString& left, const BoxPtr& content, const QString& right) const {
        // The lower bounds keep the delimiters at normal height around a low content such as a
        // single dot.
        const double ascent = std::max(content->ascent, 0.8 * size_);
        const double descent = std::max(content->descent, 0.25 * size_);
        return rowBox({delimiter(left, ascent, descent), content, delimiter(right, ascent, descent)});
    }

    // The position of the \right that closes the \left just read, and that of the text after it.
    qsizetype findRight() const {
        // Returns the index of the backslash. Pairs of \left and \right inside are counted and
        // passed over, and those within braces are ignored, since they belong to the parser of
        // that group.
        int nesting = 0;
        int braces = 0;
        for (qsizetype i = position_; i < source_.size(); ++i) {
            const QChar c = source_[i];
            if (c == QLatin1Char('{')) {
                ++braces;
            } else if (c == QLatin1Char('}')) {
                --braces;
            } else if (c == QLatin1Char('\\') && i + 1 < source_.size()) {
                const QStringView rest = QStringView(source_).mid(i + 1);
                // The name must end where the letters end, or "\leftarrow" would count as a \left.
                auto word = [&](QLatin1StringView name) {
                    return rest.startsWith(name) &&
                           (rest.size() == name.size() || !isLetter(rest[name.size()]));
                };
                if (braces == 0 && word(QLatin1StringView("left"))) {
                    ++nesting;
                } else if (braces == 0 && word(QLatin1StringView("right"))) {
                    if (nesting == 0)
                        return i;
                    --nesting;
                }
                // Skipping the next character keeps "\{" out of the brace count and stops the
                // second half of "\\" from starting a command.
                ++i;  // the escaped character
            }
        }
        fail(QStringLiteral("\\left without \\right"));
    }

    // Finds the matching end, parses the text between as a grid and lays it out by the
    // environment's name. Names outside the set fail before anything else is read.
    void environment(QList<BoxPtr>& items) {
        const QString name = readGroupText();
        static const QSet<QString> known{QStringLiteral("aligned"), QStringLiteral("gathered"),
                                         QStringLiteral("cases"),   QStringLiteral("matrix"),
                                         QStringLiteral("pmatrix"), QStringLiteral("bmatrix"),
                                         QStringLiteral("vmatrix"), QStringLiteral("array")};
        if (!known.contains(name))
            fail(QStringLiteral("unknown environment ") + name);
        // The group is read to move past it; its text is dropped.
        if (name == QLatin1String("array"))
            readGroupText();  // the array's column layout; every column is centred
        const QString begin = QStringLiteral("\\begin{") + name + QLatin1Char('}');
        const QString end = QStringLiteral("\\end{") + name + QLatin1Char('}');
        int nesting = 0;
        qsizetype at = position_;
        qsizetype close = -1;
        // Compares the next begin and end of the same name and follows the earlier one. For a
        // matrix inside a matrix, the inner begin raises the count, the inner end lowers it, and
        // the outer end is the one that closes. Environments of other names need no count, because
        // their marks differ.
        while (at < source_.size()) {
            const qsizetype nextBegin = source_.indexOf(begin, at);
            const qsizetype nextEnd = source_.indexOf(end, at);
            if (nextEnd < 0)
                break;
            if (nextBegin >= 0 && nextBegin < nextEnd) {
                ++nesting;
                at = nextBegin + begin.size();
            } else if (nesting > 0) {
                --nesting;
                at = nextEnd + end.size();
            } else {
                close = nextEnd;
                break;
            }
        }
        if (close < 0)
            fail(QStringLiteral("unclosed environment ") + name);
        const QString content = source_.mid(position_, close - position_);
        position_ = close + end.size();
        if (depth_ + 1 > MathExpressionLayout::kMaxTexDepth)
            fail(QStringLiteral("nested too deeply"));
        // parseGrid() is used and not parse(), as the cells have to stay apart for the alignment.
        // The rows of cases are set outside display style, so fractions in them are smaller.
        QList<QList<BoxPtr>> rows = TexParser(content, size_, name != QLatin1String("cases") && display_, depth_ + 1)
                                        .parseGrid();
        // A closing "\\" leaves an empty last row.
        if (rows.size() > 1 && rows.last().size() == 1 && rows.last()[0]->width == 0)
            rows.removeLast();
        const double s = size_;
        BoxPtr grid;
        if (name == QLatin1String("aligned")) {
            // Columns go in pairs: the even one is set to the right and the odd one to the left
            // with no gap, so "x &= 1" meets at the relation. One em separates a pair from the
            // next.
            grid = gridBox(rows, [](int c) { return c % 2 == 0 ? 1 : -1; },
                           [s](int c) { return c % 2 == 0 ? 0.0 : s; }, 0.35 * s, axis());
        } else if (name == QLatin1String("gathered")) {
            grid = gridBox(rows, [](int) { return 0; }, [s](int) { return s; }, 0.35 * s, axis());
        } else if (name == QLatin1String("cases")) {
            grid = gridBox(rows, [](int) { return -1; }, [s](int) { return s; }, 0.3 * s, axis());
            // The brace stands at the left alone; the empty right delimiter leaves a narrow space.
            grid = delimited(QStringLiteral("{"), grid, QString());
        } else {
            // Serves array and the matrices, with one em between columns; matrix and array get no
            // delimiters.
            grid = gridBox(rows, [](int) { return 0; }, [s](int) { return s; }, 0.3 * s, axis());
            if (name == QLatin1String("pmatrix"))
                grid = delimited(QStringLiteral("("), grid, QStringLiteral(")"));
            else if (name == QLatin1String("bmatrix"))
                grid = delimited(QStringLiteral("["), grid, QStringLiteral("]"));
            else if (name == QLatin1String("vmatrix"))
                grid = delimited(QStringLiteral("|"), grid, QStringLiteral("|"));
        }
        items.append(grid);
    }

    // Reads the name at the position and appends what it draws. The kinds are tried in order, with
    // the symbol table near the end, so a name in two tables takes the earlier meaning: \sum is a
    // large operator here. The names that are ignored append nothing, and what is left fails.
    void command(QList<BoxPtr>& items) {
        const QString name = readCommandName();
        // Taken before anything is appended, because spaced() needs to know whether the symbol
        // opens the cell.
        const bool first = items.isEmpty();
        if (const auto space = texSpaces().constFind(name); space != texSpaces().cend()) {
            items.append(spaceBox(*space * size_));
        } else if (name.size() == 1 && QStringLiteral("{}%$&#_|").contains(name)) {
            items.append(text(name == QLatin1String("|") ? QStringLiteral("‖") : name, size_));
        } else if (name == QLatin1String("frac") || name == QLatin1String("dfrac") || name == QLatin1String("tfrac") ||
                   name == QLatin1String("binom")) {
            // In display style a fraction has parts of 0.92 of the size, otherwise 0.75; dfrac and
            // tfrac force one or the other. The parts are read outside display style, so a
            // fraction within a display fraction has parts of 0.75 * 0.92 = 0.69.
            const bool large = name == QLatin1String("dfrac") || (display_ && name != QLatin1String("tfrac"));
            const double size = large ? 0.92 * size_ : 0.75 * size_;
            // Two statements keep the order: the numerator must be read first.
            const BoxPtr numerator = readArgument(size, false);
            const BoxPtr denominator = readArgument(size, false);
            if (name == QLatin1String("binom"))
                items.append(delimited(QStringLiteral("("), fraction(numerator, denominator, false), QStringLiteral(")")));
            else
                items.append(fraction(numerator, denominator, true));
        } else if (name == QLatin1String("sqrt")) {
            skipSpace();
            BoxPtr index;
            if (position_ < source_.size() && source_[position_] == QLatin1Char('[')) {
                // The index ends at the first closing bracket and is parsed on its own at 0.55 of
                // the size.
                const qsizetype close = source_.indexOf(QLatin1Char(']'), position_);
                if (close < 0)
                    fail(QStringLiteral("unclosed root index"));
                index = sub(source_.mid(position_ + 1, close - position_ - 1), 0.55 * size_, false);
                position_ = close + 1;
            }
            items.append(root(readArgument(size_), index));
        } else if (name == QLatin1String("left")) {
            // The steps depend on each other: the left delimiter is read first, the search starts
            // after it, the content is cut out up to the \right, and the position then jumps over
            // the six characters of "\right" to its delimiter.
            const QString left = readDelimiter();
            const qsizetype right = findRight();
            const BoxPtr content = sub(source_.mid(position_, right - position_), size_);
            position_ = right + 6;
            items.append(delimited(left, content, readDelimiter()));
        } else if (name == QLatin1String("right")) {
            fail(QStringLiteral("\\right without \\left"));
        } else if (name == QLatin1String("begin")) {
            environment(items);
        } else if (name == QLatin1String("end")) {
            fail(QStringLiteral("\\end without \\begin"));
        } else if (name == QLatin1String("text") || name == QLatin1String("textrm") || name == QLatin1String("mbox") ||
                   name == QLatin1String("textbf") || name == QLatin1String("textit")) {
            // The group is drawn as plain text: its blanks stay, and commands inside it are not
            // carried out. The bold and italic names use the same upright face.
            items.append(text(readGroupText(), size_));
        } else if (name == QLatin1String("mathrm") || name == QLatin1String("operatorname")) {
            QString group = readGroupText();
            // Blanks are removed because the text box would draw them. A group with commands or
            // braces inside is parsed as a formula instead, where single letters are slanted.
            group.remove(QLatin1Char(' '));
            if (group.contains(QLatin1Char('\\')) || group.contains(QLatin1Char('{')))
                items.append(sub(group, size_));
            else
                items.append(text(group, size_));
        } else if (name == QLatin1String("mathbb")) {
            static const QHash<QString, QString> doubleStruck{
                {QStringLiteral("R"), QStringLiteral("ℝ")}, {QStringLiteral("N"), QStringLiteral("ℕ")},
                {QStringLiteral("Z"), QStringLiteral("ℤ")}, {QStringLiteral("Q"), QStringLiteral("ℚ")},
                {QStringLiteral("C"), QStringLiteral("ℂ")}};
            skipSpace();
            const qsizetype start = position_;
            const QString group = position_ < source_.size() && source_[position_] == QLatin1Char('{')
                                      ? readGroupText().trimmed()
                                      : QString();
            if (doubleStruck.contains(group)) {
                items.append(text(doubleStruck.value(group), size_));
            } else {
                // Goes back to the start of the argument and reads it as an ordinary one when the
                // group is not in the table or the braces are absent.
                position_ = start;
                items.append(readArgument(size_));
            }
        } else if (name == QLatin1String("mathbf") || name == QLatin1String("boldsymbol") ||
                   name == QLatin1String("mathit") || name == QLatin1String("mathcal") ||
                   name == QLatin1String("mathsf") || name == QLatin1String("bm")) {
            // The argument is read and drawn in its usual face; these names change nothing in its
            // look.
            items.append(readArgument(size_));
        } else if (const auto mark = texAccents().constFind(name); mark != texAccents().cend()) {
            items.append(accent(readArgument(size_), *mark));
        } else if (name == QLatin1String("underline")) {
            const BoxPtr base = readArgument(size_);
            auto box = std::make_shared<MathBox>(*base);
            // Mirrors the rule of accent(): the line lies 0.06 of the size below the base, and the
            // descent grows by a further 0.08 to hold it.
            const double y = base->descent + 0.06 * size_;
            box->descent = y + 0.08 * size_;
            box->paint = [base, y, s = size_](MathSink& sink, QPointF origin) {
                base->paint(sink, origin);
                sink.line(QLineF(origin + QPointF(0, y), origin + QPointF(base->width, y)), std::max(0.05 * s, 0.8));
            };
            items.append(box);
        } else if (const auto op = texLargeOperators().constFind(name); op != texLargeOperators().cend()) {
            // Boxes are shared as constant, so a copy is made before the mark and the width are
            // changed. The sign is larger in display style, 29 against 22 at text size 20.
            auto box = std::make_shared<MathBox>(*textBox(op->first, (display_ ? 1.45 : 1.1) * size_, MathFace::math));
            box->limits = op->second;
            box->width += 0.1 * size_;  // the space after the sign
            items.append(box);
        } else if (const auto function = texFunctions().constFind(name); function != texFunctions().cend()) {
            // The name has more than one letter and goes through text() directly, so it stays
            // upright.
            auto box = std::make_shared<MathBox>(*text(name == QLatin1String("bmod") ? QStringLiteral("mod") : name, size_));
            box->limits = *function;
            box->width += 0.12 * size_;  // the space before the argument
            items.append(box);
        } else if (name == QLatin1String("big") || name == QLatin1String("Big") || name == QLatin1String("bigg") ||
                   name == QLatin1String("Bigg") || name == QLatin1String("bigl") || name == QLatin1String("bigr") ||
                   name == QLatin1String("Bigl") || name == QLatin1String("Bigr")) {
            const double scale = name.startsWith(QLatin1String("Big")) ? 1.8 : name.startsWith(QLatin1String("bigg")) ? 2.1 : 1.4;
            // The size comes from the command and not from a content: \big at size 20 asks for 0.6
            // * 1.4 * 20 = 16.8 above and 9.8 below the baseline.
            items.append(delimiter(readDelimiter(), 0.6 * scale * size_, 0.35 * scale * size_));
        } else if (const auto symbol = texSymbols().constFind(name); symbol != texSymbols().cend()) {
            // Symbols get the same spacing as typed signs, so \leq and a typed "≤" look alike.
            items.append(spaced(text(*symbol, size_), *symbol, first));
        } else if (!texIgnored(name)) {
            // One unknown name rejects the whole formula, so the caller can fall back to something
            // else instead of showing a partial one.
            fail(QStringLiteral("unknown command \\") + name);
        }
    }
};

// Draws in one colour. It keeps a reference to the painter, so it must not outlive it.
class PainterSink final : public MathSink {
public:
    PainterSink(QPainter& canvas, const QColor& color) : canvas_(canvas), color_(color) {}

    void text(const QString&, const QList<QGlyphRun>& glyphs, double lineAscent, QPointF baseline, double) override {
        canvas_.setPen(color_);
        // Glyph positions count from the top of the text line, so the line's ascent is taken off
        // the baseline to find where that top lies.
        for (const QGlyphRun& run : glyphs)
            canvas_.drawGlyphRun(baseline - QPointF(0, lineAscent), run);
    }
    void line(QLineF line, double width) override {
        // A flat cap ends the line at its end points; other caps would make the rule longer than
        // the box measured for it.
        canvas_.setPen(QPen(color_, width, Qt::SolidLine, Qt::FlatCap));
        canvas_.drawLine(line);
    }

private:
    QPainter& canvas_;
    QColor color_;
};

// Collects what would be drawn, in drawing order and with the same coordinates, without needing a
// painter.
class RecordingSink final : public MathSink {
public:
    QList<MathExpressionLayout::Piece> pieces;
    QList<MathExpressionLayout::Rule> rules;

    void text(const QString& text, const QList<QGlyphRun>&, double, QPointF baseline, double size) override {
        pieces.append({text, baseline, size});
    }
    void line(QLineF line, double width) override { rules.append({line, width}); }
};

}  // namespace

// Parses at once, so the later calls need neither the text nor the size. This way in does not
// report errors: odd input shows up in the drawing.
MathExpressionLayout::MathExpressionLayout(const QString& text, const QColor& color, double size)
    : root_(MathParser(normalize(text), size, 0).parse()), color_(color) {}

// Takes a tree that is already built; typeset() uses it after a parse that succeeded.
MathExpressionLayout::MathExpressionLayout(std::shared_ptr<const MathBox> root, const QColor& color)
    : root_(std::move(root)), color_(color) {}

MathExpressionLayout::~MathExpressionLayout() = default;

// Returns null on failure and, if asked, stores the reason. On success the error string is left as
// it was, so callers should judge by the result.
std::unique_ptr<MathExpressionLayout> MathExpressionLayout::typeset(const QString& tex, const QColor& color,
                                                                   double size, TexStyle style, QString* error) {
    auto failed = [error](const QString& message) {
        if (error)
            *error = message;
        return nullptr;
    };
    if (tex.size() > kMaxTexSourceLength)
        return failed(QStringLiteral("longer than %1 characters").arg(kMaxTexSourceLength));
    // A cheap scan for braces nested too deeply, before any parser copies the text of the groups.
    // Escaped characters are skipped. Other nesting passes here and is bounded by the parser's own
    // depth check.
    int nesting = 0;
    for (qsizetype i = 0; i < tex.size(); ++i) {
        if (tex[i] == QLatin1Char('\\'))
            ++i;
        else if (tex[i] == QLatin1Char('{') && ++nesting > kMaxTexDepth)
            return failed(QStringLiteral("nested too deeply"));
        else if (tex[i] == QLatin1Char('}'))
            --nesting;
    }
    try {
        BoxPtr root = TexParser(tex, size, style == TexStyle::display, 0).parse();
        return std::unique_ptr<MathExpressionLayout>(new MathExpressionLayout(std::move(root), color));
    } catch (const TexError& failure) {
        return failed(failure.message);
    }
}

// Rewrites plain typing into the commands MathParser knows, for example "1/(x+1)" into
// "\frac{1}{x+1}". Text that already contains \frac is returned untouched, comparison signs
// included.
QString MathExpressionLayout::normalize(const QString& text) {
    if (text.contains(QLatin1String("\\frac")))
        return text;
    QString result = text;
    result.replace(QLatin1String("<="), QStringLiteral("≤"))
        .replace(QLatin1String(">="), QStringLiteral("≥"))
        .replace(QLatin1String("!="), QStringLiteral("≠"));
    // The part in brackets may not contain brackets itself, so "√((a)+b)" is left as typed.
    static const QRegularExpression root(QStringLiteral("√\\(([^()]+)\\)"));
    // Roots come before divisions. In "√(x)/2" the division would otherwise take "(x)" as its
    // numerator and leave the root sign alone in front of the fraction.
    result.replace(root, QStringLiteral("\\sqrt{\\1}"));

    // An operand is a bracketed part without inner brackets or a run of letters and digits, so
    // "2x/3y" is one fraction. Matches do not overlap: "a/b/c" becomes "\frac{a}{b}/c".
    static const QRegularExpression division(QStringLiteral(
        "(\\([^()]+\\)|[a-zA-Z0-9]+)\\s*/\\s*(\\([^()]+\\)|[a-zA-Z0-9]+)"));
    // Drops the outer brackets, which the fraction makes needless.
    auto operand = [](const QString& part) {
        return part.startsWith(QLatin1Char('(')) ? part.mid(1, part.size() - 2) : part;
    };
    QString rewritten;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = division.globalMatch(result); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the text between the previous match and this one unchanged; the part after the
        // last match is added below the loop.
        rewritten += QStringView(result).mid(last, match.capturedStart() - last);
        rewritten += QStringLiteral("\\frac{") + operand(match.captured(1)) + QStringLiteral("}{") +
                     operand(match.captured(2)) + QStringLiteral("}");
        last = match.capturedEnd();
    }
    rewritten += QStringView(result).mid(last);
    return rewritten;
}

double MathExpressionLayout::rootWidth() const { return root_->width; }
double MathExpressionLayout::rootAscent() const { return root_->ascent; }
double MathExpressionLayout::rootDescent() const { return root_->descent; }

QSizeF MathExpressionLayout::size() const {
    // The margin counts on all four sides, so even an empty formula has a size.
    return QSizeF(root_->width + 2 * kMargin, root_->ascent + root_->descent + 2 * kMargin);
}

void MathExpressionLayout::paint(QPainter& canvas) const {
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setRenderHint(QPainter::TextAntialiasing, true);
    PainterSink sink(canvas, color_);
    // The origin is the left end of the baseline, so the ascent is added to bring the top of the
    // formula to the margin. pieces() and rules() use the same origin, and their coordinates match
    // this drawing.
    root_->paint(sink, QPointF(kMargin, root_->ascent + kMargin));
    canvas.restore();
}

// Walks the whole tree on each call and keeps no result. The rules met on the way are dropped.
QList<MathExpressionLayout::Piece> MathExpressionLayout::pieces() const {
    RecordingSink sink;
    root_->paint(sink, QPointF(kMargin, root_->ascent + kMargin));
    return sink.pieces;
}

QList<MathExpressionLayout::Rule> MathExpressionLayout::rules() const {
    RecordingSink sink;
    root_->paint(sink, QPointF(kMargin, root_->ascent + kMargin));
    return sink.rules;
}

namespace {

// Takes the smallest of three factors: the two that make the width and the height fit the largest
// side, and the upper limit. Small formulas are enlarged up to that limit, and long ones shrink
// evenly.
double pngScale(QSizeF drawingSize) {
    const double side = MathExpressionLayout::kMaxImageSide;
    return std::min({side / drawingSize.width(), side / drawingSize.height(), MathExpressionLayout::kMaxImageScale});
}

}  // namespace

QSize MathExpressionLayout::pngPixelSize(QSizeF drawingSize) {
    const double scale = pngScale(drawingSize);
    auto side = [scale](double length) {
        // Rounds up so that a part of a pixel at the edge is not cut off. The clamp catches a
        // rounding just above the limit and a length near zero, and a value that is not finite
        // counts as 1.
        const double pixels = std::ceil(length * scale);
        return int(std::clamp(std::isfinite(pixels) ? pixels : 1.0, 1.0, double(kMaxImageSide)));
    };
    return QSize(side(drawingSize.width()), side(drawingSize.height()));
}

// Does all the work before it returns; the future serves the interface and is given finished
// bytes. It must therefore be called where painting into an image is allowed, and a large formula
// holds the caller up.
QFuture<QByteArray> MathExpressionLayout::png() const {
    const QSizeF drawing = size();
    const QSize pixels = pngPixelSize(drawing);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved, so that all drawing is in
        // the image by then.
        QPainter canvas(&image);
        // The same scale gave the pixel size, so the drawing fills the image, apart from what
        // rounding adds at the right and lower edges.
        canvas.scale(pngScale(drawing), pngScale(drawing));
        paint(canvas);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return engine::readyFuture(std::move(bytes));
}

}  // namespace notes
