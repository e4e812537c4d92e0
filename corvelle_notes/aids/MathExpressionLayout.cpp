/*
 * Turns a formula text into a tree of measured boxes that can be painted, listed or saved as a PNG
 * picture. The constructor rewrites plain notation through normalize, and MathParser then builds
 * the boxes from the leaves up, so that a box knows the measures of its parts when it is made. A
 * box draws through a MathSink: the painter and the recorder walk the same tree from the same
 * origin, so pieces() and rules() report the positions that paint() uses. Lengths are logical
 * pixels and y grows downward. The tree does not change after construction.
 */
#include "aids/MathExpressionLayout.h"

#include "engine/Futures.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace notes {

// What a box draws onto: the painter, or a recorder of the pieces and rules.
struct MathSink {
    virtual ~MathSink() = default;
    // `baseline` is the left end of the text's baseline, while the glyph runs are placed from the
    // top of their layout line; `lineAscent` is the distance between the two, which a sink that
    // draws glyphs has to take off.
    virtual void text(const QString& text, const QList<QGlyphRun>& glyphs, double lineAscent, QPointF baseline,
                      double size) = 0;
    virtual void line(QLineF line, double width) = 0;
};

// One box of the formula: measures about its baseline and a paint operation that takes
// the left end of the baseline as origin.
struct MathBox {
    double width = 0;
    // Ascent and descent are both counted as positive distances, upward and downward from the
    // baseline, so the height of a box is their sum.
    double ascent = 0;
    double descent = 0;
    // The closure holds its parts by shared pointer, so a box keeps its whole subtree alive and
    // can be painted more than once.
    std::function<void(MathSink&, QPointF)> paint;
};

namespace {

using BoxPtr = std::shared_ptr<const MathBox>;

// Font sizes are logical pixels. QFont keeps fractional sizes only as points, so text is
// laid out for a device of 72 dpi, where a point is a pixel, and drawn as glyph runs.
const QPaintDevice& layoutDevice() {
    static const QImage device = [] {
        // Only the resolution of this image matters, nothing is drawn on it. 72 dots per inch are
        // 72 / 0.0254 = 2834.6 dots per metre, rounded to 2835.
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

// The family list falls back from left to right. The size is kept above zero because QFont refuses
// a point size of zero or less and would keep its default size instead.
QFont serifFont(double size) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("Times New Roman"), QStringLiteral("serif")});
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(std::max(size, 0.01));
    return QFont(font, &layoutDevice());
}

// Keys are command names without the backslash and are case-sensitive, so "\pi" is found and "\Pi"
// is not. parse() tests "frac" and "sqrt" before it looks here.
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
BoxPtr textBox(const QString& text, double size) {
    const QFont font = serifFont(size);
    auto layout = std::make_shared<QTextLayout>(text, font, &layoutDevice());
    layout->beginLayout();
    QTextLine line = layout->createLine();
    double width = 0;
    double lineAscent = 0;
    if (line.isValid()) {
        // The line is made far wider than a formula needs, so the text does not wrap; the real
        // width is the natural text width.
        line.setLineWidth(1e7);
        line.setPosition(QPointF(0, 0));
        width = line.naturalTextWidth();
        lineAscent = line.ascent();
    }
    layout->endLayout();
    const QFontMetricsF metrics(font, &layoutDevice());
    const double fontHeight = std::max(metrics.ascent() + metrics.descent(), 1e-9);
    const double height = 1.1 * size;
    // With size 20 the height is 22. A font ascent of 18 and descent of 6 then give an ascent of
    // 18 * 22 / 24 = 16.5 and a descent of 5.5. An empty text has no width but keeps this height,
    // which lets it stand in as the base of a script.
    auto box = std::make_shared<MathBox>();
    box->width = width;
    box->ascent = metrics.ascent() * height / fontHeight;
    box->descent = height - box->ascent;
    // The glyph runs are taken once here, so painting needs no further text layout.
    const QList<QGlyphRun> glyphs = text.isEmpty() ? QList<QGlyphRun>() : layout->glyphRuns();
    box->paint = [text, glyphs, lineAscent, size](MathSink& sink, QPointF origin) {
        sink.text(text, glyphs, lineAscent, origin, size);
    };
    return box;
}

// Sets boxes side by side on a common baseline: widths add up, ascent and descent are the largest
// of the parts. An empty list gives a box of size zero.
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

// Recursive reader for one level of the formula. A group, script, fraction part or radicand is
// read as raw text and handed to a new parser one level deeper, so `position_` refers only to this
// level's own source.
class MathParser {
public:
    MathParser(QString source, double size, int depth) : source_(std::move(source)), size_(size), depth_(depth) {}

