// The formula typesetter: normalisation of plain input, the boxes and their placement,
// the limits of length and nesting, and the PNG rendering.

#include "design/math/MathExpressionLayout.h"
#include "engine/Futures.h"
#include "support/GoldenImage.h"

#include <QImage>
#include <gtest/gtest.h>

using notes::MathExpressionLayout;
using Piece = MathExpressionLayout::Piece;

namespace {

// The texts come in the order of the layout's pieces, so comparing the list checks the order as
// well as the content.
QStringList textsOf(const MathExpressionLayout& layout) {
    QStringList texts;
    for (const Piece& piece : layout.pieces())
        texts.append(piece.text);
    return texts;
}

// Measures with the typesetter itself, so the expected widths hold for whatever font is in use.
// The default of 30 is the size that the layout uses when none is given.
double widthOf(const QString& text, double size = 30) { return MathExpressionLayout(text, Qt::black, size).rootWidth(); }

}  // namespace

TEST(MathExpressionLayout, NormalisesPlainInput) {
    // Parentheses that enclose a whole numerator, denominator or radicand are dropped, as the
    // braces replace them. Input that already holds a command stays untouched, including its a/b
    // and its <=. A radicand with nested parentheses is left alone too.
    const struct {
        const char16_t* input;
        const char16_t* output;
    } cases[] = {
        {u"a/b", u"\\frac{a}{b}"},
        {u"(a+b)/(c-d)", u"\\frac{a+b}{c-d}"},
        {u"(a+b)/2 + 1 / x", u"\\frac{a+b}{2} + \\frac{1}{x}"},
        {u"\\frac{1}{2} + a/b <= c", u"\\frac{1}{2} + a/b <= c"},
        {u"√(x+1)", u"\\sqrt{x+1}"},
        {u"√((x))", u"√((x))"},
        {u"x<=3", u"x≤3"},
        {u"x>=1, y!=2", u"x≥1, y≠2"},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(MathExpressionLayout::normalize(QString::fromUtf16(input)), QString::fromUtf16(output));
}

TEST(MathExpressionLayout, ScriptsSitAtTheirShifts) {
    const MathExpressionLayout square(QStringLiteral("x^2"), Qt::black);
    const QList<Piece> pieces = square.pieces();
    ASSERT_EQ(pieces.size(), 2);
    const MathExpressionLayout x(QStringLiteral("x"), Qt::black);
    EXPECT_EQ(pieces[0].size, 30);
    // A script is set at 0.65 of its base, 0.65 * 30 = 19.5, which is why the script is measured
    // at 19.5 below.
    EXPECT_EQ(pieces[1].size, 0.65 * 30);
    // The script starts exactly where the base's width ends, with no gap, and is raised by 0.72 of
    // the base's ascent. Smaller y is higher up.
    EXPECT_DOUBLE_EQ(pieces[1].baseline.x(), pieces[0].baseline.x() + x.rootWidth());
    EXPECT_DOUBLE_EQ(pieces[1].baseline.y(), pieces[0].baseline.y() - 0.72 * x.rootAscent());
    EXPECT_DOUBLE_EQ(square.rootWidth(), x.rootWidth() + widthOf(QStringLiteral("2"), 19.5));

    // x_1^2: the 1 below x, the 2 right of the compound, raised by 0.72 of its ascent.
    const MathExpressionLayout both(QStringLiteral("x_1^2"), Qt::black);
    const MathExpressionLayout lower(QStringLiteral("x_1"), Qt::black);
    const MathExpressionLayout one(QStringLiteral("1"), Qt::black, 19.5);
    const QList<Piece> placed = both.pieces();
    ASSERT_EQ(placed.size(), 3);
    const double baseline = placed[0].baseline.y();
    // The lower script drops by the base's descent plus 0.7 of its own ascent, so a taller script
    // sits lower.
    EXPECT_DOUBLE_EQ(placed[1].baseline.y(), baseline + x.rootDescent() + 0.7 * one.rootAscent());
    EXPECT_DOUBLE_EQ(placed[2].baseline.x(), placed[0].baseline.x() + lower.rootWidth());
    // The raise is measured from x_1 as a whole, not from x alone: the upper script treats the
    // base with its lower script as one box.
    EXPECT_DOUBLE_EQ(placed[2].baseline.y(), baseline - 0.72 * lower.rootAscent());
}

TEST(MathExpressionLayout, FractionsAndRoots) {
    const MathExpressionLayout half(QStringLiteral("\\frac{1}{22}"), Qt::black);
    // Numerator and denominator are set at 0.85 of the size, 25.5 here. The wider of the two
    // decides the fraction's width, with 10 more for 5 pixels on each side.
    const double wider = widthOf(QStringLiteral("22"), 0.85 * 30);
    EXPECT_DOUBLE_EQ(half.rootWidth(), wider + 10);
    const QList<MathExpressionLayout::Rule> rules = half.rules();
    ASSERT_EQ(rules.size(), 1);
    // Pieces and rules are placed with a margin of 8 around the formula, which the root's own
    // width and ascent leave out. Adding 8 turns a root measure into a position.
    const double baseline = half.rootAscent() + 8;
    EXPECT_EQ(rules[0].width, 1.3);
    // The bar lies 0.07 * 30 = 2.1 pixels above the baseline and stops 1 pixel short of the
    // fraction's box at both ends.
    EXPECT_DOUBLE_EQ(rules[0].line.y1(), baseline - 0.07 * 30);
    EXPECT_DOUBLE_EQ(rules[0].line.x1(), 8 + 1);
    EXPECT_DOUBLE_EQ(rules[0].line.x2(), 8 + wider + 10 - 1);
    const QList<Piece> parts = half.pieces();
    ASSERT_EQ(parts.size(), 3);  // "1" over "2" "2"
    EXPECT_EQ(parts[0].size, 0.85 * 30);
    EXPECT_LT(parts[0].baseline.y(), baseline);
    EXPECT_GT(parts[1].baseline.y(), baseline);
    // The first digit of the denominator. As 22 is the wider part, it starts right after the
    // margin of 8 and the side space of 5.
    EXPECT_DOUBLE_EQ(parts[1].baseline.x(), 8 + 5);

    const MathExpressionLayout root(QStringLiteral("√(x+1)"), Qt::black);
    // The parentheses are gone because the plain input is normalised to a root with braces before
    // it is laid out.
    EXPECT_EQ(textsOf(root), (QStringList{QStringLiteral("√"), QStringLiteral("x"), QStringLiteral("+"), QStringLiteral("1")}));
    EXPECT_EQ(root.pieces()[0].size, 1.2 * 30);
    ASSERT_EQ(root.rules().size(), 1);
    // The one rule is the line over the radicand, a little thinner than a fraction bar at 1.2
    // against 1.3.
    EXPECT_EQ(root.rules()[0].width, 1.2);
}

TEST(MathExpressionLayout, CommandsAndLiterals) {
    EXPECT_EQ(textsOf(MathExpressionLayout(QStringLiteral("\\alpha\\leq\\rightarrow"), Qt::black)),
              (QStringList{QStringLiteral("α"), QStringLiteral("≤"), QStringLiteral("→")}));
    // An unknown command is no error here; it is drawn as it was typed, as one piece including the
    // backslash.
    EXPECT_EQ(textsOf(MathExpressionLayout(QStringLiteral("\\foo"), Qt::black)), QStringList{QStringLiteral("\\foo")});
    // A backslash with no letter after it stands for itself, and the braces that follow are drawn
    // instead of forming a group.
    EXPECT_EQ(textsOf(MathExpressionLayout(QStringLiteral("\\{x}"), Qt::black)),
              (QStringList{QStringLiteral("\\"), QStringLiteral("{"), QStringLiteral("x"), QStringLiteral("}")}));
    // A group left open runs to the end of the input, so a formula still being typed can be drawn.
    EXPECT_EQ(textsOf(MathExpressionLayout(QStringLiteral("x^{2"), Qt::black)),
              (QStringList{QStringLiteral("x"), QStringLiteral("2")}));
    const MathExpressionLayout empty(QString(), Qt::black);
    // With no content just the margin remains, 8 on each side, which makes 16 by 16.
    EXPECT_EQ(empty.size(), QSizeF(16, 16));
}

TEST(MathExpressionLayout, DeepNestingIsDrawnRawAndLongTextsAreCut) {
    // Builds x inside the given number of brace pairs, such as {{x}} for 2.
    auto nested = [](int depth) {
        return QString(depth, QLatin1Char('{')) + QStringLiteral("x") + QString(depth, QLatin1Char('}'));
    };
    EXPECT_EQ(textsOf(MathExpressionLayout(nested(12), Qt::black)), QStringList{QStringLiteral("x")});
    // Twelve levels are opened as groups. What lies inside the twelfth is not parsed further, so
    // the thirteenth pair shows up as literal text in a single piece.
    EXPECT_EQ(textsOf(MathExpressionLayout(nested(13), Qt::black)), QStringList{QStringLiteral("{x}")});
    // Far deeper nesting is never recursed into.
    EXPECT_EQ(textsOf(MathExpressionLayout(nested(5000), Qt::black)).size(), 1);

    const MathExpressionLayout long3000(QString(3000, QLatin1Char('x')), Qt::black);
    // The text is cut to its first 2000 characters, and each x makes a piece of its own. The equal
    // widths show that nothing of the rest is left.
    EXPECT_EQ(long3000.pieces().size(), 2000);
    EXPECT_DOUBLE_EQ(long3000.rootWidth(), MathExpressionLayout(QString(2000, QLatin1Char('x')), Qt::black).rootWidth());
}

TEST(MathExpressionLayout, PngScaleAndBounds) {
    EXPECT_EQ(MathExpressionLayout::pngPixelSize(QSizeF(50, 30)), QSize(150, 90));
    // The usual scale is 3, but neither side may exceed 4096. A width of 5000 forces the scale
    // down to 4096 / 5000 = 0.8192, and the height of 100 becomes 81.92, rounded up to 82. In the
    // next case 16 * 4096 / 9000 = 7.28 becomes 8.
    EXPECT_EQ(MathExpressionLayout::pngPixelSize(QSizeF(5000, 100)), QSize(4096, 82));
    EXPECT_EQ(MathExpressionLayout::pngPixelSize(QSizeF(16, 9000)), QSize(8, 4096));

    const MathExpressionLayout wide(QString(2000, QLatin1Char('m')), Qt::black);
    // Makes sure that the formula really is too wide in the font at hand; otherwise the limit
    // would not come into play below.
    ASSERT_GT(wide.size().width(), 4096);
    const QImage image = QImage::fromData(engine::takeResult(wide.png()), "PNG");
    EXPECT_EQ(image.width(), 4096);
    EXPECT_LE(image.height(), 4096);

    const MathExpressionLayout small(QStringLiteral("x"), Qt::black);
    const QImage tripled = QImage::fromData(engine::takeResult(small.png()), "PNG");
    EXPECT_EQ(tripled.size(), MathExpressionLayout::pngPixelSize(small.size()));
    // A small formula keeps the full scale of 3, and a fraction of a pixel is rounded up so that
    // the right edge is not cut off.
    EXPECT_EQ(tripled.width(), int(std::ceil(small.size().width() * 3)));
}

namespace {

::testing::AssertionResult closeEnough(const QImage& rendered, const QImage& stored) {
    // Both images are brought to the same format without premultiplied alpha, so that their
    // channel values can be compared directly.
    const QImage a = rendered.convertToFormat(QImage::Format_ARGB32);
    const QImage b = stored.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // The stored image is read at the rendered image's coordinates, so the two must have
            // the same size.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Differences of up to 32 in alpha or red are tolerated, which allows for slightly
            // different smoothing along the edges of the glyphs.
            if (std::abs(qAlpha(p) - qAlpha(q)) > 32 || std::abs(qRed(p) - qRed(q)) > 32)
                ++differing;
        }
    }
    // Up to one pixel in 200 may differ: an image of 200 by 100 passes with 100 differing pixels
    // and fails with 101. The product is taken in 64 bits so that a large image cannot overflow
    // it.
    if (differing <= qint64(a.width()) * a.height() / 200)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ";
}

}  // namespace