    BoxPtr parse() {
        QList<BoxPtr> row;
        // The limit stops new items from starting past it; a group or command that starts before
        // it is still read to its own end, and a nested parser then applies the limit to its own
        // text.
        const qsizetype end = std::min<qsizetype>(source_.size(), MathExpressionLayout::kMaxSourceLength);
        while (position_ < end) {
            const QChar c = source_[position_];
            if (c == QLatin1Char('^') || c == QLatin1Char('_')) {
                ++position_;
                // A script takes the last box of the row as its base, so in "ab^2" only the b is
                // raised upon. "x_1^2" wraps x_1 first and then raises the 2 to the right of it,
                // not above the 1. A script with nothing before it gets an empty base.
                const BoxPtr base = row.isEmpty() ? textBox(QString(), size_) : row.takeLast();
                const BoxPtr script = sub(readGroup(), 0.65 * size_);
                row.append(scriptBox(base, script, c == QLatin1Char('^')));
            } else if (c == QLatin1Char('\\')) {
                ++position_;
                const qsizetype start = position_;
                // The name takes in as many ASCII letters as follow, so "\pix" is the unknown name
                // "pix" while "\pi x" is π followed by a space and x.
                while (position_ < source_.size() && isLetter(source_[position_]))
                    ++position_;
                const QString name = source_.mid(start, position_ - start);
                if (name.isEmpty()) {
                    // A backslash without a name is drawn, and so is the character after it.
                    // Taking that character here keeps the brace of "\{" from opening a group.
                    row.append(textBox(QStringLiteral("\\"), size_));
                    if (position_ < source_.size())
                        row.append(textBox(nextCharacter(), size_));
                } else if (name == QLatin1String("frac")) {
                    // Numerator and denominator must be read in this order, since each readGroup()
                    // moves the position on. "\frac12" works too: without braces each part is one
                    // character.
                    const BoxPtr numerator = sub(readGroup(), 0.85 * size_);
                    const BoxPtr denominator = sub(readGroup(), 0.85 * size_);
                    row.append(fractionBox(numerator, denominator));
                } else if (name == QLatin1String("sqrt")) {
                    row.append(rootBox(sub(readGroup(), size_)));
                } else if (const auto symbol = commandSymbols().constFind(name); symbol != commandSymbols().cend()) {
                    row.append(textBox(*symbol, size_));
                } else {
                    // An unknown command stays visible as it was typed.
                    row.append(textBox(QStringLiteral("\\") + name, size_));
                }
            } else if (c == QLatin1Char('{')) {
                row.append(sub(readGroup(), size_));
            } else {
                // A closing brace that matches no opening one also ends up here and is drawn as a
                // character.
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
        const qsizetype start = position_++;
        if (source_[start].isHighSurrogate() && position_ < source_.size() && source_[position_].isLowSurrogate())
            ++position_;
        return source_.mid(start, position_ - start);
    }

    // Reads the argument of a script or command and moves past it: the inside of a braced group,
    // else one character, else the empty text at the end. Inner braces stay in the result for the
    // next parser, so "{a{b}c}" gives "a{b}c". A group that is not closed runs to the end of the
    // source.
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
        return source_.mid(start);
    }

    // At the depth limit the text is laid out as it stands, with its braces and commands visible,
    // which bounds the recursion for deeply nested input. The cut keeps this path to the same
    // length that parse() would accept.
    BoxPtr sub(const QString& text, double size) const {
        if (depth_ + 1 >= MathExpressionLayout::kMaxDepth)
            return textBox(text.left(MathExpressionLayout::kMaxSourceLength), size);
        return MathParser(text, size, depth_ + 1).parse();
    }

    static BoxPtr scriptBox(BoxPtr base, BoxPtr script, bool raised) {
        // The shift moves the script's baseline, negative being upward. With a base of ascent 20
        // and descent 5 and a script of ascent 13 and descent 4, raising gives -14.4 and a box
        // ascent of 13 + 14.4 = 27.4; lowering gives 5 + 9.1 = 14.1 and a box descent of 18.1.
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

    // The rule lies slightly above the baseline and the parts keep clear of it. For size 20 the
    // numerator ends at -4.4, the rule is at -1.4 and the denominator starts at 3.2. The measures
    // must cover these offsets: 0.3 against 0.22 above and 0.2 against 0.16 below leave a little
    // room.
    BoxPtr fractionBox(BoxPtr numerator, BoxPtr denominator) const {
        const double s = size_;
        // The 10 extra pixels leave 5 on either side of the wider part; the narrower part is
        // centred.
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

    // The root sign depends on the font size alone and does not grow with the radicand; only the
    // rule follows the radicand's height and width.
    BoxPtr rootBox(BoxPtr radicand) const {
        const BoxPtr sign = textBox(QStringLiteral("√"), 1.2 * size_);
        auto box = std::make_shared<MathBox>();
        box->width = sign->width + radicand->width + 4;
        // The rule is centred 3 above the radicand and 1.2 thick, so it reaches 3.6 up, within the
        // 4 added here.
        box->ascent = std::max(sign->ascent, radicand->ascent + 4);
        box->descent = std::max(sign->descent, radicand->descent);
        const double width = box->width;
        box->paint = [sign, radicand, width](MathSink& sink, QPointF origin) {
            sign->paint(sink, origin);
            radicand->paint(sink, origin + QPointF(sign->width, 0));
            const double y = -radicand->ascent - 3;
            // The rule starts one pixel inside the sign, so that the two join without a gap, and
            // ends 4 pixels past the radicand.
            sink.line(QLineF(origin + QPointF(sign->width - 1, y), origin + QPointF(width, y)), 1.2);
        };
        return box;
    }
};

// Draws on a painter that has to outlive the sink. It changes the pen and leaves it changed;
// paint() restores the state around it.
class PainterSink final : public MathSink {
public:
    PainterSink(QPainter& canvas, const QColor& color) : canvas_(canvas), color_(color) {}

    void text(const QString&, const QList<QGlyphRun>& glyphs, double lineAscent, QPointF baseline, double) override {
        canvas_.setPen(color_);
        for (const QGlyphRun& run : glyphs)
            canvas_.drawGlyphRun(baseline - QPointF(0, lineAscent), run);
    }
    void line(QLineF line, double width) override {
        // Flat caps make the line end exactly at its end points, so the measured box widths hold.
        canvas_.setPen(QPen(color_, width, Qt::SolidLine, Qt::FlatCap));
        canvas_.drawLine(line);
    }

private:
    QPainter& canvas_;
    QColor color_;
};

// Collects what would be drawn, in drawing order, with texts and rules in separate lists. Glyphs
// are left out, so a piece holds its text, the start of its baseline and its font size.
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

MathExpressionLayout::MathExpressionLayout(const QString& text, const QColor& color, double size)
    : root_(MathParser(normalize(text), size, 0).parse()), color_(color) {}

MathExpressionLayout::~MathExpressionLayout() = default;

// Rewrites plain notation into the commands the parser knows: "(a+b)/2 <= √(x)" becomes
// "\frac{a+b}{2} ≤ \sqrt{x}". A text that already holds "\frac" is returned untouched, comparison
// signs included.
QString MathExpressionLayout::normalize(const QString& text) {
    if (text.contains(QLatin1String("\\frac")))
        return text;
    QString result = text;
    result.replace(QLatin1String("<="), QStringLiteral("≤"))
        .replace(QLatin1String(">="), QStringLiteral("≥"))
        .replace(QLatin1String("!="), QStringLiteral("≠"));
    // Roots go before divisions. In "√(x)/2" the division rule would otherwise take "(x)/2" and
    // pull the 2 under the root; after this step the operand ends in a brace and the slash stays
    // as text.
    static const QRegularExpression root(QStringLiteral("√\\(([^()]+)\\)"));
    result.replace(root, QStringLiteral("\\sqrt{\\1}"));

    static const QRegularExpression division(QStringLiteral(
        "(\\([^()]+\\)|[a-zA-Z0-9]+)\\s*/\\s*(\\([^()]+\\)|[a-zA-Z0-9]+)"));
    // Drops the outer parentheses of an operand, since the fraction already groups it.
    auto operand = [](const QString& part) {
        return part.startsWith(QLatin1Char('(')) ? part.mid(1, part.size() - 2) : part;
    };
    QString rewritten;
    qsizetype last = 0;
    // Match positions refer to `result`, which therefore stays unchanged while `rewritten` is put
    // together. Matches do not overlap, so "a/b/c" becomes "\frac{a}{b}/c".
    for (QRegularExpressionMatchIterator it = division.globalMatch(result); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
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

// The formula with its margin on all four sides; the root measures above are without it.
QSizeF MathExpressionLayout::size() const {
    return QSizeF(root_->width + 2 * kMargin, root_->ascent + root_->descent + 2 * kMargin);
}

void MathExpressionLayout::paint(QPainter& canvas) const {
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setRenderHint(QPainter::TextAntialiasing, true);
    PainterSink sink(canvas, color_);
    // The baseline starts one margin in and the root's ascent below the top margin, which puts the
    // top left corner of the drawing at (0, 0). pieces() and rules() have to use the same origin
    // to agree with the painted picture.
    root_->paint(sink, QPointF(kMargin, root_->ascent + kMargin));
    canvas.restore();
}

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

// The largest scale at which both sides stay within the image limit, capped so that a small
// formula is not enlarged without bound.
double pngScale(QSizeF drawingSize) {
    const double side = MathExpressionLayout::kMaxImageSide;
    return std::min({side / drawingSize.width(), side / drawingSize.height(), MathExpressionLayout::kMaxImageScale});
}

}  // namespace

QSize MathExpressionLayout::pngPixelSize(QSizeF drawingSize) {
    const double scale = pngScale(drawingSize);
    auto side = [scale](double length) {
        // Rounding up keeps the last partial pixel. The finite test comes before the conversion,
        // because a NaN or infinite value cannot be turned into an int, and a side of at least 1
        // avoids a null image.
        const double pixels = std::ceil(length * scale);
        return int(std::clamp(std::isfinite(pixels) ? pixels : 1.0, 1.0, double(kMaxImageSide)));
    };
    return QSize(side(drawingSize.width()), side(drawingSize.height()));
}

// Does the whole work in the calling thread and returns a future that is already complete.
QFuture<QByteArray> MathExpressionLayout::png() const {
    const QSizeF drawing = size();
    const QSize pixels = pngPixelSize(drawing);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before drawing.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter canvas(&image);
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