TEST(MathExpressionLayoutGolden, Formulas) {
    const struct {
        const char* name;
        const char16_t* formula;
    } cases[] = {
        {"math_formula_mixed", u"x_1^2+\\frac{a+b}{c-d}=\\sqrt{x+1}\\times\\pi"},
        {"math_formula_plain", u"(a+b)/2 <= √(y+1)"},
    };
    for (const auto& [name, formula] : cases) {
        // The constructor takes both kinds of input. The second formula holds no command, so its
        // slash, its <= and its root sign are normalised first.
        const MathExpressionLayout layout(QString::fromUtf16(formula), QColor(0x24, 0x3c, 0x37));
        const QImage image = QImage::fromData(engine::takeResult(layout.png()), "PNG");
        EXPECT_TRUE(testing_support::matchesGolden(image, QStringLiteral(QV_TEST_DATA_DIR "/golden"),
                                                   QString::fromLatin1(name), closeEnough));
    }
}

TEST(MathExpressionLayoutTex, AcceptsTheAnswersSubsetAndRejectsTheRest) {
    using Style = MathExpressionLayout::TexStyle;
    // Unlike the constructor, which draws what it can't read as plain text, typeset() refuses the
    // whole formula. \foo and an unclosed group are therefore errors here, as are a script without
    // content, a missing fraction part and a \left without its \right.
    const struct {
        const char16_t* tex;
        bool accepted;
    } cases[] = {
        {u"x_1^2 + y^{n+1}", true},
        {u"\\frac{a}{b} + \\dfrac{1}{2} - \\tfrac12", true},
        {u"\\sqrt[3]{x} + \\sqrt{2}", true},
        {u"\\left( \\frac{a}{b} \\right]", true},
        {u"\\left. x \\right|", true},
        {u"\\text{速さ} = \\frac{\\text{距離}}{\\text{時間}}", true},
        {u"\\hat{a} + \\bar{x} + \\vec{v} + \\overline{AB} + \\dot{x}", true},
        {u"\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}", true},
        {u"\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1", true},
        {u"\\int_0^1 x\\,dx", true},
        {u"\\begin{aligned} a &= b \\\\ c &= d \\end{aligned}", true},
        {u"\\begin{cases} x & (x \\ge 0) \\\\ -x & (x < 0) \\end{cases}", true},
        {u"\\begin{pmatrix} 1 & 2 \\\\ 3 & 4 \\end{pmatrix}", true},
        {u"\\begin{bmatrix} 1 \\end{bmatrix} \\begin{matrix} a \\end{matrix} \\begin{gathered} a \\\\ b \\end{gathered}", true},
        {u"\\alpha \\leq \\beta \\neq \\pi \\times 2 \\cdot 3 \\pm \\infty", true},
        {u"\\{ x \\} \\% \\quad \\; \\! \\, 1", true},
        {u"\\foo", false},
        {u"{x", false},
        {u"x}", false},
        {u"x^", false},
        {u"\\frac{a}", false},
        {u"\\left( x", false},
        {u"x \\right)", false},
        {u"\\begin{foo} x \\end{foo}", false},
        {u"\\begin{cases} x", false},
        {u"\\sqrt[3 x", false},
    };
    for (const auto& c : cases) {
        QString error;
        // The result tests as false on rejection, and the reason is written to the string passed
        // last.
        const auto layout = MathExpressionLayout::typeset(QString::fromUtf16(c.tex), Qt::black, 19, Style::display, &error);
        EXPECT_EQ(bool(layout), c.accepted) << QString::fromUtf16(c.tex).toStdString() << " " << error.toStdString();
        if (!c.accepted) {
            // A caller that is refused a formula must also be given a reason it can show.
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // Too long or nested too deeply.
    EXPECT_FALSE(MathExpressionLayout::typeset(QString(4001, QLatin1Char('x')), Qt::black, 19, Style::text));
    // The limit lies between 24 and 25 nested groups, deeper than the 12 that the constructor
    // opens. Beyond it the formula is rejected, not drawn raw. These calls pass no error string,
    // so that argument may be left out.
    const QString deep = QString(25, QLatin1Char('{')) + QStringLiteral("x") + QString(25, QLatin1Char('}'));
    EXPECT_FALSE(MathExpressionLayout::typeset(deep, Qt::black, 19, Style::text));
    const QString fine = QString(24, QLatin1Char('{')) + QStringLiteral("x") + QString(24, QLatin1Char('}'));
    EXPECT_TRUE(MathExpressionLayout::typeset(fine, Qt::black, 19, Style::text));
}

TEST(MathExpressionLayoutTex, DisplayStyleSetsLimitsBelowAndAbove) {
    using Style = MathExpressionLayout::TexStyle;
    const QString sum = QStringLiteral("\\sum_{i=1}^{n} i");
    const auto display = MathExpressionLayout::typeset(sum, Qt::black, 19, Style::display);
    const auto text = MathExpressionLayout::typeset(sum, Qt::black, 19, Style::text);
    ASSERT_TRUE(display && text);
    // The same sum is laid out twice. In display style its limits are stacked with the sign, which
    // makes the whole box taller than in text style.
    EXPECT_GT(display->rootAscent() + display->rootDescent(), text->rootAscent() + text->rootDescent());
    // The root's index is drawn, small, before the sign.
    const auto root = MathExpressionLayout::typeset(QStringLiteral("\\sqrt[3]{x}"), Qt::black, 19, Style::text);
    ASSERT_TRUE(root);
    const QList<Piece> pieces = root->pieces();
    // At least the index, the root sign and the x must be there before the first piece is looked
    // at.
    ASSERT_GE(pieces.size(), 3);
    EXPECT_EQ(pieces[0].text, QStringLiteral("3"));
    EXPECT_LT(pieces[0].size, 19);
}

TEST(MathExpressionLayoutGolden, TexFormulas) {
    const struct {
        const char* name;
        const char16_t* formula;
    } cases[] = {
        {"math_tex_display",
         u"\\sum_{k=1}^{n} k^2 = \\frac{n(n+1)(2n+1)}{6},\\quad \\sqrt[3]{\\left(\\frac{a}{b}\\right)} \\ne \\hat{x}"},
        {"math_tex_cases", u"|x| = \\begin{cases} x & (x \\ge 0) \\\\ -x & (x < 0) \\end{cases}"},
    };
    for (const auto& [name, formula] : cases) {
        const auto layout = MathExpressionLayout::typeset(QString::fromUtf16(formula), QColor(0x24, 0x3c, 0x37), 19,
                                                          MathExpressionLayout::TexStyle::display);
        // The layout is dereferenced next, so a rejected formula has to end the test here; the
        // name tells which one it was.
        ASSERT_TRUE(layout) << name;
        const QImage image = QImage::fromData(engine::takeResult(layout->png()), "PNG");
        EXPECT_TRUE(testing_support::matchesGolden(image, QStringLiteral(QV_TEST_DATA_DIR "/golden"),
                                                   QString::fromLatin1(name), closeEnough));
    }
}
